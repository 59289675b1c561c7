// The printed record through a command and through devices that make the
// program wait: one job per target, the command's output kept off the
// screen, a failing command, and signals while the printer holds the
// program up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/terminal_checks.h"
#include "e2e/vterm_session.h"
#include "support/temp_dir.h"

namespace kalderun::e2e {
namespace {

using kalderun::test::TempDir;

SessionOptions Printing(const TempDir& dir, const std::string& printer,
                        std::vector<std::string> arguments = {"N", "25", "P+"}) {
  SessionOptions options;
  options.directory = dir.Path();
  options.arguments = std::move(arguments);
  options.speedup = 10;
  options.environment = {{"KALDERUN_PRINTER", printer}};
  return options;
}

bool AtContinuePrompt(const VtermSession& s) {
  return PromptShown(s, 24, kContinuePrompt);
}

std::vector<std::string> Jobs(const std::filesystem::path& folder) {
  std::vector<std::string> jobs;
  for (int n = 0; std::filesystem::exists(folder / ("job" + std::to_string(n))); ++n) {
    jobs.push_back(ReadFile(folder / ("job" + std::to_string(n))));
  }
  return jobs;
}

// Three targets (two with both reports, one outside the data and so
// without a form feed), then a fourth begun and ended by a zero latitude.
// After each target its job has been printed: the command has ended.
void RunThreeTargets(VtermSession& s, const std::filesystem::path* jobs) {
  const char* targets[] = {"41\r40\r0\r87\r50\r0\r", "41.5\r87.5\r", "35.5\r100.5\r"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(targets[i]);
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
    s.Type(targets[i]);
    ASSERT_TRUE(s.WaitFor([&] { return AtContinuePrompt(s); }, 10s)) << s.Text();
    if (jobs != nullptr) {
      const std::vector<std::string> done = Jobs(*jobs);
      ASSERT_EQ(done.size(), i + 1);
      EXPECT_EQ(done[i].rfind("\n\n\n\nEnter LATITUDE:", 0), 0u) << done[i];
      EXPECT_NE(done[i].find("sectional, grid number"), std::string::npos) << done[i];
    }
    s.Type(" ");
  }
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  s.Type("0\r");
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
}

TEST(PrinterEndToEnd, CommandPrintsOneJobPerTarget) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(CopyDataFixtures(dir));
  std::filesystem::create_directory(dir.Path() / "jobs");
  {
    // Each job goes to a file of its own, numbered in order.
    VtermSession s(Printing(dir, "|n=$(ls jobs | wc -l); cat > jobs/job$n"));
    const std::filesystem::path jobs = dir.Path() / "jobs";
    ASSERT_NO_FATAL_FAILURE(RunThreeTargets(s, &jobs));
  }
  // The same session into a record file.
  {
    VtermSession s(Printing(dir, dir / "record.txt"));
    ASSERT_NO_FATAL_FAILURE(RunThreeTargets(s, nullptr));
  }
  const std::vector<std::string> jobs = Jobs(dir.Path() / "jobs");
  ASSERT_EQ(jobs.size(), 3u);
  // Both reports ran: the job ends at the form feed, and only there.
  EXPECT_EQ(jobs[0].find('\f'), jobs[0].size() - 1);
  EXPECT_EQ(jobs[1].find('\f'), jobs[1].size() - 1);
  EXPECT_EQ(jobs[2].find('\f'), std::string::npos);
  // The jobs together are the record, but for the four empty lines that
  // began the target ended by a zero latitude: no job of empty lines.
  const std::string record = dir.Read("record.txt");
  EXPECT_EQ(jobs[0] + jobs[1] + jobs[2] + "\n\n\n\n", record);
}

// A station name in VOR.DAT that would set the title of the terminal a
// record is shown on (ESC ] 0 ; ... BEL): the record holds its glyphs, as
// the screen does, and no byte that acts on a terminal.
TEST(PrinterEndToEnd, ControlBytesOfTheDataArePrintedAsTheirGlyphs) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(CopyDataFixtures(dir));
  std::string vor = dir.Read("VOR.DAT");
  for (std::size_t at = 0; (at = vor.find(' ', at)) != std::string::npos; at = vor.find('\n', at)) {
    vor.insert(at + 1, "\x1b]0;owned\x07");
    at += 10;
  }
  dir.Write("VOR.DAT", vor);
  {
    VtermSession s(Printing(dir, dir / "record.txt"));
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
    s.Type("41\r40\r0\r87\r50\r0\r");
    ASSERT_TRUE(s.WaitFor([&] { return AtContinuePrompt(s); }, 10s)) << s.Text();
    s.Type(" ");
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
    s.Type("0\r");
    ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  }
  const std::string record = dir.Read("record.txt");
  EXPECT_NE(record.find("\u2190]0;owned\u2022"), std::string::npos) << record;
  EXPECT_TRUE(std::none_of(record.begin(), record.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\f';
  })) << record;
}

TEST(PrinterEndToEnd, CommandOutputStaysOffTheScreenAndItsErrorsFollowTheEnd) {
  TempDir dir;
  SessionOptions options =
      Printing(dir, "|cat >/dev/null; echo said-on-stdout; echo said-on-stderr >&2", {"P+"});
  options.captureStderr = true;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  s.Type("41.5\r87.5\r");
  ASSERT_TRUE(s.WaitFor([&] { return AtContinuePrompt(s); }, 10s)) << s.Text();
  // The job has ended; nothing of it on the screen or yet on stderr.
  EXPECT_EQ(s.Output().find("said-on"), std::string::npos) << s.Text();
  EXPECT_EQ(s.Stderr(), "");
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
  EXPECT_EQ(s.Stderr(), "said-on-stderr\n");
  EXPECT_EQ(s.Output().find("said-on"), std::string::npos);
}

struct FailingCommand {
  const char* command;
  const char* status;  // the line on standard error
};

TEST(PrinterEndToEnd, FailingCommandEndsWithRuntimeError160AndItsStatus) {
  const FailingCommand cases[] = {
      {"cat >/dev/null; exit 3",
       "kalderun: printer command 'cat >/dev/null; exit 3' exited with "
       "status 3\n"},
      {"kalderun-no-such-command",
       "kalderun: printer command 'kalderun-no-such-command' exited with status 127\n"},
      {"cat >/dev/null; kill -9 $$",
       "kalderun: printer command 'cat >/dev/null; kill -9 $$' was killed by signal 9\n"},
  };
  for (const FailingCommand& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    SessionOptions options = Printing(dir, std::string("|") + c.command, {"P+"});
    options.captureStderr = true;
    VtermSession s(options);
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
    s.Type("41.5\r87.5\r");
    // The job ends with the target: the program ends there.
    ASSERT_TRUE(s.WaitForExit(10s)) << s.Text();
    EXPECT_EQ(s.ExitCode(), 160);
    ExpectTerminalGivenBack(s);
    const std::string& err = s.Stderr();
    EXPECT_NE(err.find(c.status), std::string::npos) << err;
    const std::string report = "Runtime error 160 at PrinterDevice.\n";
    ASSERT_GE(err.size(), report.size()) << err;
    EXPECT_EQ(err.substr(err.size() - report.size()), report) << err;
  }
}

// A command that has read its input but goes on running: the program waits
// for it at the end of the target, and a signal still ends the program.
TEST(PrinterEndToEnd, SignalWhileWaitingForTheCommand) {
  TempDir dir;
  VtermSession s(Printing(dir, "|cat >/dev/null; touch read-all; exec sleep 100", {"P+"}));
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  s.Type("41.5\r87.5\r\x1b");
  ASSERT_TRUE(s.WaitFor([&] { return dir.Exists("read-all"); }, 10s)) << s.Text();
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit(3s)) << s.Text();
  EXPECT_EQ(s.TermSignal(), 0);
  EXPECT_EQ(s.ExitCode(), 128 + SIGTERM);
  ExpectTerminalGivenBack(s);
}

// A FIFO as the printer, with no reader yet: opening it waits, signals end
// the program.
TEST(PrinterEndToEnd, SignalWhileOpeningAFifoWithoutAReader) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "printer").c_str(), 0600), 0);
  VtermSession s(Printing(dir, dir / "printer", {"P+"}));
  // The credits, then the cleared screen of the first target, whose record
  // waits for the printer before the latitude prompt is written.
  ASSERT_TRUE(s.WaitFor([&] { return !s.Row(4).empty(); }, 5s)) << s.Text();
  ASSERT_TRUE(s.WaitFor([&] { return s.Text() == std::string(25, '\n'); }, 10s)) << s.Text();
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit(3s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 128 + SIGTERM);
  ExpectTerminalGivenBack(s);
}

// Whether the program (exec'd: the test's own descriptors are gone) has
// `path` open.
bool HasOpen(pid_t pid, const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  if (std::filesystem::read_symlink(proc / "exe", error) != SessionOptions().binary) return false;
  const std::filesystem::path fds = proc / "fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// A FIFO that nobody empties: the program's first write waits, and each
// terminating signal still ends the program with its own code.
TEST(PrinterEndToEnd, SignalWhileWritingToAFullFifo) {
  struct Case {
    int signalNumber;
    int exitCode;
  };
  const Case cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 255}, {SIGUSR1, 128 + SIGUSR1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signalNumber);
    TempDir dir;
    const std::filesystem::path fifo = dir.Path() / "printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Full to the last byte before the program starts.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, block.data(), 1) > 0) {
    }
    VtermSession s(Printing(dir, fifo.string(), {"P+"}));
    ASSERT_TRUE(s.WaitFor([&] { return HasOpen(s.Pid(), fifo); }, 10s)) << s.Text();
    s.Signal(c.signalNumber);
    ASSERT_TRUE(s.WaitForExit(3s)) << s.Text();
    EXPECT_EQ(s.TermSignal(), 0);
    EXPECT_EQ(s.ExitCode(), c.exitCode);
    ExpectTerminalGivenBack(s);
    ::close(filler);
    ::close(reader);
  }
}

}  // namespace
}  // namespace kalderun::e2e

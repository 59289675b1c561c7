// The progress line: the meter on a pseudo-terminal and into files with a
// clock the test drives, and kalderun locate and cells run in-process with
// their error output on a terminal, a file or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "locate/cells.h"
#include "locate/locate.h"
#include "locate_fixtures.h"
#include "pc/progress_meter.h"
#include "support/progress_lines.h"
#include "support/pty.h"
#include "support/scoped_variable.h"
#include "support/stepped_clock.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::Counts;
using kalderun::test::Pty;
using kalderun::test::Rising;
using kalderun::test::SteppedClock;
using kalderun::test::TempDir;
using test::RunOutput;

TEST(ProgressMeter, OnATerminalDrawsAfterTheDelayRedrawsInPlaceAndClears) {
  const kalderun::test::ScopedVariable noColor("NO_COLOR", "");
  const kalderun::test::ScopedVariable term("TERM", "xterm-256color");
  const SteppedClock clock;
  Pty pty;
  {
    ProgressMeter meter(pty.Slave(), ProgressChoice::kAuto, false, "kalderun cells");
    ASSERT_TRUE(meter.On());
    meter.Begin("drawing pages", 20);
    for (int done = 1; done <= 3; ++done) meter.Step(done);
    EXPECT_EQ(pty.Read(), "");  // not yet half a second
    for (int done = 4; done <= 20; ++done) meter.Step(done);
    const std::string shown = pty.Read();
    // The pace from the first step: 3 steps in 3 eighths of a second.
    EXPECT_EQ(shown.rfind("\rkalderun cells: drawing pages 4 of 20 (20%), 8.0/s\x1b[K", 0), 0u)
        << shown;
    // Each redraw starts at the row's start and erases the rest of it; a
    // quarter of a second apart, so not at every step.
    const std::vector<long long> counts = Counts(shown, "drawing pages");
    EXPECT_TRUE(Rising(counts)) << shown;
    EXPECT_EQ(counts.size(), 9u) << shown;  // steps 4, 6, ... 20
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
    // A message takes the line away first.
    {
      const std::unique_lock<std::mutex> held = ProgressMeter::BeforeMessage(pty.Slave());
      EXPECT_TRUE(held.owns_lock());
      EXPECT_EQ(pty.Read(), "\r\x1b[K");
    }
    {
      const std::unique_lock<std::mutex> held = ProgressMeter::BeforeMessage(pty.Slave());
      EXPECT_EQ(pty.Read(), "");  // nothing is there to take away
    }
    // Another descriptor's message is not held up.
    EXPECT_FALSE(ProgressMeter::BeforeMessage(pty.Slave() + 100).owns_lock());
    meter.Step(21);
    meter.Step(22);
    meter.Step(23);
    EXPECT_NE(pty.Read().find("drawing pages 22 of 20 (100%)"), std::string::npos);
  }
  EXPECT_EQ(pty.Read(), "\r\x1b[K");  // taken away at the end
}

TEST(ProgressMeter, NoColourOrADumbTerminalRedrawsWithACarriageReturnAndBlanks) {
  for (const auto& [variable, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "dumb"}}) {
    const kalderun::test::ScopedVariable noColor("NO_COLOR", "");
    const kalderun::test::ScopedVariable term("TERM", "xterm");
    const kalderun::test::ScopedVariable set(variable, value);
    const SteppedClock clock;
    Pty pty;
    std::string shown;
    {
      ProgressMeter meter(pty.Slave(), ProgressChoice::kAuto, false, "kalderun locate");
      meter.Begin("answering targets", std::nullopt, 1000);
      for (int done = 1; done <= 12; ++done) meter.Step(done * 100, done * 80);
      // A shorter line next: blanks cover the rest of the longer one.
      meter.Begin("x");
      for (int done = 1; done <= 6; ++done) meter.Step(done);
      shown = pty.Read();
    }
    shown += pty.Read();
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << variable << ": " << shown;
    EXPECT_NE(shown.find("\rkalderun locate: answering targets 400 (32%)"), std::string::npos)
        << shown;
    const std::size_t shorter = shown.find("\rkalderun locate: x 4, 8.0/s");
    ASSERT_NE(shorter, std::string::npos) << shown;
    const std::size_t blanks = shown.find("   ", shorter);
    EXPECT_NE(blanks, std::string::npos) << shown;
    // Taken away with blanks, the cursor back at the row's start.
    EXPECT_EQ(shown.back(), '\r') << shown;
    EXPECT_EQ(shown.find_first_not_of(' ', shown.rfind('\r', shown.size() - 2) + 1),
              shown.size() - 1)
        << shown;
  }
}

TEST(ProgressMeter, NothingWithoutATerminalNoProgressOrAQuietRunPlainLinesWhenForced) {
  const SteppedClock clock;
  TempDir dir;
  const auto drawn = [&](ProgressChoice choice, bool terminal, bool quiet) {
    Pty pty;
    const int file = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    {
      ProgressMeter meter(terminal ? pty.Slave() : file, choice, quiet, "kalderun-navdata");
      meter.Begin("storing stations and airports", 40);
      for (int done = 1; done <= 40; ++done) meter.Step(done);
    }
    ::close(file);
    return terminal ? pty.Read() : dir.Read("err");
  };
  EXPECT_EQ(drawn(ProgressChoice::kAuto, false, false), "");
  EXPECT_EQ(drawn(ProgressChoice::kOff, true, false), "");
  EXPECT_EQ(drawn(ProgressChoice::kAuto, true, true), "");
  EXPECT_NE(drawn(ProgressChoice::kOn, true, true), "");
  // Forced into a file: whole lines, one a second, nothing to take away.
  const std::string lines = drawn(ProgressChoice::kOn, false, false);
  EXPECT_EQ(lines,
            "kalderun-navdata: storing stations and airports 4 of 40 (10%), 8.0/s\n"
            "kalderun-navdata: storing stations and airports 12 of 40 (30%), 8.0/s, about 4 s "
            "left\n"
            "kalderun-navdata: storing stations and airports 20 of 40 (50%), 8.0/s, about 3 s "
            "left\n"
            "kalderun-navdata: storing stations and airports 28 of 40 (70%), 8.0/s, about 2 s "
            "left\n"
            "kalderun-navdata: storing stations and airports 36 of 40 (90%), 8.0/s, about 1 s "
            "left\n");
}

class ProgressRunTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteDatabase(Database(), test::JolietData()); }
  std::string Database() const { return dir_ / "navdata.sqlite"; }

  // Targets near Joliet, one unreadable among them for a message.
  void WriteTargets(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += i == count / 2 ? "not a target\n" : "41." + std::to_string(10 + i % 80) + " -88.2\n";
    }
    dir_.Write("targets.txt", text);
  }

  // locate over the targets (from --input, or from standard input), its
  // error output to `err`.
  int Locate(std::vector<std::string> args, int err, bool input = true) {
    args.insert(args.end(), {"--data", Database(), "--jobs", "1"});
    if (input) args.insert(args.end(), {"--input", dir_ / "targets.txt"});
    const int in = ::open((dir_ / "targets.txt").c_str(), O_RDONLY);
    const int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int code = RunLocate(args, in, out, err);
    ::close(in);
    ::close(out);
    return code;
  }
  RunOutput LocateToFile(const std::vector<std::string>& args, bool input = true) {
    const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    RunOutput r;
    r.code = Locate(args, err, input);
    ::close(err);
    r.out = dir_.Read("stdout");
    r.err = dir_.Read("stderr");
    return r;
  }

  TempDir dir_;
};

TEST_F(ProgressRunTest, LocateOnATerminalCountsUpAndLeavesTheMessagesAsTheyWere) {
  const SteppedClock clock;
  WriteTargets(60);
  const RunOutput plain = LocateToFile({"--format", "json"});
  ASSERT_EQ(plain.code, kExitTargetFailed) << plain.err;
  for (const bool input : {true, false}) {
    Pty pty;
    EXPECT_EQ(Locate({"--format", "json"}, pty.Slave(), input), kExitTargetFailed);
    EXPECT_EQ(dir_.Read("stdout"), plain.out);
    const std::string shown = pty.Read();
    const std::vector<long long> counts = Counts(shown, "kalderun locate: answering targets");
    EXPECT_TRUE(Rising(counts)) << shown;
    // From the file: the share of its bytes read; from a pipe: the count.
    EXPECT_EQ(shown.find("%)") != std::string::npos, input) << shown;
    // The message stands on a row of its own, the line taken away first.
    EXPECT_NE(shown.find("\r\x1b[Kkalderun locate: line 31: "), std::string::npos) << shown;
    // And at the end: the line taken away, the screen holds the messages
    // as they were.
    EXPECT_GT(shown.rfind("\r\x1b[K"), shown.rfind("answering targets")) << shown;
    std::string left = shown;
    left = std::regex_replace(left, std::regex("\r[^\r\n]*\x1b\\[K"), "");
    left = std::regex_replace(left, std::regex("\r\n"), "\n");
    EXPECT_EQ(left, plain.err);
  }
}

TEST_F(ProgressRunTest, LocateIntoAFileOrPipeWritesTheBytesOfBeforeAndPlainLinesWhenForced) {
  const SteppedClock clock;
  WriteTargets(60);
  for (const char* format : {"text", "csv", "kml"}) {
    const RunOutput quiet = LocateToFile({"--format", format, "--no-progress"});
    const RunOutput file = LocateToFile({"--format", format});
    EXPECT_EQ(file.err, quiet.err) << format;
    EXPECT_EQ(file.out, quiet.out) << format;
    EXPECT_EQ(quiet.err.find("answering"), std::string::npos) << quiet.err;

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(Locate({"--format", format}, pipe[1], false), kExitTargetFailed);
    ::close(pipe[1]);
    std::string piped;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
      piped.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    EXPECT_EQ(piped, quiet.err) << format;

    // --progress into a file: whole plain lines among the messages, and
    // otherwise the same bytes.
    const RunOutput forced = LocateToFile({"--format", format, "--progress"});
    EXPECT_EQ(forced.out, quiet.out);
    EXPECT_EQ(forced.err.find('\r'), std::string::npos) << forced.err;
    EXPECT_EQ(forced.err.find('\x1b'), std::string::npos) << forced.err;
    EXPECT_TRUE(Rising(Counts(forced.err, "kalderun locate: answering targets"))) << forced.err;
    const std::string others = std::regex_replace(
        forced.err, std::regex("kalderun locate: answering targets [^\n]*\n"), "");
    EXPECT_EQ(others, quiet.err);
  }
}

TEST_F(ProgressRunTest, ACellsSheetCountsItsPagesOfTheTotal) {
  const SteppedClock clock;
  Pty pty;
  const int out = ::open((dir_ / "sheet.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int code =
      RunCells({"--radius", "8", "JOT", "--quarters", "--format", "pdf", "--data", Database()}, out,
               pty.Slave());
  ::close(out);
  EXPECT_EQ(code, kExitOk);
  const std::string shown = pty.Read();
  const std::smatch total = [&] {
    std::smatch match;
    std::regex_search(shown, match, std::regex("drawing pages [0-9]+ of ([0-9]+)"));
    return match;
  }();
  ASSERT_FALSE(total.empty()) << shown;
  // The area's page and one a quarter cell, the last of them counted.
  const std::vector<long long> counts = Counts(shown, "kalderun cells: drawing pages");
  EXPECT_TRUE(Rising(counts)) << shown;
  EXPECT_EQ(counts.back(), std::stoi(total[1])) << shown;
  EXPECT_GT(counts.back(), 4) << shown;
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << shown;

  // Into a file the same run writes nothing on standard error.
  const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int again = ::open((dir_ / "sheet.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(
      RunCells({"--radius", "8", "JOT", "--quarters", "--format", "pdf", "--data", Database()},
               again, err),
      kExitOk);
  ::close(again);
  ::close(err);
  EXPECT_EQ(dir_.Read("stderr"), "");
}

}  // namespace
}  // namespace kalderun::locate

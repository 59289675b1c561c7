#include "pc/printer_device.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/platform.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using test::TempDir;

TEST(PrinterDevice, TargetFromEnvironment) {
  ::unsetenv("KALDERUN_PRINTER");
  EXPECT_EQ(PrinterDevice::TargetFromEnvironment(), "LPT1");
  ::setenv("KALDERUN_PRINTER", "", 1);
  EXPECT_EQ(PrinterDevice::TargetFromEnvironment(), "LPT1");
  ::setenv("KALDERUN_PRINTER", "|lp -d desk", 1);
  EXPECT_EQ(PrinterDevice::TargetFromEnvironment(), "|lp -d desk");
  ::unsetenv("KALDERUN_PRINTER");
}

TEST(PrinterDevice, NothingCreatedWithoutAWrite) {
  TempDir dir;
  {
    PrinterDevice printer(dir / "LPT1");
    printer.Write("");
    printer.Close();
  }
  EXPECT_FALSE(dir.Exists("LPT1"));
}

TEST(PrinterDevice, AppendsToAnEarlierRecordLineByLine) {
  TempDir dir;
  dir.Write("LPT1", "earlier record\n");
  PrinterDevice printer(dir / "LPT1");
  printer.Write("Enter LATITUDE:   Deg = 41.00\n");
  // On the device as soon as the line is ended, while the stream is open.
  EXPECT_EQ(dir.Read("LPT1"), "earlier record\nEnter LATITUDE:   Deg = 41.00\n");
  printer.Write("\f");
  printer.Close();
  EXPECT_EQ(dir.Read("LPT1"), "earlier record\nEnter LATITUDE:   Deg = 41.00\n\f");
}

// Codes that would act on a terminal or printer (ESC, BEL, TAB, CR, DEL,
// NUL) arrive as the glyphs the screen shows; line and form feeds end lines
// and pages.
TEST(PrinterDevice, ControlCodesArriveAsTheirGlyphs) {
  TempDir dir;
  PrinterDevice printer(dir / "LPT1");
  printer.Write(std::string("JOT \x1b]0;owned\x07\t\r\x7f\0!\n\f", 21));
  printer.Close();
  EXPECT_EQ(dir.Read("LPT1"), "JOT \u2190]0;owned\u2022\u25CB\u266A\u2302 !\n\f");
}

TEST(PrinterDevice, Cp437ArrivesAsUtf8) {
  TempDir dir;
  PrinterDevice printer(dir / "LPT1");
  printer.Write(
      "\xC9\xCD\xBB\n\xBA"
      "X\xB3\xBA\n\xF8\n");
  printer.Close();
  EXPECT_EQ(dir.Read("LPT1"), "╔═╗\n║X│║\n°\n");
}

struct FaultCase {
  const char* name;
  std::string target;
  const char* cause;  // the system's reason, as named on standard error
};

// A target that cannot be opened or written is a device write fault that
// names the target and the reason.
TEST(PrinterDevice, FileThatFailsIsADeviceWriteFaultNamingTheTargetAndTheReason) {
  TempDir dir;
  const FaultCase cases[] = {
      {"a directory", dir.Path().string(), "Is a directory"},
      {"a missing folder", dir / "no-such-folder/LPT1", "No such file or directory"},
      {"a full device", "/dev/full", "No space left on device"},
  };
  for (const FaultCase& c : cases) {
    PrinterDevice printer(c.target);
    try {
      printer.Write("line\n");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, error::kDeviceWriteFault) << c.name;
      EXPECT_EQ(RuntimeErrorText(e), "Runtime error 160 at PrinterDevice.") << c.name;
      EXPECT_EQ(RuntimeErrorCauseText(e), "kalderun: " + c.target + ": " + c.cause) << c.name;
    }
    EXPECT_EQ(printer.Errors(), "") << c.name;
  }
}

TEST(PrinterDevice, CommandReceivesTheRecord) {
  TempDir dir;
  PrinterDevice printer("|cat > '" + (dir / "out.txt") + "'");
  printer.Write("first line\n");
  printer.Write("\xC4\xC4\n\f");
  // Closing waits for the command to finish.
  printer.Close();
  EXPECT_EQ(dir.Read("out.txt"), "first line\n──\n\f");
}

TEST(PrinterDevice, CommandThatStopsReadingIsADeviceWriteFault) {
  PrinterDevice printer("|exit 0");
  const std::string chunk(4096, 'x');
  int number = 0;
  // Writes fill the pipe until the command is gone; then EPIPE, not SIGPIPE.
  for (int i = 0; i < 1000 && number == 0; ++i) {
    try {
      printer.Write(chunk);
    } catch (const RuntimeError& e) {
      number = e.number;
    }
  }
  EXPECT_EQ(number, error::kDeviceWriteFault);
}

// A command that keeps each job in a numbered file of `dir`/jobs.
std::string JobsCommand(const TempDir& dir) {
  std::filesystem::create_directory(dir.Path() / "jobs");
  const std::string jobs = dir / "jobs";
  return "|n=$(ls '" + jobs + "' | wc -l); cat > '" + jobs + "/job'$n";
}

std::vector<std::string> Jobs(const TempDir& dir) {
  std::vector<std::string> jobs;
  for (int n = 0; dir.Exists("jobs/job" + std::to_string(n)); ++n) {
    jobs.push_back(dir.Read("jobs/job" + std::to_string(n)));
  }
  return jobs;
}

// What a run of targets writes: each record starts with four line ends.
TEST(PrinterDevice, CommandPrintsAJobPerTarget) {
  TempDir dir;
  PrinterDevice printer(JobsCommand(dir));
  printer.Write("\n\n\n\n");
  EXPECT_EQ(Jobs(dir).size(), 0u);  // nothing but line ends yet: no job
  printer.Write("first\n");
  printer.Write("\f");  // the form feed ends the job, which has printed
  EXPECT_EQ(Jobs(dir), (std::vector<std::string>{"\n\n\n\nfirst\n\f"}));
  printer.Write("\n\n\n\nsecond, no form feed\n");
  printer.EndOfTarget();
  printer.EndOfTarget();  // no job: nothing
  // A form feed within one write ends the job there.
  printer.Write("\nthird\f\n\nfourth\n");
  printer.EndOfTarget();
  printer.Write("\n\n\n\n");  // a target ended at once
  printer.Close();
  EXPECT_EQ(Jobs(dir),
            (std::vector<std::string>{"\n\n\n\nfirst\n\f", "\n\n\n\nsecond, no form feed\n",
                                      "\nthird\f", "\n\nfourth\n"}));
  EXPECT_EQ(printer.Errors(), "");
}

// A record file is the same bytes as ever: one file, appended to, whatever
// the form feeds and the ends of targets.
TEST(PrinterDevice, FileIgnoresTheEndsOfTargets) {
  TempDir dir;
  PrinterDevice printer(dir / "LPT1");
  printer.Write("\n\n\n\nfirst\n\f");
  printer.EndOfTarget();
  printer.Write("\n\n\n\n");
  printer.EndOfTarget();
  printer.Close();
  EXPECT_EQ(dir.Read("LPT1"), "\n\n\n\nfirst\n\f\n\n\n\n");
}

TEST(PrinterDevice, CommandOutputIsKeptApart) {
  TempDir dir;
  PrinterDevice printer("|cat > '" + (dir / "out.txt") + "'; echo said; echo complained >&2");
  printer.Write("one\n\f");
  printer.Write("two\n\f");
  EXPECT_EQ(dir.Read("out.txt"), "two\n\f");
  EXPECT_EQ(printer.Errors(), "complained\ncomplained\n");
}

struct StatusCase {
  const char* command;
  const char* said;
};

TEST(PrinterDevice, FailingCommandIsADeviceWriteFaultWithItsStatus) {
  const StatusCase cases[] = {
      {"cat >/dev/null; echo no paper >&2; exit 2",
       "no paper\nkalderun: printer command 'cat >/dev/null; echo no paper >&2; exit 2' exited "
       "with status 2\n"},
      {"cat >/dev/null; kill -TERM $$",
       "kalderun: printer command 'cat >/dev/null; kill -TERM $$' was killed by signal 15\n"},
  };
  for (const StatusCase& c : cases) {
    PrinterDevice printer(std::string("|") + c.command);
    printer.Write("line\n");
    try {
      printer.Write("\f");
      FAIL() << c.command;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, error::kDeviceWriteFault) << c.command;
      // Said once, by the line in Errors().
      EXPECT_EQ(RuntimeErrorCauseText(e), "") << c.command;
    }
    EXPECT_EQ(printer.Errors(), c.said);
  }
}

// A pipe that fills is waited on through the waiter, which may end the
// program (here: an exception of the test's own).
struct Interrupted {};
class CountingWaiter : public PrinterDevice::Waiter {
 public:
  void Wait(int fd, short events, int /*timeout_ms*/) override {
    ++waits;
    if (fd >= 0 && (events & POLLOUT)) throw Interrupted{};
  }
  int waits = 0;
};

TEST(PrinterDevice, FullPipeWaitsThroughTheWaiter) {
  CountingWaiter waiter;
  PrinterDevice printer("|sleep 10", &waiter);
  const std::string chunk(65536, 'x');
  EXPECT_THROW(
      {
        for (int i = 0; i < 8; ++i) printer.Write(chunk);
      },
      Interrupted);
  EXPECT_EQ(waiter.waits, 1);
  printer.Abandon();  // without waiting ten seconds for the command
}

}  // namespace
}  // namespace kalderun

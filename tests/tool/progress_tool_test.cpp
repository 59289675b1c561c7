// kalderun-navdata's progress line, run in-process with a clock the test
// drives: on a pseudo-terminal, into a file, and forced into a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "navdata_tool.h"
#include "pc/progress_meter.h"
#include "support/pty.h"
#include "support/stepped_clock.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using kalderun::test::SteppedClock;
using test::TempDir;

const std::string kFixtures = std::string(KALDERUN_FIXTURES) + "/tool";

struct Shown {
  int code = -1;
  std::string err;       // the messages
  std::string progress;  // what the progress descriptor got
};

// The tool over the fixtures into a new folder, its progress line to a
// pseudo-terminal or to a file.
Shown RunTo(std::vector<std::string> extra, bool terminal) {
  TempDir out;
  std::vector<std::string> args = {"--input", kFixtures, "--output", out.Path().string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::ostringstream stdoutText;
  std::ostringstream stderrText;
  Shown shown;
  if (terminal) {
    kalderun::test::Pty pty(100);
    shown.code = RunNavdataTool(args, stdoutText, stderrText, {}, pty.Slave());
    shown.progress = pty.Read();
  } else {
    const std::string path = out / "progress";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    shown.code = RunNavdataTool(args, stdoutText, stderrText, {}, file);
    ::close(file);
    shown.progress = test::ReadFile(path);
  }
  shown.err = stderrText.str();
  return shown;
}

TEST(ToolProgress, ATerminalShowsTheAirportsReadAndTheRowsStoredThenNothing) {
  const SteppedClock clock;
  const Shown quiet = RunTo({"--no-progress"}, true);
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.progress, "");

  const Shown shown = RunTo({}, true);
  EXPECT_EQ(shown.code, 0);
  EXPECT_EQ(shown.err, quiet.err);
  const std::string& p = shown.progress;
  EXPECT_TRUE(std::regex_search(
      p, std::regex("\rkalderun-navdata: reading airports [0-9]+ \\([0-9]+%\\)[^\r]*\x1b\\[K")))
      << p;
  std::smatch stored;
  ASSERT_TRUE(std::regex_search(
      p, stored,
      std::regex("\rkalderun-navdata: storing stations and airports [0-9]+ of ([0-9]+)")))
      << p;
  // Every station and airport kept: the summary's counts.
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(shown.err, kept,
                                std::regex("VOR.DAT: ([0-9]+) kept.*AIRPORT.DAT: ([0-9]+) kept")))
      << shown.err;
  EXPECT_EQ(std::stoi(stored[1]), std::stoi(kept[1]) + std::stoi(kept[2]));
  // Taken away after the last line drawn.
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p.substr(p.size() - 4), "\r\x1b[K") << p;
}

TEST(ToolProgress, IntoAFileNothingUnlessForcedThenPlainLines) {
  const SteppedClock clock;
  const Shown file = RunTo({}, false);
  EXPECT_EQ(file.code, 0) << file.err;
  EXPECT_EQ(file.progress, "");
  const Shown forced = RunTo({"--progress"}, false);
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(forced.err, file.err);
  EXPECT_TRUE(std::regex_match(forced.progress,
                               std::regex("(kalderun-navdata: (reading airports|storing stations "
                                          "and airports) [^\r\x1b\n]*\n)+")))
      << forced.progress;
  EXPECT_NE(forced.progress.find("reading airports"), std::string::npos) << forced.progress;
  EXPECT_NE(forced.progress.find("storing stations"), std::string::npos) << forced.progress;
}

}  // namespace
}  // namespace kalderun::tool

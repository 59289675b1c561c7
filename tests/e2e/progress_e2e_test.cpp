// The progress line of the built programs on a pseudo-terminal: kalderun
// locate from a pipe and from a file, a kalderun cells sheet and
// kalderun-navdata. Each runs in a shell with its answers sent elsewhere,
// under a clock ten times faster, so that short runs take the half second
// the line waits for. Into a file or a pipe nothing changes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/progress_lines.h"
#include "support/temp_dir.h"

namespace kalderun::e2e {
namespace {

using kalderun::test::Counts;
using kalderun::test::Rising;
using kalderun::test::TempDir;

const std::string kData = std::string(KALDERUN_SOURCE_DIR) + "/data";

// Under the sanitizers libfaketime's faster clock upsets the drawing
// libraries' timed waits (the program aborts), and a sheet takes its time
// in real time there anyway.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSheetSpeedup = 1;
constexpr const char* kCellsRadius = "45";
#else
constexpr int kSheetSpeedup = 10;
constexpr const char* kCellsRadius = "30";
#endif

// `script` in /bin/sh in `dir`, with $KALDERUN, $NAVDATA and $DATA set.
SessionOptions Shell(const TempDir& dir, const std::string& script, int speedup = 10) {
  SessionOptions options;
  options.binary = "/bin/sh";
  options.arguments = {"-c", script};
  options.directory = dir.Path();
  options.speedup = speedup;
  options.stdinIsTerminal = false;
  options.columns = 100;
  options.environment = {
      {"KALDERUN", KALDERUN_BINARY}, {"NAVDATA", KALDERUN_NAVDATA_BINARY}, {"DATA", kData}};
  return options;
}

// Targets over the Chicago sectional's cells.
void WriteTargets(const TempDir& dir, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "41." + std::to_string(100 + i % 800) + " -8" + std::to_string(7 + i % 2) + "." +
            std::to_string(10 + i % 90) + "\n";
  }
  dir.Write("targets.txt", text);
}

// The run ended with "exit 0" on the first row: the line was taken away
// and nothing of it is left on the screen.
void ExpectCleanEnd(VtermSession& s, const std::string& what) {
  ASSERT_TRUE(s.WaitForExit(120s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0) << s.Text();
  EXPECT_EQ(s.Row(1), "exit 0") << s.Text();
  EXPECT_EQ(s.Text().find(what), std::string::npos) << s.Text();
  const std::string& bytes = s.Output();
  EXPECT_GT(bytes.rfind("\r\x1b[K"), bytes.rfind(what)) << bytes;
}

TEST(ProgressEndToEnd, LocateFromAPipeCountsTheTargetsUp) {
  const TempDir dir;
  WriteTargets(dir, 200);
  VtermSession s(Shell(dir,
                       "for i in 1 2 3 4 5 6 7 8; do cat targets.txt; sleep 0.2; done |"
                       " \"$KALDERUN\" locate --data \"$DATA\" --format json > out.json;"
                       " echo \"exit $?\""));
  ASSERT_TRUE(s.WaitForText("kalderun locate: answering targets", 60s)) << s.Text();
  ExpectCleanEnd(s, "answering targets");
  const std::vector<long long> counts = Counts(s.Output(), "kalderun locate: answering targets");
  EXPECT_TRUE(Rising(counts)) << s.Output();
  EXPECT_LE(counts.back(), 1600);
  // A pipe's length is not known: no share, no time left.
  EXPECT_EQ(s.Output().find("%)"), std::string::npos) << s.Output();
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(std::ifstream(dir / "out.json").rdbuf()),
                       std::istreambuf_iterator<char>(), '\n'),
            1600);
}

// Answers on the terminal show how far the run is themselves; a line
// between them would break them up.
TEST(ProgressEndToEnd, AnswersOnTheTerminalShowNoLine) {
  const TempDir dir;
  WriteTargets(dir, 20);
  VtermSession s(Shell(dir,
                       "for i in 1 2 3 4 5 6 7 8; do cat targets.txt; sleep 0.2; done |"
                       " \"$KALDERUN\" locate --data \"$DATA\" --format csv; echo \"exit $?\""));
  ASSERT_TRUE(s.WaitForExit(120s)) << s.Text();
  EXPECT_NE(s.Text().find("exit 0"), std::string::npos) << s.Text();
  EXPECT_NE(s.Output().find("CHICAGO"), std::string::npos) << s.Output();
  EXPECT_EQ(s.Output().find("answering"), std::string::npos) << s.Output();
}

TEST(ProgressEndToEnd, LocateSheetsFromAFileShowTheShareRead) {
  const TempDir dir;
  WriteTargets(dir, 300);
  VtermSession s(Shell(dir,
                       "\"$KALDERUN\" locate --data \"$DATA\" --input targets.txt --format pdf"
                       " --output sheets > names.txt; echo \"exit $?\"",
                       kSheetSpeedup));
  ASSERT_TRUE(s.WaitForText("kalderun locate: answering targets", 60s)) << s.Text();
  ExpectCleanEnd(s, "answering targets");
  EXPECT_TRUE(Rising(Counts(s.Output(), "kalderun locate: answering targets"))) << s.Output();
  EXPECT_TRUE(std::regex_search(s.Output(), std::regex("answering targets [0-9]+ \\([0-9]+%\\)")))
      << s.Output();
}

TEST(ProgressEndToEnd, ACellsSheetCountsItsPagesOfTheTotal) {
  const TempDir dir;
  VtermSession s(Shell(dir,
                       "\"$KALDERUN\" cells --data \"$DATA\" --radius " +
                           std::string(kCellsRadius) +
                           " JOT --quarters --format pdf > sheet.pdf; echo \"exit $?\"",
                       kSheetSpeedup));
  ASSERT_TRUE(s.WaitForText("kalderun cells: drawing pages", 60s)) << s.Text();
  ExpectCleanEnd(s, "drawing pages");
  const std::vector<long long> counts = Counts(s.Output(), "kalderun cells: drawing pages");
  EXPECT_TRUE(Rising(counts)) << s.Output();
  // The area's page and one for each of its quarter cells (85 within 30 NM),
  // the last of them counted.
  std::smatch total;
  ASSERT_TRUE(std::regex_search(s.Output(), total, std::regex(" of ([0-9]+) \\("))) << s.Output();
  EXPECT_GE(std::stoi(total[1]), 86);
  EXPECT_LE(counts.back(), std::stoi(total[1]));
}

TEST(ProgressEndToEnd, TheDataToolShowsTheAirportsReadAndTheRowsStored) {
  const TempDir dir;
  // Many airports, so that reading and storing them takes some time.
  std::ifstream fixture(std::string(KALDERUN_SOURCE_DIR) + "/tests/fixtures/tool/airports.csv");
  std::string header;
  std::getline(fixture, header);
  std::string airports = header + "\n";
  for (int i = 0; i < 60000; ++i) {
    airports += std::to_string(i + 1) + ",\"X" + std::to_string(i) +
                "\",\"small_airport\",\"Field " + std::to_string(i) + "\"," +
                std::to_string(38 + (i % 900) / 100.0) + ",-" +
                std::to_string(85 + (i % 700) / 100.0) +
                ",600,\"NA\",\"US\",\"US-IL\",\"Town\",\"no\",,,,,,,\n";
  }
  dir.Write("airports.csv", airports);
  std::ifstream navaids(std::string(KALDERUN_SOURCE_DIR) + "/tests/fixtures/tool/navaids.csv");
  dir.Write("navaids.csv", std::string(std::istreambuf_iterator<char>(navaids), {}));
  VtermSession s(
      Shell(dir, "\"$NAVDATA\" --input . --output made > changes.txt; echo \"exit $?\""));
  ASSERT_TRUE(s.WaitForExit(120s)) << s.Text();
  const std::string& bytes = s.Output();
  EXPECT_TRUE(std::regex_search(bytes, std::regex("\rkalderun-navdata: reading airports [0-9]+ "
                                                  "\\([0-9]+%\\)")))
      << bytes;
  EXPECT_NE(bytes.find("kalderun-navdata: storing stations and airports "), std::string::npos)
      << bytes;
  // The summary stands on the first row, the line gone.
  EXPECT_EQ(s.Row(1).rfind("kalderun-navdata: VOR.DAT: ", 0), 0u) << s.Text();
  EXPECT_EQ(s.Row(3), "exit 0") << s.Text();  // the summary takes two rows
  EXPECT_EQ(s.Text().find("storing"), std::string::npos) << s.Text();
}

TEST(ProgressEndToEnd, IntoAFileOrAPipeTheBytesAreThoseWithoutIt) {
  const TempDir dir;
  WriteTargets(dir, 200);
  dir.Write("bad.txt", "not a target\n");
  // Slow enough for lines to be due; one target that cannot be read, for a
  // message.
  const std::string feed =
      "(for i in 1 2 3 4 5 6 7 8 9 10; do cat targets.txt; sleep 0.3; done; cat bad.txt) | ";
  VtermSession s(
      Shell(dir, feed + "\"$KALDERUN\" locate --data \"$DATA\" > out1 2> err1; " + feed +
                     "\"$KALDERUN\" locate --data \"$DATA\" --no-progress > out2 2> err2; " + "{ " +
                     feed + "\"$KALDERUN\" locate --data \"$DATA\" 2>&1 > out3; } | cat > err3; " +
                     feed + "\"$KALDERUN\" locate --data \"$DATA\" --progress > out4 2> err4; " +
                     "echo \"exit $?\""));
  ASSERT_TRUE(s.WaitForExit(120s)) << s.Text();
  EXPECT_EQ(s.Row(1), "exit 1") << s.Text();  // the target that cannot be read
  const std::string quiet = dir.Read("err2");
  EXPECT_EQ(quiet.rfind("kalderun locate: line 2001: ", 0), 0u) << quiet;
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), '\n'), 1) << quiet;
  EXPECT_EQ(dir.Read("err1"), quiet);
  EXPECT_EQ(dir.Read("err3"), quiet);
  EXPECT_EQ(dir.Read("out1"), dir.Read("out2"));
  EXPECT_EQ(dir.Read("out3"), dir.Read("out2"));
  // Forced into a file: plain lines, the message as it was.
  const std::string forced = dir.Read("err4");
  EXPECT_TRUE(Rising(Counts(forced, "kalderun locate: answering targets"))) << forced;
  EXPECT_EQ(
      std::regex_replace(forced, std::regex("kalderun locate: answering targets [^\r\n]*\n"), ""),
      quiet);
  EXPECT_EQ(dir.Read("out4"), dir.Read("out2"));
}

}  // namespace
}  // namespace kalderun::e2e

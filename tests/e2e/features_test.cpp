// The program's features end to end, in the real binary: the grid location
// with its drawing and blinking mark, the start-up options (parameters,
// prompts, the introduction pause, the printer target, the parameter error),
// the options (help, version, an unknown one), the VOR and airport reports
// with the whole printed record of one target, and a run on the bundled data
// with its timings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_checks.h"
#include "e2e/vterm_session.h"
#include "support/temp_dir.h"

namespace kalderun::e2e {
namespace {

using kalderun::test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int kSpeedup = 10;

constexpr const char* kOrd309Sentence =
    " Coordinates are located on the CHICAGO sectional, grid number ORD 309";

// The target of the examples: 41°40'N 87°50'W.
constexpr double kOrdLat = 41.0 + 40.0 / 60;
constexpr double kOrdLon = 87.0 + 50.0 / 60;

SessionOptions Fast(const TempDir& dir, std::vector<std::string> arguments = {}) {
  SessionOptions options;
  options.directory = dir.Path();
  options.arguments = std::move(arguments);
  options.speedup = kSpeedup;
  return options;
}

// The text of cells `from` to `to` of a row, trailing blanks cut. Row()
// gives bytes, and the drawing's box characters take three each.
std::string Cells(const VtermSession& s, int row, int from, int to = 80) {
  std::string text;
  for (int column = from; column <= to; ++column) text += s.Cell(column, row).text;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Types 41, 40, 0 and 87, 50, 0, all but the last Enter: the caller sends
// it, so that it knows when the target was given.
void TypeOrd309UpToTheLastEnter(VtermSession& s) {
  s.Type("41\r40\r0\r");
  ASSERT_TRUE(s.WaitForRowContains(4, " Enter LONGITUDE:  Deg =", 5s)) << s.Text();
  EXPECT_EQ(s.Row(3), " Enter LATITUDE:   Deg = 41  Min = 40  Sec = 0");
  s.Type("87\r50\r0");
  ASSERT_TRUE(
      s.WaitFor([&] { return s.Row(4) == " Enter LONGITUDE:  Deg = 87  Min = 50  Sec = 0"; }, 5s))
      << s.Text();
}

void EndAtTheContinuePrompt(VtermSession& s) {
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
}

// The 17 lines of the grid drawing with the mark at (line, column), as
// UTF-8. Built cell by cell so that the mark replaces one character.
std::vector<std::string> Drawing(int markLine, int markColumn) {
  using Line = std::vector<std::string>;
  auto line = [](const char* left, const char* fill, const char* middle, const char* right) {
    Line cells{left};
    cells.insert(cells.end(), 13, fill);
    cells.emplace_back(middle);
    cells.insert(cells.end(), 13, fill);
    cells.emplace_back(right);
    return cells;
  };
  std::vector<Line> cells(17, line("║", " ", "│", "║"));
  cells[0] = line("╔", "═", "╤", "╗");
  cells[8] = line("╟", "─", "┼", "╢");
  cells[16] = line("╚", "═", "╧", "╝");
  cells[static_cast<std::size_t>(markLine - 1)][static_cast<std::size_t>(markColumn - 1)] = "X";
  std::vector<std::string> lines;
  for (const Line& c : cells) {
    std::string text;
    for (const std::string& ch : c) text += ch;
    lines.push_back(text);
  }
  return lines;
}

// ---- An independent reckoning of the reports from the fixture files:
// haversine distance and forward azimuth on a sphere, in degrees of arc.

struct Point {
  double lat;
  double lon;  // west positive
};

struct DistanceBearing {
  double distance;  // in degrees of arc
  double bearing;   // of `to` as seen from `from`, 0 to 360
};

DistanceBearing Haversine(Point from, Point to) {
  constexpr double kRad = 3.14159265358979323846 / 180;
  const double p1 = from.lat * kRad;
  const double p2 = to.lat * kRad;
  const double dl = (from.lon - to.lon) * kRad;  // east positive difference
  const double a = std::pow(std::sin((p2 - p1) / 2), 2) +
                   std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
  const double arc = 2 * std::asin(std::sqrt(a)) / kRad;
  const double y = std::sin(dl) * std::cos(p2);
  const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  double bearing = std::atan2(y, x) / kRad;
  if (bearing < 0) bearing += 360;
  return {arc, bearing};
}

std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

std::vector<std::string> DosLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Format(const char* format, long a, const char* unit, long b, const std::string& rest) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, unit, b, rest.c_str());
  return buffer;
}

// The three report lines for the target, nearest first (ties: file order).
std::vector<std::string> ExpectedVorLines(Point target, double unitsPerDegree, const char* unit) {
  struct Station {
    std::string name;
    long distance;
    long bearing;
  };
  std::vector<Station> stations;
  for (const std::string& line : DosLines(ReadE2eFixture("VOR.DAT"))) {
    const std::vector<std::string> f = SplitCommas(line.substr(4));
    const Point where{std::stod(f[1]) + std::stod(f[2]) / 60,
                      std::stod(f[3]) + std::stod(f[4]) / 60};
    const DistanceBearing db = Haversine(where, target);
    stations.push_back({f[0], std::lround(db.distance * unitsPerDegree), std::lround(db.bearing)});
  }
  std::stable_sort(stations.begin(), stations.end(),
                   [](const Station& a, const Station& b) { return a.distance < b.distance; });
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < 3 && i < stations.size(); ++i) {
    lines.push_back(Format("%2ld %s @ %3ld Deg from %s VOR", stations[i].distance, unit,
                           stations[i].bearing, stations[i].name));
  }
  return lines;
}

// The airport lines, whole, for every airport within the radius, in file order.
std::vector<std::string> ExpectedAirportLines(Point target, double unitsPerDegree, const char* unit,
                                              double radius) {
  std::vector<std::string> lines;
  for (const std::string& line : DosLines(ReadE2eFixture("AIRPORT.DAT"))) {
    const std::vector<std::string> f = SplitCommas(line);
    auto angle = [&](std::size_t i) {
      return std::stod(f[i]) + (std::stod(f[i + 1]) + std::stod(f[i + 2]) / 60) / 60;
    };
    const double distance = Haversine(target, {angle(2), angle(5)}).distance * unitsPerDegree;
    if (distance > radius) continue;
    char head[16];
    std::snprintf(head, sizeof head, "%2ld %s   ", std::lround(distance), unit);
    lines.push_back(head + f[0] + " -- " + f[1]);
  }
  return lines;
}

std::string ScreenCut(const std::string& line) {
  std::string cut = line.substr(0, 44);
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

// Control characters made visible, for failure messages about records.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\n') {
      out += "\\n\n";
    } else if (c == '\f') {
      out += "\\f";
    } else {
      out += c;
    }
  }
  return out;
}

// ---- The grid location.

TEST(FeaturesEndToEnd, GridLocatesOrd309AndMarksTheTargetBlinking) {
  TempDir dir;  // no data files
  VtermSession s(Fast(dir));
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kPrinterPrompt); }, 10s)) << s.Text();
  s.Type("N");
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 5s)) << s.Text();
  ASSERT_NO_FATAL_FAILURE(TypeOrd309UpToTheLastEnter(s));
  s.Type("\r");
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kContinuePrompt); }, 10s)) << s.Text();

  EXPECT_EQ(s.Row(2), kOrd309Sentence);
  EXPECT_EQ(s.Cell(2, 2).fg, PaletteIndexOfPcColour(1));  // blue on light grey
  EXPECT_EQ(s.Cell(2, 2).bg, PaletteIndexOfPcColour(7));
  // Mark line 7, mark column 21: screen row 10, column 22.
  const std::vector<std::string> drawing = Drawing(7, 21);
  for (int line = 1; line <= 17; ++line) {
    SCOPED_TRACE("drawing line " + std::to_string(line));
    EXPECT_EQ(s.Cell(1, line + 3).text, " ");
    EXPECT_EQ(Cells(s, line + 3, 2, 30), drawing[static_cast<std::size_t>(line - 1)]);
    // No data files: nothing right of the drawing.
    EXPECT_EQ(Cells(s, line + 3, 31), "");
  }
  EXPECT_EQ(s.Row(4), " ╔═════════════╤═════════════╗");
  EXPECT_EQ(s.Row(12), " ╟─────────────┼─────────────╢");
  EXPECT_EQ(s.Row(20), " ╚═════════════╧═════════════╝");

  // The drawing black on green; the mark light red on green, blinking.
  const CellInfo frame = s.Cell(2, 4);
  EXPECT_EQ(frame.fg, PaletteIndexOfPcColour(0));
  EXPECT_EQ(frame.bg, PaletteIndexOfPcColour(2));
  EXPECT_FALSE(frame.blink);
  const CellInfo mark = s.Cell(22, 10);
  EXPECT_EQ(mark.text, "X");
  EXPECT_TRUE(mark.blink);
  EXPECT_EQ(mark.fg, PaletteIndexOfPcColour(12));
  EXPECT_EQ(mark.bg, PaletteIndexOfPcColour(2));
  EXPECT_FALSE(s.Cell(21, 10).blink);
  EXPECT_FALSE(s.Cell(23, 10).blink);

  EXPECT_EQ(s.Row(24), " " + std::string(kContinuePrompt));
  EndAtTheContinuePrompt(s);
  EXPECT_FALSE(dir.Exists("LPT1"));  // no printed record asked for
}

// ---- Start-up options.

// Unit, radius and printer all given: no prompt, the introduction stays
// 7 seconds (0.7 here), then the entry screen.
TEST(FeaturesEndToEnd, ParametersSkipThePromptsAndPauseOnTheIntroduction) {
  TempDir dir;
  CopyDataFixtures(dir);
  SessionOptions options = Fast(dir, {"N", "25", "P+"});
  options.environment = {{"KALDERUN_PRINTER", dir / "record.txt"}};
  VtermSession s(options);
  ASSERT_TRUE(s.WaitFor(
      [&] {
        return s.Row(2) == std::string(23, ' ') + "KALDERUN" &&
               s.Row(5).find("Given the latitude and longitude of a target, this program") !=
                   std::string::npos &&
               s.Row(10).find("all airports within a specified radius of the target.") !=
                   std::string::npos;
      },
      10s))
      << s.Text();
  const Clock::time_point shown = Clock::now();
  EXPECT_FALSE(s.CursorVisible());

  std::string promptSeen;
  ASSERT_TRUE(s.WaitFor(
      [&] {
        if (AtLatitudePrompt(s)) return true;
        for (int row = 15; row <= 24; ++row) {
          if (!s.Row(row).empty() && promptSeen.empty()) promptSeen = s.Text();
        }
        return false;
      },
      5s))
      << s.Text();
  const auto paused = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shown);
  EXPECT_EQ(promptSeen, "") << "a prompt showed during the pause";
  // At least 6 of the 7 seconds (program time), whatever the machine's speed.
  EXPECT_GE(paused.count() * kSpeedup, 6000) << paused.count() << " ms at x" << kSpeedup;
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Row(2), "");  // the introduction cleared

  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
  // P+ took effect: the entry screen's four empty lines, no zero latitude.
  EXPECT_EQ(dir.Read("record.txt"), "\n\n\n\n");
}

// Nothing given: the unit, radius and printer prompts in turn, no pause, and
// the answers decide the reports (kilometres, a radius of 20).
TEST(FeaturesEndToEnd, PromptsAskForWhatTheParametersDidNotGive) {
  TempDir dir;
  CopyDataFixtures(dir);
  VtermSession s(Fast(dir));
  ASSERT_TRUE(s.WaitFor(
      [&] { return PromptShown(s, 19, "Enter the desired unit of measurement for distances --"); },
      10s))
      << s.Text();
  EXPECT_EQ(s.Row(15), "         N = Nautical Miles");
  EXPECT_EQ(s.Row(16), "         S = Statute Miles");
  EXPECT_EQ(s.Row(17), "         K = Kilometers");
  EXPECT_EQ(s.Row(24), "");
  s.Type("k");
  ASSERT_TRUE(s.WaitFor(
      [&] { return PromptShown(s, 22, "(Must be an integer between 1 and 99.) --"); }, 5s))
      << s.Text();
  EXPECT_EQ(s.Row(19), "         Enter the desired unit of measurement for distances -- KM");
  EXPECT_EQ(s.Row(21), "         Enter the maximum distance from the target for a landing area");
  s.Type("20\r");
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kPrinterPrompt); }, 5s)) << s.Text();
  s.Type("n");
  // No 7-second pause when a setting was asked: the pause hides the cursor.
  bool cursorHidden = false;
  ASSERT_TRUE(s.WaitFor(
      [&] {
        cursorHidden = cursorHidden || !s.CursorVisible();
        return AtLatitudePrompt(s);
      },
      5s))
      << s.Text();
  EXPECT_FALSE(cursorHidden);

  ASSERT_NO_FATAL_FAILURE(TypeOrd309UpToTheLastEnter(s));
  s.Type("\r");
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kContinuePrompt); }, 10s)) << s.Text();
  const std::vector<std::string> vors = ExpectedVorLines({kOrdLat, kOrdLon}, 111.125, "KM");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(Cells(s, row, 35), vors[static_cast<std::size_t>(row - 4)]) << s.Text();
  }
  const std::vector<std::string> airports =
      ExpectedAirportLines({kOrdLat, kOrdLon}, 111.125, "KM", 20);
  ASSERT_EQ(airports.size(), 1u);  // Midway alone is within 20 km
  EXPECT_EQ(Cells(s, 8, 35), ScreenCut(airports[0]));
  EXPECT_EQ(Cells(s, 9, 35), "");
  EndAtTheContinuePrompt(s);
  EXPECT_FALSE(dir.Exists("LPT1"));
}

TEST(FeaturesEndToEnd, PrinterThatCannotBeWrittenEndsWithRuntimeError160) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "printer");
  SessionOptions options = Fast(dir, {"P+"});
  options.environment = {{"KALDERUN_PRINTER", dir / "printer"}};
  options.captureStderr = true;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitForExit(10s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 160);
  EXPECT_EQ(s.TermSignal(), 0);
  // What failed and why, then the runtime's report.
  EXPECT_EQ(s.Stderr(), "kalderun: " + (dir / "printer") +
                            ": Is a directory\nRuntime error 160 at PrinterDevice.\n");
  ExpectTerminalGivenBack(s);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "printer"));
}

// A target pasted from text copied on Windows: its CR LF line ends are one
// Enter each, so the coordinates arrive whole and the program goes on.
TEST(FeaturesEndToEnd, ACoordinatePastedWithCrLfIsOneEnterALine) {
  TempDir dir;
  VtermSession s(Fast(dir, {"P-"}));
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  s.Type("41\r\n40\r\n0\r\n87\r\n50\r\n0\r\n");
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kContinuePrompt); }, 10s)) << s.Text();
  EXPECT_NE(s.Row(2).find("grid number ORD 309"), std::string::npos) << s.Text();
  EXPECT_TRUE(s.Running());
  EndAtTheContinuePrompt(s);
}

// One target in each of two runs: the second run appends to the record.
TEST(FeaturesEndToEnd, PrintedRecordIsAppendedAcrossRuns) {
  TempDir dir;
  const std::string record = dir / "record.txt";
  auto run = [&](const char* latitude, const char* longitude) {
    SessionOptions options = Fast(dir, {"P+"});
    options.environment = {{"KALDERUN_PRINTER", record}};
    VtermSession s(options);
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
    s.Type(latitude);
    ASSERT_TRUE(s.WaitForRowContains(4, " Enter LONGITUDE:  Deg =", 5s)) << s.Text();
    s.Type(longitude);
    ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kContinuePrompt); }, 10s)) << s.Text();
    EndAtTheContinuePrompt(s);
  };
  run("41\r40\r0\r", "87\r50\r0\r");
  const std::string first = ReadFile(record);
  EXPECT_NE(first.find("Enter LATITUDE:   Deg = 41.00  Min = 40.00  Sec =  0.00\n"),
            std::string::npos)
      << Visible(first);
  EXPECT_NE(first.find("sectional, grid number ORD 309\n"), std::string::npos) << Visible(first);

  run("41.5\r", "87.5\r");  // ORD 343
  const std::string both = ReadFile(record);
  ASSERT_GT(both.size(), first.size()) << Visible(both);
  EXPECT_EQ(both.substr(0, first.size()), first);
  const std::string second = both.substr(first.size());
  EXPECT_EQ(second.rfind("\n\n\n\nEnter LATITUDE:   Deg = 41.50  Min =  0.00  Sec =  0.00\n", 0),
            0u)
      << Visible(second);
  EXPECT_NE(second.find("sectional, grid number ORD 343\n"), std::string::npos) << Visible(second);
  EXPECT_EQ(second.find("ORD 309"), std::string::npos) << Visible(second);
}

TEST(FeaturesEndToEnd, FourParametersEndWithTheFramedMessage) {
  TempDir dir;
  SessionOptions options = Fast(dir, {"N", "25", "P+", "S"});
  options.captureStderr = true;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitForExit(10s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 1);
  ExpectTerminalGivenBack(s);
  EXPECT_EQ(s.Stderr(), "kalderun: 4 parameters given; at most 3 (kalderun --help)\n");
  // Shown on the normal screen once the terminal is given back.
  const std::string text = s.Text();
  EXPECT_NE(text.find("\n     *****  Invalid number of parameters.  *****\n"), std::string::npos)
      << text;
  EXPECT_GE(s.Bells(), 1);
  EXPECT_FALSE(dir.Exists("LPT1"));
}

// With standard error on the terminal too, the framed message keeps rows 3
// to 5 and the cause line follows it.
TEST(FeaturesEndToEnd, TheCauseLineComesAfterTheFramedMessage) {
  TempDir dir;
  VtermSession s(Fast(dir, {"N", "25", "P+", "S"}));
  ASSERT_TRUE(s.WaitForExit(10s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 1);
  EXPECT_EQ(s.Row(3), "     *****  Invalid number of parameters.  *****") << s.Text();
  EXPECT_EQ(s.Row(6), "kalderun: 4 parameters given; at most 3 (kalderun --help)") << s.Text();
}

// ---- --help and --version.

struct InfoCase {
  const char* name;
  const char* argument;
  bool stdinIsTerminal;
  const char* firstLine;
};

TEST(FeaturesEndToEnd, HelpAndVersionPrintWithoutTouchingTheTerminal) {
  const InfoCase cases[] = {
      {"--help", "--help", true, "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]"},
      {"-h", "-h", true, "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]"},
      {"--version", "--version", true, "kalderun " KALDERUN_VERSION},
      {"-V", "-V", true, "kalderun " KALDERUN_VERSION},
      {"--help, input not a terminal", "--help", false, "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]"},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SessionOptions options;
    options.directory = dir.Path();
    options.arguments = {c.argument};
    options.stdinIsTerminal = c.stdinIsTerminal;
    options.captureStderr = true;
    VtermSession s(options);
    ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(s.Row(1), c.firstLine);
    EXPECT_EQ(s.Stderr(), "");
    // Plain text only: no alternate screen, no escape sequence at all.
    EXPECT_FALSE(s.AltScreen());
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << s.Output();
    EXPECT_EQ(s.Output().substr(0, std::string(c.firstLine).size()), c.firstLine);
  }
}

// An answer that cannot be written (a full disk) is a failure that says so.
TEST(FeaturesEndToEnd, HelpVersionAndDataPathThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version", "--data-path"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    const std::string command =
        "'" KALDERUN_BINARY "' " + std::string(option) + " >/dev/full 2>'" + (dir / "stderr") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(dir.Read("stderr"),
              "kalderun: cannot write to standard output: No space left on device\n");
  }
}

// An option the program does not know: the reason and the usage on standard
// error, exit code 2, and the terminal never touched.
TEST(FeaturesEndToEnd, UnknownOptionIsRefusedBeforeTheTerminalIsTouched) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"-x"}, {"N", "25", "--verbose"}, {"-v", "--help"}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    TempDir dir;
    SessionOptions options;
    options.directory = dir.Path();
    options.arguments = arguments;
    options.captureStderr = true;
    VtermSession s(options);
    ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
    EXPECT_EQ(s.ExitCode(), 2);
    const std::string bad = arguments[0] == "N" ? arguments[2] : arguments[0];
    EXPECT_EQ(s.Stderr(), "kalderun: unknown option " + bad +
                              "\nUsage: kalderun [S|N|K] [P+|P-] [RADIUS]   (kalderun --help "
                              "for more)\n");
    EXPECT_EQ(s.Output(), "");
    EXPECT_FALSE(dir.Exists("LPT1"));
  }
}

// ---- The reports and the printed record of the ORD 309 example.

TEST(FeaturesEndToEnd, ReportsAndPrintedRecordOfOrd309) {
  TempDir dir;
  CopyDataFixtures(dir);
  SessionOptions options = Fast(dir, {"N", "25", "P+"});
  options.environment = {{"KALDERUN_PRINTER", dir / "record.txt"}};
  VtermSession s(options);
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  ASSERT_NO_FATAL_FAILURE(TypeOrd309UpToTheLastEnter(s));
  s.Type("\r");
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s, 24, kContinuePrompt); }, 10s)) << s.Text();

  EXPECT_EQ(s.Row(2), kOrd309Sentence);
  const std::vector<std::string> drawing = Drawing(7, 21);
  for (int line = 1; line <= 17; ++line) {
    EXPECT_EQ(Cells(s, line + 3, 1, 30), " " + drawing[static_cast<std::size_t>(line - 1)])
        << "drawing line " << line;
  }
  const std::vector<std::string> vors = ExpectedVorLines({kOrdLat, kOrdLon}, 60, "NM");
  // What the fixture stations give: Chicago Heights 15.05 NM, Joliet 22.93,
  // Peotone 23.90; Du Page (26.74) is the fourth.
  ASSERT_EQ(vors.size(), 3u);
  EXPECT_EQ(vors[0], "15 NM @ 309 Deg from CHICAGO HEIGHTS VOR");
  EXPECT_EQ(vors[1], "23 NM @  71 Deg from JOLIET VOR");
  EXPECT_EQ(vors[2], "24 NM @ 355 Deg from PEOTONE VOR");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(Cells(s, row, 35), vors[static_cast<std::size_t>(row - 4)]) << s.Text();
    EXPECT_EQ(Cells(s, row, 31, 34), "");
  }
  EXPECT_EQ(Cells(s, 7, 31), "");
  // Seven of the eleven airports lie within 25 NM: Aurora (29.5) passes the
  // latitude filter but not the distance, Chicago Executive fails the
  // latitude filter, Rockford and Porter County are far.
  const std::vector<std::string> airports = ExpectedAirportLines({kOrdLat, kOrdLon}, 60, "NM", 25);
  ASSERT_EQ(airports.size(), 7u);
  for (std::size_t i = 0; i < airports.size(); ++i) {
    const int row = 8 + static_cast<int>(i);
    EXPECT_EQ(Cells(s, row, 35), ScreenCut(airports[i])) << s.Text();
  }
  EXPECT_EQ(Cells(s, 8 + static_cast<int>(airports.size()), 31), "");
  // O'Hare's line is longer than the screen's 44 columns: cut there only.
  EXPECT_EQ(Cells(s, 14, 35), "19 NM   KORD CHICAGO O'HARE INTERNATIONAL --");
  EndAtTheContinuePrompt(s);

  const std::string record = dir.Read("record.txt");
  const std::string expected = ReadE2eFixture("ord309_record.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(record, expected) << Visible(record);
  // The report lines of the record are the ones reckoned here, whole.
  EXPECT_NE(record.find("\nTarget is located: " + vors[0] + "\n" + std::string(19, ' ') + vors[1] +
                        "\n" + std::string(19, ' ') + vors[2] + "\n\n"),
            std::string::npos);
  std::string listed;
  for (const std::string& line : airports) listed += line + "\n";
  EXPECT_NE(record.find("\n\n" + listed + "\f"), std::string::npos);
  EXPECT_EQ(record.back(), '\f');
}

// ---- The bundled data, with timings reported (not asserted).

struct Timings {
  double firstPromptMs = 0;  // credits shown -> latitude prompt, fixed waits taken out
  double loadingMs = 0;      // credits shown -> introduction, the credits' wait taken out
  double targetMs = 0;       // last Enter -> continue prompt, key waits and siren taken out
  int pages = 0;
  int airports = 0;
};

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One run with `N 25 P-` in `directory` and the ORD 309 target. Times are
// scaled back from the speed-up: each fixed wait (10 s credits, 7 s
// introduction, 2.4 s siren) is taken out at its length divided by the
// speed-up.
void RunBundled(const std::filesystem::path& directory, bool withData, Timings& t) {
  SessionOptions options;
  options.directory = directory;
  options.arguments = {"N", "25", "P-"};
  options.speedup = kSpeedup;
  VtermSession s(options);
  const double creditsWait = 10000.0 / kSpeedup;
  const double introWait = 7000.0 / kSpeedup;
  const double siren = 2400.0 / kSpeedup;

  ASSERT_TRUE(
      s.WaitFor([&] { return s.Row(4).find("KALDERUN  version") != std::string::npos; }, 5s))
      << s.Text();
  const Clock::time_point credits = Clock::now();
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(2) == std::string(23, ' ') + "KALDERUN"; }, 30s))
      << s.Text();
  t.loadingMs = Ms(Clock::now() - credits) - creditsWait;
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  t.firstPromptMs = Ms(Clock::now() - credits) - creditsWait - introWait;

  ASSERT_NO_FATAL_FAILURE(TypeOrd309UpToTheLastEnter(s));
  Clock::time_point busyFrom = Clock::now();
  s.Type("\r");
  double busy = 0;
  std::vector<std::string> page;
  auto snapshot = [&] {
    std::vector<std::string> rows;
    for (int row = 8; row <= 20; ++row) rows.push_back(Cells(s, row, 35));
    return rows;
  };
  for (;;) {
    bool atEnd = false;
    ASSERT_TRUE(s.WaitFor(
        [&] {
          atEnd = PromptShown(s, 24, kContinuePrompt);
          return atEnd ||
                 (PromptShown(s, 24, kPagePause) && s.CursorColumn() == 32 && snapshot() != page);
        },
        30s))
        << s.Text();
    busy += Ms(Clock::now() - busyFrom);
    const std::vector<std::string> rows = snapshot();
    for (const std::string& row : rows) {
      if (row.empty()) continue;
      ++t.airports;
      static const std::regex kAirport(R"(^ ?(\d+) NM   \S.*$)");
      std::smatch m;
      EXPECT_TRUE(std::regex_match(row, m, kAirport)) << row;
      if (!m.empty()) {
        EXPECT_LE(std::stoi(m[1]), 25) << row;
      }
    }
    if (atEnd) break;
    ++t.pages;
    // A full page: all 13 rows filled.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string()), 0) << s.Text();
    page = rows;
    busyFrom = Clock::now();
    s.Type(" ");
  }
  t.targetMs = busy - siren;

  EXPECT_EQ(s.Row(2), kOrd309Sentence);
  if (withData) {
    static const std::regex kVor(R"(^ ?(\d+) NM @ +(\d+) Deg from \S.* VOR$)");
    int last = 0;
    for (int row = 4; row <= 6; ++row) {
      const std::string line = Cells(s, row, 35);
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, kVor)) << line;
      if (m.empty()) continue;
      EXPECT_GE(std::stoi(m[1]), last) << line;  // nearest first
      last = std::stoi(m[1]);
      EXPECT_LE(std::stoi(m[2]), 360) << line;
    }
  } else {
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(Cells(s, row, 31), "");
  }
  EndAtTheContinuePrompt(s);
}

TEST(FeaturesEndToEnd, BundledDataReportsOrd309) {
  const std::filesystem::path data = KALDERUN_SOURCE_DIR "/data";
  ASSERT_TRUE(std::filesystem::exists(data / "VOR.DAT"));
  ASSERT_TRUE(std::filesystem::exists(data / "AIRPORT.DAT"));
  Timings bundled;
  ASSERT_NO_FATAL_FAILURE(RunBundled(data, true, bundled));
  EXPECT_GT(bundled.airports, 0);
  // The same run with no data files: what start-up and a target cost
  // without the data (the siren's real length included).
  TempDir empty;
  Timings bare;
  ASSERT_NO_FATAL_FAILURE(RunBundled(empty.Path(), false, bare));
  EXPECT_EQ(bare.airports, 0);

  std::cout << "[ figures  ] bundled data, x" << kSpeedup << " scaled back:\n"
            << "             start-up to the first prompt without the credits: "
            << bundled.firstPromptMs << " ms (no data files: " << bare.firstPromptMs << " ms)\n"
            << "             of which from the credits to the introduction: " << bundled.loadingMs
            << " ms (no data files: " << bare.loadingMs << " ms)\n"
            << "             per target, siren and page keys out: " << bundled.targetMs
            << " ms (no data files: " << bare.targetMs << " ms); " << bundled.airports
            << " airports listed, " << bundled.pages << " page pauses\n";
  RecordProperty("startup_ms", std::to_string(bundled.firstPromptMs));
  RecordProperty("startup_no_data_ms", std::to_string(bare.firstPromptMs));
  RecordProperty("loading_ms", std::to_string(bundled.loadingMs));
  RecordProperty("per_target_ms", std::to_string(bundled.targetMs));
  RecordProperty("per_target_no_data_ms", std::to_string(bare.targetMs));
  RecordProperty("airports_listed", bundled.airports);
  RecordProperty("page_pauses", bundled.pages);
}

}  // namespace
}  // namespace kalderun::e2e

// kalderun cells and kalderun pattern as a whole, run in-process over a
// small database: refusals (exit 2), targets that cannot be read (exit 1),
// no data (exit 3), and the answers in each format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <regex>
#include <set>
#include <span>
#include <sstream>

#include "calc/magnetic.h"
#include "calc/solar.h"
#include "locate/assign.h"
#include "locate/cells.h"
#include "locate/command.h"
#include "locate/formats.h"
#include "locate/options.h"
#include "locate/pattern.h"
#include "locate_fixtures.h"
#include "output/area_file.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::TempDir;
using nlohmann::json;
using test::RunOutput;

// A command line that is refused. `ofTarget`: a refusal that needs the
// target or the area file read first.
struct BadLine {
  // The words after the command's name, without --data: ExpectRefused runs the line with the
  // test's database and with an empty folder, and adds the option itself.
  std::vector<std::string> args;
  // A piece of the message, looked for anywhere on standard error, so it should be long enough not
  // to match the usage text printed after it.
  const char* reason;
  // Rows that leave it out get false and are run twice. A row with true is run with the database
  // alone, since in an empty folder the command could not get as far as this refusal.
  bool ofTarget = false;
};

// Runs the commands in this process and hands back exit code, standard output and standard error
// as strings. Googletest builds a new fixture for each test, so each has its own folder and
// database, and a test may rewrite the database without touching its neighbours.
class SearchCommandsTest : public ::testing::Test {
 protected:
  // The database is in place before a test's body starts. A test about missing data leaves it
  // there and points --data at another, empty folder.
  void SetUp() override { test::WriteDatabase(Database(), test::JolietData()); }
  std::string Database() const { return dir_ / "navdata.sqlite"; }

  // Command is anything callable with the arguments and two descriptors that returns the exit
  // code. The output goes to files in the test's folder and not to pipes, so a long answer cannot
  // fill a pipe that nobody is reading and hang the test.
  template <class Command>
  RunOutput Run(Command command, std::vector<std::string> args, bool withData = true) {
    // A caller that gives its own --data must pass withData as false, or the line would carry the
    // option twice.
    if (withData) {
      args.push_back("--data");
      args.push_back(Database());
    }
    // O_TRUNC matters because one test runs many commands through the same two files: without it a
    // short answer would be followed by the tail of a longer earlier one.
    const int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    RunOutput r;
    r.code = command(args, out, err);
    ::close(out);
    ::close(err);
    // The files are read back into strings once both descriptors are closed, so a result stays
    // good after the next run overwrites the files, and a test can hold several results and
    // compare them.
    r.out = dir_.Read("stdout");
    r.err = dir_.Read("stderr");
    return r;
  }
  RunOutput Cells(std::vector<std::string> args, bool withData = true) {
    return Run(RunCells, std::move(args), withData);
  }
  RunOutput Pattern(std::vector<std::string> args, bool withData = true) {
    return Run(RunPattern, std::move(args), withData);
  }
  // Unlike Cells and Pattern this has no switch for the data: it adds the test's database each
  // time. A test that needs another folder calls RunLocateIn itself.
  RunOutput Locate(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(Database());
    return test::RunLocateIn(dir_, args, "/dev/null");
  }

  // Each line exits 2 with nothing written, the reason and the usage: with
  // data and, unless the refusal needs the target read, with an empty
  // --data folder.
  template <class Command>
  void ExpectRefused(Command command, const std::string& name, std::span<const BadLine> cases) {
    // One empty folder serves the whole table. A refusal given there shows that the line was
    // judged before the data were looked for, since otherwise the missing data would have ended
    // the run with another code.
    const TempDir empty;
    for (const BadLine& c : cases) {
      for (const bool data : {true, false}) {
        if (!data && c.ofTarget) continue;
        std::vector<std::string> args = c.args;
        // Run adds no --data when its last argument is false, so the empty folder has to be named
        // here.
        if (!data) args.insert(args.end(), {"--data", empty.Path().string()});
        const RunOutput r = Run(command, args, data);
        EXPECT_EQ(r.code, kExitUsage) << r.err;
        EXPECT_EQ(r.out, "");
        // rfind with position 0 can match at the start alone, so comparing its result with 0 is a
        // "starts with" test. The same idiom is used throughout these tests.
        EXPECT_EQ(r.err.rfind("kalderun " + name + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // The usage follows the reason, and it must be that of the command that was run.
        EXPECT_NE(r.err.find("Usage: kalderun " + name), std::string::npos) << r.err;
      }
    }
  }

  // Holds the database, the two captured streams and the area files, maps and plans that a test
  // writes. Joining a name to it with / gives a full path.
  TempDir dir_;
};

// A bad value of an option is refused before the data are read: with data
// and with none (an empty --data folder), exit 2 either way.
TEST_F(SearchCommandsTest, BadCellsCommandLinesExitTwoWithTheReason) {
  // At 60 NM a degree a quarter of the earth is 5400 NM, so 6000 and 5500 are both past it. With
  // 111.125 km a degree it is 10001.25 km, so 12000 km is past it too, though --units comes after
  // the radius on that line. "-0" equals zero when compared and is refused like it. 10 -88 and -10
  // +92 are antipodes, with no single shortest way between them, which is known only once the
  // waypoints are read.
  const BadLine cases[] = {
      {{}, "no area"},
      {{"--radius", "0", "41 -88"}, "greater than 0"},
      {{"--radius", "-3", "41 -88"}, "greater than 0"},
      {{"--radius", "-0", "41 -88"}, "greater than 0"},
      {{"--radius", "20"}, "centre"},
      {{"--route", "41 -88; 42 -87"}, "needs --width"},
      {{"--width", "3", "--radius", "2", "41 -88"}, "--width is for --route"},
      {{"--area", "a.kml", "--radius", "2", "41 -88"}, "one area at a time"},
      {{"--route", "41 -88; 42 -87", "--width", "3", "41 -88"}, "take none"},
      {{"--radius", "20", "--format", "xml", "41 -88"}, "bad value for --format"},
      {{"--radius", "6000", "41 -88"}, "quarter of the earth"},
      {{"--radius", "20", "--quarters=yes", "41 -88"}, "takes no value"},
      {{"--radius", "12000", "41 -88", "--units", "km"}, "quarter of the earth"},
      {{"--route", "41 -88; 42 -87", "--width", "5500"}, "width reaches a quarter"},
      {{"--area", "/nonexistent/area.geojson"}, "cannot open", true},
      {{"--route", "10 -88; -10 +92", "--width", "3"}, "opposite", true},
  };
  ExpectRefused(RunCells, "cells", cases);
}

// The rows cover each kind of pattern with options it lacks, options it needs and values out of
// range. A spacing is measured against the cell only after the cell is read, so those rows are
// marked as needing the target, while an option foreign to the pattern is refused without it.
TEST_F(SearchCommandsTest, BadPatternCommandLinesExitTwoWithTheReason) {
  // A cell is 15 NM from north to south, so a spacing of 16 is too large, 8 is too large for a
  // quarter of 7.5, and 0.1 would need 150 legs. The square's ninth leg is five spacings: 5 x 38
  // km is 190 km, about 102.6 NM. A sector radius of 93 km is about 50.2 NM, just past 50. The
  // last track line turns almost straight back at its middle point, far more than 120 degrees.
  const BadLine cases[] = {
      {{}, "no pattern"},
      {{"zigzag", "41 -88"}, "unknown pattern"},
      {{"parallel"}, "no cell"},
      {{"parallel", "ORD 309"}, "needs --spacing"},
      {{"parallel", "ORD 309", "--spacing", "16"}, "larger than the cell", true},
      {{"parallel", "ORD 309B", "--spacing", "8"}, "larger than the cell", true},
      {{"parallel", "ORD 309", "--spacing", "0"}, "greater than 0"},
      {{"parallel", "ORD 309", "--spacing", "0.1"}, "more than 100", true},
      {{"parallel", "ORD 309", "--spacing", "2", "--legs", "diagonal"}, "ew or ns"},
      {{"parallel", "ORD 309", "--spacing", "2", "--start", "n"}, "nw, ne, sw or se"},
      {{"parallel", "ORD 309", "--spacing", "2", "--speed", "0"}, "greater than 0"},
      {{"parallel", "ORD 309", "--spacing", "2", "--radius", "2"}, "not an option"},
      {{"square", "41 -88", "--spacing", "1"}, "needs --legs"},
      {{"square", "41 -88", "--spacing", "1", "--legs", "101"}, "1 to 100"},
      {{"square", "41 -88", "--spacing", "1", "--legs", "-4"}, "1 to 100"},
      {{"square", "41.5 -87.5", "--spacing", "1", "--legs", "x"}, "bad value for --legs: 'x'"},
      {{"square", "JOT", "--spacing", "1", "--legs", "0"}, "1 to 100"},
      {{"square", "41 -88", "--spacing", "1", "--legs", "9", "--first", "400"}, "0 to 360"},
      {{"square", "41.5 -87.3", "--spacing", "1000", "--legs", "30"}, "over 100 NM"},
      {{"square", "41 -88", "--spacing", "38", "--legs", "9", "--units", "km"}, "over 100 NM"},
      {{"sector", "41 -88", "--radius", "51"}, "over 50 NM"},
      {{"sector", "41 -88", "--radius", "93", "--units", "km"}, "over 50 NM"},
      {{"sector", "41 -88", "--radius", "-2"}, "greater than 0"},
      {{"sector", "41 -88", "--radius", "2", "--spacing", "1"}, "not an option"},
      {{"sector", "JOT", "--radius", "2", "--first", "361"}, "0 to 360"},
      {{"creeping", "ORD 309", "--spacing", "2"}, "needs --axis"},
      {{"creeping", "ORD 309", "--axis", "45"}, "needs --spacing"},
      {{"creeping", "ORD 309", "--spacing", "2", "--axis", "400"}, "0 to 360"},
      {{"creeping", "ORD 309", "--spacing", "2", "--axis", "45", "--start", "nw"}, "left or right"},
      {{"creeping", "ORD 309", "--spacing", "2", "--axis", "45", "--whole-minutes"},
       "only with --axis 0 or 180"},
      {{"creeping", "ORD 309", "--spacing", "25", "--axis", "45"}, "larger than the cell", true},
      {{"creeping", "ORD 309", "--spacing", "2", "--axis", "45", "--legs", "ew"}, "not an option"},
      {{"parallel", "ORD 309", "--spacing", "2", "--axis", "45"}, "not an option"},
      {{"parallel", "ORD 309", "--spacing", "2", "--legs", "ns", "--whole-minutes"},
       "not with --legs ns"},
      {{"parallel", "ORD 309", "--spacing", "0.9", "--whole-minutes"}, "at least one minute", true},
      {{"parallel", "ORD 309", "--spacing", "2", "--area", "a.geojson"}, "takes no cell"},
      {{"parallel", "ORD 309", "--spacing", "2", "--route", "JOT; CGT"}, "not an option"},
      {{"square", "41 -88", "--spacing", "1", "--legs", "4", "--area", "a.json"}, "not an option"},
      {{"sector", "41 -88", "--radius", "2", "--whole-minutes"}, "not an option"},
      {{"trackline", "--spacing", "2"}, "needs --route"},
      {{"trackline", "--route", "JOT; CGT"}, "needs --spacing"},
      {{"trackline", "JOT", "--route", "JOT; CGT", "--spacing", "2"}, "takes no target"},
      {{"trackline", "--route", "JOT; CGT", "--spacing", "2", "--traversals", "2"}, "1, 3 or 5"},
      {{"trackline", "--route", "JOT; CGT", "--spacing", "2", "--start", "left"}, "not an option"},
      {{"square", "41 -88", "--spacing", "1", "--legs", "4", "--return"}, "not an option"},
      {{"trackline", "--route", "41.5 -88; 41.6 -87.5; 41.51 -87.98", "--spacing", "1"},
       "more than 120",
       true},
  };
  ExpectRefused(RunPattern, "pattern", cases);
}

// These lines go through locate's own runner, so the exit code, the empty standard output and the
// command's name at the start of the message are checked, but not the wording. February 30 is well
// formed as a date and still refused, as no such day exists.
TEST_F(SearchCommandsTest, BadLocateValuesExitTwoWithAndWithoutData) {
  const TempDir empty;
  const std::vector<std::string> cases[] = {
      {"--stations", "1001", "41.5 -87.5"}, {"--jobs", "0", "41.5 -87.5"},
      {"--radius", "-1", "41.5 -87.5"},     {"--format", "xml", "41.5 -87.5"},
      {"--output", "out", "41.5 -87.5"},    {"--date", "2027-02-30", "41.5 -87.5"},
  };
  for (const std::vector<std::string>& args : cases) {
    // The same refusal is expected over a good database and over an empty folder, which holds only
    // if the values are checked before the data are opened.
    for (const std::string& data : {Database(), empty.Path().string()}) {
      std::vector<std::string> run = args;
      run.insert(run.end(), {"--data", data});
      const RunOutput r = test::RunLocateIn(dir_, run, "/dev/null");
      EXPECT_EQ(r.code, kExitUsage) << args[0] << " " << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("kalderun locate: ", 0), 0u) << r.err;
    }
  }
}

TEST_F(SearchCommandsTest, UnreadableTargetsExitOneAndNoDataExitsThree) {
  // The flag picks the command for the row. 30 -120 reads well as a position but has no chart over
  // it, so it fails as a target and not as a bad command line.
  const struct {
    bool cells;
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {true, {"--radius", "20", "ZZZ 001"}, "no sectional chart ZZZ"},
      {true, {"--route", "41.5 -88; XYZ; 41.3 -86.6", "--width", "3"}, "waypoint 2 \"XYZ\""},
      {false, {"parallel", "ORD 999", "--spacing", "2"}, "has no grid 999"},
      {false, {"parallel", "30 -120", "--spacing", "2"}, "no sectional chart"},
      {false, {"square", "north of here", "--spacing", "1", "--legs", "4"}, "not a position"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", "json"});
    const RunOutput r = c.cells ? Cells(args) : Pattern(args);
    EXPECT_EQ(r.code, kExitTargetFailed) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // In JSON a failure is itself a record: one line on standard output with an "error" field,
    // carrying the same reason as standard error. A program reading the stream then finds one
    // record for the failed target.
    const std::vector<json> lines = test::JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_NE(lines[0]["error"].get<std::string>().find(c.reason), std::string::npos);
  }
  // A map or a page is not begun, and nothing stands in its place on
  // standard output (it may be the file): the reason is on standard error.
  for (const char* format : {"kml", "geojson", "gpx", "fpl", "foreflight", "pdf"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--format", format});
      const RunOutput r = c.cells ? Cells(args) : Pattern(args);
      EXPECT_EQ(r.code, kExitTargetFailed) << format << " " << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << format << " " << c.args[0];
    }
  }
  const TempDir empty;
  // The folder is given in the line itself, so withData is false here and in the pattern run
  // below.
  RunOutput r = Cells({"--data", empty.Path().string(), "--radius", "5", "41 -88"}, false);
  EXPECT_EQ(r.code, kExitNoData);
  r = Pattern({"--data", empty.Path().string(), "sector", "41 -88", "--radius", "2"}, false);
  EXPECT_EQ(r.code, kExitNoData);
  EXPECT_NE(r.err.find("no navigation data"), std::string::npos);
}

TEST_F(SearchCommandsTest, CellsOfACircleInEachFormat) {
  const RunOutput j = Cells({"--radius", "20", "JOT270015", "--format", "json"});
  ASSERT_EQ(j.code, kExitOk) << j.err;
  const std::vector<json> lines = test::JsonLines(j.out);
  // A loose lower bound: a circle 40 NM across over cells 15 NM high and about 11 NM wide must
  // meet more than ten, and the checks in the loop would prove little over an empty answer.
  ASSERT_GT(lines.size(), 10u);
  // The summary is the last record and the cells come before it, so the count it states is one
  // less than the number of lines. The loop below stops short of the last line for the same
  // reason.
  const json& summary = lines.back()["summary"];
  EXPECT_EQ(summary["cells"].get<std::size_t>(), lines.size() - 1);
  EXPECT_EQ(summary["area_kind"], "circle");
  EXPECT_EQ(summary["units"], "NM");
  // Starting from 0 makes the first comparison a check that no distance is negative. The later
  // ones check that the cells come nearest first, with ties allowed.
  double previous = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const json& c = lines[i];
    // The field is there and null when quarters were not asked for, so a reader can count on the
    // key.
    EXPECT_TRUE(c["quarter"].is_null());
    // A label is the three letters of the chart, a space and the grid's number, so its first four
    // characters must be the ident and the space.
    EXPECT_EQ(c["label"].get<std::string>().substr(0, 4),
              c["chart_ident"].get<std::string>() + " ");
    // Cell edges are multiples of a quarter degree, which binary floating point holds exactly, so
    // the difference can be compared with 0.25 without a wider tolerance.
    EXPECT_DOUBLE_EQ(c["cell"]["north"].get<double>() - c["cell"]["south"].get<double>(), 0.25);
    EXPECT_GE(c["distance"].get<double>(), previous);
    previous = c["distance"].get<double>();
    EXPECT_GE(c["coverage"].get<double>(), 0);
    EXPECT_LE(c["coverage"].get<double>(), 1);
  }
  const RunOutput csv = Cells({"--radius", "20", "JOT270015", "--format", "csv"});
  ASSERT_EQ(csv.code, kExitOk);
  EXPECT_EQ(csv.out.rfind("label,quarter,chart,chart_ident,grid,cell_north,", 0), 0u);
  // CSV has a header and no summary, JSON a summary and no header, so both have one line more than
  // there are cells and the two counts must agree.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), static_cast<long>(lines.size()));
  const RunOutput text = Cells({"--radius", "20", "JOT270015", "--quarters"});
  ASSERT_EQ(text.code, kExitOk);
  EXPECT_NE(text.out.find("Cells (quarters) of the circle JOT270015"), std::string::npos);
}

// The summaries' count takes its noun: singular for one, quarters named.
TEST_F(SearchCommandsTest, TheSummariesCountCellsAndQuartersByTheirNoun) {
  // The type needs a name because the loop runs over a braced list whose elements spell it out.
  struct Case {
    bool cells;
    std::vector<std::string> args;
    std::string said;
  };
  // 41.625 -87.875 is the middle of ORD 309, so a circle of 1 NM stays in that cell: 15 by 15 x
  // cos 41.625 is 168.2 square NM. The same point is the corner where the four quarters meet, so 4
  // NM reaches all four. 41.69 -87.94 lies well inside the north-west quarter, whose area is a
  // quarter of the cell's, about 42.0.
  for (const Case& k : {
           Case{true, {"--radius", "1", "41.625 -87.875"}, "\n  1 cell, 168.2 square NM"},
           Case{true, {"--radius", "1", "41.69 -87.94", "--quarters"}, "\n  1 quarter, 42.0"},
           Case{true, {"--radius", "4", "41.625 -87.875", "--quarters"}, "\n  4 quarters, "},
           Case{false, {"parallel", "ORD 309A; ORD 309B", "--spacing", "2"}, " (2 quarters), "},
           Case{false, {"parallel", "ORD 309; ORD 310", "--spacing", "2"}, " (2 cells), "},
           Case{false,
                {"parallel", "ORD 309; ORD 310A", "--spacing", "2"},
                " (1 cell and 1 quarter), "},
       }) {
    const RunOutput r = k.cells ? Cells(k.args) : Pattern(k.args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // The line break and spaces at the start of the phrase keep "1 cell" from matching the end of
    // a larger number, and the comma after the noun rules out a plural.
    EXPECT_NE(r.out.find(k.said), std::string::npos) << r.out;
  }
}

// The map formats' area carries the summary's fields as the JSON summary
// record gives them, for each kind of area.
TEST_F(SearchCommandsTest, TheCellsMapAreaCarriesTheSummarysFields) {
  // A circle with quarters in NM and a corridor without them in kilometres, so that the kind, the
  // units and the quarters flag differ between the two runs.
  const std::vector<std::vector<std::string>> areas = {
      {"--radius", "20", "JOT270015", "--quarters"},
      {"--route", "41.5 -88; 41.3 -86.6", "--width", "1.5", "--units", "km"}};
  for (const std::vector<std::string>& area : areas) {
    SCOPED_TRACE(area[0]);
    std::vector<std::string> args = area;
    args.insert(args.end(), {"--format", "json"});
    const RunOutput j = Cells(args);
    ASSERT_EQ(j.code, kExitOk) << j.err;
    // The summary is taken by value: the vector JsonLines returns is gone at the end of this
    // statement, and a reference into it would dangle.
    const json summary = test::JsonLines(j.out).back()["summary"];
    // The format's value was added last, so replacing the last word repeats the same request in
    // the other format with nothing else changed.
    args.back() = "geojson";
    const RunOutput g = Cells(args);
    ASSERT_EQ(g.code, kExitOk) << g.err;
    // In the cells map the area itself is the first feature and carries the summary's fields as
    // its properties.
    const json properties = json::parse(g.out)["features"][0]["properties"];
    for (const char* key :
         {"input", "area_kind", "cells", "area", "area_within", "off_chart", "units", "model"}) {
      EXPECT_EQ(properties[key], summary[key]) << key;
    }
    // Only the circle's line asks for quarters, so its option name tells which answer to expect.
    EXPECT_EQ(summary["quarters"], area[0] == "--radius");
  }
}

// --width is the half-width, and the answer and the help say so.
TEST_F(SearchCommandsTest, TheCorridorsWidthIsSaidWhole) {
  const RunOutput r = Cells({"--route", "41.5 -88; 41.3 -86.6", "--width", "1.5"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out.rfind("Cells of the corridor 3 NM wide, 1.5 each side, along 41.5 -88; 41.3 "
                        "-86.6 (sphere, NM)\n",
                        0),
            0u)
      << r.out;
  // The phrase looked for includes the help's line break and indent, so wrapping that paragraph
  // anew means changing this test too.
  const RunOutput help = Cells({"--help"});
  EXPECT_NE(help.out.find("W its half-width: 2W wide,\n                      W each side"),
            std::string::npos)
      << help.out;
}

TEST_F(SearchCommandsTest, CorridorAlongARouteThroughAStation) {
  const RunOutput r =
      Cells({"--route", "41.5 -88; JOT; 41.3 -86.6", "--width", "3", "--format", "json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_GT(lines.size(), 5u);
  // The cells of the waypoints are there; the distances grow along the route.
  std::set<std::string> labels;
  // A set is enough because the checks ask only whether a label is present. The loop leaves out
  // the last record, which is the summary and has no label.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) labels.insert(lines[i]["label"]);
  EXPECT_EQ(labels.count("ORD 341"), 1u);  // 41.5 -88 is its north-west corner
  EXPECT_EQ(labels.count("ORD 307"), 1u);  // JOT
  EXPECT_EQ(labels.count("ORD 346"), 1u);  // 41.3 -86.6
  // Each cell is compared with the one before it, so the loop starts at the second. Equal
  // distances are allowed.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_GE(lines[i]["distance"].get<double>(), lines[i - 1]["distance"].get<double>());
  }
  EXPECT_EQ(lines.back()["summary"]["area_kind"], "corridor");
}

TEST_F(SearchCommandsTest, AreaFilesGeoJsonAndKmlGiveTheSameCells) {
  // The marker is a Point and adds nothing to the area: only polygons count, and a Point beside
  // them is no error. The polygon's second ring is a hole.
  dir_.Write("area.geojson", R"({"type":"FeatureCollection","features":[
    {"type":"Feature","properties":{"name":"marker"},"geometry":{"type":"Point","coordinates":[-88,41.5]}},
    {"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[
      [[-88.2,41.3],[-87.6,41.3],[-87.6,41.8],[-88.2,41.8],[-88.2,41.3]],
      [[-88.0,41.45],[-87.8,41.45],[-87.8,41.6],[-88.0,41.6],[-88.0,41.45]]]}}]})");
  // The same outline and hole as the GeoJSON above. The outer ring gives an altitude with each
  // position and the inner one none, and both must be read, as must the escaped ampersand in the
  // name.
  dir_.Write("area.kml", R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Placemark><name>A &amp; B</name>
<Polygon><outerBoundaryIs><LinearRing><coordinates>
 -88.2,41.3,0 -87.6,41.3,0 -87.6,41.8,0 -88.2,41.8,0 -88.2,41.3,0
</coordinates></LinearRing></outerBoundaryIs>
<innerBoundaryIs><LinearRing><coordinates>-88.0,41.45 -87.8,41.45 -87.8,41.6 -88.0,41.6 -88.0,41.45</coordinates></LinearRing></innerBoundaryIs>
</Polygon></Placemark></Document></kml>)");
  const RunOutput g = Cells({"--area", dir_ / "area.geojson", "--format", "csv"});
  const RunOutput k = Cells({"--area", dir_ / "area.kml", "--format", "csv"});
  ASSERT_EQ(g.code, kExitOk) << g.err;
  ASSERT_EQ(k.code, kExitOk) << k.err;
  // Byte for byte the same, which also means the CSV says nothing about which file the area came
  // from.
  EXPECT_EQ(g.out, k.out);
  // 41.3 to 41.8 N by 88.2 to 87.6 W touches 3 rows of 3 cells; the hole
  // takes 0.1 by 0.2 degree of ORD 309 (41.5-41.75 N, 88-87.75 W).
  EXPECT_EQ(std::count(g.out.begin(), g.out.end(), '\n'), 1 + 9);
  // The hole takes 0.1 by 0.2 degree, 0.02 of the cell's 0.25 by 0.25, which is 0.0625. That is
  // 0.32 of it and leaves 0.68 covered. The two empty fields are the quarter, which was not asked
  // for, and one that this kind of area has no value for.
  EXPECT_NE(g.out.find("ORD 309,,CHICAGO,ORD,309,41.75,41.5,-88,-87.75,41.625,-87.875,,0.68,"),
            std::string::npos)
      << g.out;

  // These files can be opened but hold no usable area, so they exit 1 as unreadable targets. A
  // file that cannot be opened at all exits 2.
  const std::pair<const char*, const char*> bad[] = {
      {"{\"type\":\"Polygon\",\"coordinates\":[[[-88,41],[-87,41]]]}", "fewer than three"},
      {"{\"type\":\"Point\",\"coordinates\":[-88,41]}", "no Polygon"},
      {"{\"type\":\"Polygon\",\"coordinates\":[[[-88,\"41\"],[-87,41],[-87,42]]]}", "position"},
      {"not json at all", "neither GeoJSON nor KML"},
      {"<kml><Polygon><outerBoundaryIs><LinearRing><coordinates>-88,41 x,y</coordinates>"
       "</LinearRing></outerBoundaryIs></Polygon></kml>",
       "not longitude,latitude"},
      {"<kml><Polygon>", "not well-formed"},
  };
  for (const auto& [bytes, reason] : bad) {
    // The KML cases are written under a .geojson name too and still get KML's own messages: the
    // kind is told from the content and not from the file's name.
    dir_.Write("bad.geojson", bytes);
    const RunOutput r = Cells({"--area", dir_ / "bad.geojson"});
    EXPECT_EQ(r.code, kExitTargetFailed) << bytes;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
  // A folder or a FIFO is no area file, and is refused without waiting.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir_ / "fifo", dir_.Path().string()}) {
    const RunOutput r = Cells({"--area", path});
    EXPECT_EQ(r.code, kExitUsage) << path;
  }
}

// Area files nested deeper than any polygon needs are refused with the
// reason, before they are walked (a 65 000-deep position overflowed the
// stack in wording its error, 24 000 KML folders in the walk); the nesting
// an ordinary file has, and brackets inside texts, are read as before.
TEST_F(SearchCommandsTest, AreaFilesNestedTooDeepAreRefused) {
  // Reserves the whole length first, as the longest of these strings is a million characters.
  const auto repeat = [](const std::string& text, std::size_t n) {
    std::string out;
    out.reserve(text.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
  };
  // A closed triangle within ORD 309: its last position repeats the first. kmlRing below holds the
  // same four positions, which is what lets the answers be compared later.
  const std::string ring = "[[-88,41.5],[-87.8,41.5],[-87.8,41.7],[-88,41.5]]";
  const std::string kmlRing =
      "<Polygon><outerBoundaryIs><LinearRing><coordinates>-88,41.5 -87.8,41.5 -87.8,41.7 "
      "-88,41.5</coordinates></LinearRing></outerBoundaryIs></Polygon>";
  // The second case has a million brackets and no position inside, so the limit has to act on the
  // nesting alone, before anything looks for coordinates.
  const std::pair<std::string, const char*> deep[] = {
      {"{\"type\":\"Polygon\",\"coordinates\":[[" + repeat("[", 65000) + "-88,41" +
           repeat("]", 65000) + "]]}",
       "the GeoJSON is nested deeper than 32 levels"},
      {"{\"type\":\"Polygon\",\"coordinates\":" + repeat("[", 1000000) + repeat("]", 1000000) + "}",
       "the GeoJSON is nested deeper than 32 levels"},
      {"<kml>" + repeat("<Folder>", 24000) + kmlRing + repeat("</Folder>", 24000) + "</kml>",
       "the KML is nested deeper than 32 levels"},
  };
  for (const auto& [bytes, reason] : deep) {
    dir_.Write("deep.area", bytes);
    const RunOutput r = Cells({"--area", dir_ / "deep.area"});
    EXPECT_EQ(r.code, kExitTargetFailed) << reason;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err.substr(0, 300);
    // The message must stay short and not quote the nested input, which is up to two million bytes
    // long here.
    EXPECT_LT(r.err.size(), 1000u);
  }
  // The same ring flat; as a MultiPolygon in a GeometryCollection in a
  // Feature of a FeatureCollection, brackets in a property's text; in KML
  // twenty folders deep: the same cells each time.
  const std::string flat = "{\"type\":\"Polygon\",\"coordinates\":[" + ring + "]}";
  // The note's text holds 200 opening brackets and braces, far past the limit if those within
  // strings were counted. The real nesting, from the collection down to a position, is ten levels.
  const std::string nested =
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"note":")" +
      repeat("[{", 100) +
      R"("},"geometry":{"type":"GeometryCollection","geometries":[{"type":"MultiPolygon",)"
      R"("coordinates":[[)" +
      ring + "]]}]}}]}";
  // With the kml element, the polygon, its boundary, its ring and the coordinates, twenty folders
  // make 25 levels, still under the limit of 32.
  const std::string folders =
      "<kml>" + repeat("<Folder>", 20) + kmlRing + repeat("</Folder>", 20) + "</kml>";
  // Keeps the flat ring's answer, which comes first in the list, as the one the other two forms
  // must equal.
  std::string first;
  for (const std::string& bytes : {flat, nested, folders}) {
    dir_.Write("ok.area", bytes);
    const RunOutput r = Cells({"--area", dir_ / "ok.area", "--format", "csv"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.out.find("\nORD 309,"), std::string::npos) << r.out;
    if (first.empty()) first = r.out;
    EXPECT_EQ(r.out, first);
  }
}

// Coverage to the nearest hundredth in every format: a share of 0.7997
// reads 0.80, a sliver over a cell's edge reads <0.01 (JSON: its two
// figures), and a cell the area only meets along an edge is not listed.
TEST_F(SearchCommandsTest, CoverageIsRoundedAndASliverIsNotNone) {
  // ORD 309 (41.5-41.75 N, 88-87.75 W) to 0.7997 of its width, and a
  // ten-thousandth of a degree over its north edge into ORD 277; its west
  // and south edges are shared with ORD 308 and ORD 341.
  dir_.Write("area.geojson", R"({"type":"Polygon","coordinates":[
    [[-88,41.5],[-87.800075,41.5],[-87.800075,41.7501],[-88,41.7501],[-88,41.5]]]})");
  // The outline's width in ORD 309 is 0.199925 of 0.25 degree, which is 0.7997. It reaches
  // 41.7501, so the strip over the north edge is 0.0001 degree high.
  const std::vector<std::string> area = {"--area", dir_ / "area.geojson"};
  // A failed run is recorded with EXPECT because googletest's ASSERT macros return without a value
  // and cannot be used in a function that returns one.
  const auto with = [&](const char* format) {
    std::vector<std::string> args = area;
    args.insert(args.end(), {"--format", format});
    const RunOutput r = Cells(args);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    return r.out;
  };
  const std::string text = with("text");
  EXPECT_NE(text.find("  ORD 277   CHICAGO           41.8750 -87.8750          -    <0.01   "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  ORD 309   CHICAGO           41.6250 -87.8750          -    0.80    "),
            std::string::npos)
      << text;
  // Two and not more: the cells to the west and south share an edge with the area but none of its
  // surface.
  EXPECT_NE(text.find("  2 cells,"), std::string::npos) << text;
  const std::string csv = with("csv");
  // The coverage column can thus hold "<0.01", which is not a number. A program that needs a
  // figure for such slivers finds it in the JSON.
  EXPECT_NE(csv.find("\nORD 277,,CHICAGO,ORD,277,42,41.75,-88,-87.75,41.875,-87.875,,<0.01,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nORD 309,,CHICAGO,ORD,309,41.75,41.5,-88,-87.75,41.625,-87.875,,0.80,"),
            std::string::npos)
      << csv;
  const std::vector<json> cells = test::JsonLines(with("json"));
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0]["label"], "ORD 277");
  // A ten-thousandth of a degree of the cell's quarter, over 0.7997 of its width.
  EXPECT_DOUBLE_EQ(cells[0]["coverage"].get<double>(), 0.00032);
  EXPECT_EQ(cells[1]["label"], "ORD 309");
  // JSON rounds a share of ordinary size to hundredths as the other formats do: 0.7997 is given as
  // 0.8, and the two figures are kept for slivers.
  EXPECT_DOUBLE_EQ(cells[1]["coverage"].get<double>(), 0.8);
  EXPECT_EQ(cells[2]["summary"]["cells"], 2);
}

// An area file that cannot be read is a bad command line, told by name:
// one that is not there, a folder, one larger than an area file may be.
TEST_F(SearchCommandsTest, UnreadableAreaFilesSayWhy) {
  const std::string big = dir_ / "big.geojson";  // sparse: no room taken on disk
  dir_.Write("big.geojson", "");
  // One byte more than 64 MB, 67108865 in all, so the test sits right at the limit. Truncating
  // upwards sets the size without writing the bytes.
  ASSERT_EQ(::truncate(big.c_str(), (off_t{64} << 20) + 1), 0);
  const std::string missing = dir_ / "missing.kml";
  const std::string folder = dir_.Path().string();
  // The first reason ends in the system's own text for a missing file. The other two are found
  // without reading any content.
  const std::pair<std::string, std::string> cases[] = {
      {missing, "cannot open " + missing + ": No such file or directory"},
      {folder, "cannot read " + folder + ": not a regular file"},
      {big, "cannot read " + big + ": larger than 64 MB"},
  };
  // The help says the same.
  const std::string help = Cells({"--help"}).out;
  // The line break within the phrase is part of the match, so wrapping the help differently
  // changes this test.
  EXPECT_NE(help.find("2 bad\ncommand line or parameters, or an area file that cannot be opened"),
            std::string::npos)
      << help;
  for (const auto& [path, reason] : cases) {
    const RunOutput r = Cells({"--area", path});
    EXPECT_EQ(r.code, kExitUsage) << path;
    // The whole first line is checked up to its line break: command, reason, then the option and
    // path at fault. The usage may follow it.
    EXPECT_EQ(r.err.rfind("kalderun cells: " + reason + " (area \"" + path + "\")\n", 0), 0u)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(SearchCommandsTest, PatternsNameTheirWaypointsAndTimeTheTrack) {
  const RunOutput r =
      Pattern({"parallel", "ORD 309", "--spacing", "2", "--speed", "90", "--format", "json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const json p = json::parse(r.out);
  EXPECT_EQ(p["pattern"], "parallel");
  EXPECT_EQ(p["label"], "ORD 309");
  // The spacing asked for is a maximum that is fitted to the cell: 15 NM / 2 is 7.5, so eight legs
  // are flown, 15 / 8 = 1.875 NM apart.
  EXPECT_EQ(p["spacing_used"].get<double>(), 1.875);
  // Eight legs with two ends each give 16 points. The fifteen legs counted below are those eight
  // and the seven short ones that join them.
  ASSERT_EQ(p["waypoints"].size(), 16u);
  EXPECT_EQ(p["waypoints"][0]["name"], "P01");
  EXPECT_EQ(p["waypoints"][15]["name"], "P16");
  // The first leg lies half a spacing inside the north edge, 0.9375 NM or that many sixtieths of a
  // degree, so that the track sweeps up to the edge and not beyond it.
  EXPECT_NEAR(p["waypoints"][0]["lat"].get<double>(), 41.75 - 0.9375 / 60, 1e-12);
  ASSERT_EQ(p["legs"].size(), 15u);
  EXPECT_EQ(p["legs"][0]["from"], "P01");
  EXPECT_EQ(p["legs"][0]["to"], "P02");
  EXPECT_NEAR(p["time_minutes"].get<double>(), p["track_distance"].get<double>() / 90 * 60, 0.06);

  // In kilometres the spacing and legs are kilometres; the speed stays knots.
  const RunOutput km = Pattern({"square", "41.5 -87.3", "--spacing", "2", "--legs", "4", "--units",
                                "km", "--speed", "60", "--format", "json"});
  ASSERT_EQ(km.code, kExitOk) << km.err;
  const json s = json::parse(km.out);
  EXPECT_EQ(s["units"], "KM");
  // A square's legs grow by one spacing after each pair: 2, 2, 4 and 4 km, which makes the third 4
  // and the track 12.
  EXPECT_EQ(s["legs"][2]["distance"].get<double>(), 4.0);
  EXPECT_EQ(s["track_distance"].get<double>(), 12.0);
  // 12 km on the classic sphere is 12 * 60 / 111.125 NM, at 60 kt that many minutes.
  EXPECT_NEAR(s["time_minutes"].get<double>(), 12 * 60 / 111.125, 0.06);

  const RunOutput csv = Pattern({"sector", "JOT270015", "--radius", "2", "--format", "csv"});
  ASSERT_EQ(csv.code, kExitOk) << csv.err;
  EXPECT_EQ(csv.out.rfind(
                "seq,name,description,lat,lon,lat_dm,lon_dm,course_true,course_magnetic,distance,"
                "time_minutes,time\n",
                0),
            0u);
  // The header and ten points. The text form below is checked for P10, the last of them.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 11);
  const RunOutput text = Pattern({"sector", "JOT270015", "--radius", "2"});
  ASSERT_EQ(text.code, kExitOk);
  EXPECT_NE(text.out.find("P10"), std::string::npos);
}

// The patterns over an area, over cells listed and along a route, through
// the command: what the answer names, and where the legs lie.
TEST_F(SearchCommandsTest, PatternsOverAreasAndAlongRoutes) {
  // Two cells side by side: 15 NM north to south, legs across both.
  const RunOutput cells =
      Pattern({"parallel", "ORD 309; ORD 310", "--spacing", "2.5", "--format", "json"});
  ASSERT_EQ(cells.code, kExitOk) << cells.err;
  const json c = json::parse(cells.out);
  EXPECT_EQ(c["cells"], json::array({"ORD 309", "ORD 310"}));
  // 15 NM at 2.5 apart is six legs with two ends each. The two cells side by side are swept as one
  // area, not one after the other.
  ASSERT_EQ(c["waypoints"].size(), 12u);
  // The leg starts 1.25 NM, half a spacing, inside the west edge. A degree of longitude shrinks
  // with the cosine of the latitude, taken here at the leg's own latitude of 41.75 - 1.25 / 60.
  // The next check is the same for the east end, measured from the second cell's edge at -87.5.
  EXPECT_NEAR(c["waypoints"][0]["lon"].get<double>(),
              -88 + 1.25 / (60 * std::cos((41.75 - 1.25 / 60) * std::numbers::pi / 180)), 1e-12);
  EXPECT_NEAR(c["waypoints"][1]["lon"].get<double>(),
              -87.5 - 1.25 / (60 * std::cos((41.75 - 1.25 / 60) * std::numbers::pi / 180)), 1e-12);
  EXPECT_EQ(c["whole_minutes"], false);
  // Null and not absent or zero when whole minutes were not asked for.
  EXPECT_TRUE(c["spacing_minutes"].is_null());

  // The same two cells as an area file: the same legs.
  dir_.Write("two.geojson",
             R"({"type":"Polygon","coordinates":[[[-88,41.5],[-87.5,41.5],[-87.5,41.75],)"
             R"([-88,41.75],[-88,41.5]]]})");
  const RunOutput area =
      Pattern({"parallel", "--area", dir_ / "two.geojson", "--spacing", "2.5", "--format", "json"});
  ASSERT_EQ(area.code, kExitOk) << area.err;
  const json a = json::parse(area.out);
  EXPECT_EQ(a["input"], dir_ / "two.geojson");
  // Equal counts are required before the loop uses one index for both lists.
  ASSERT_EQ(a["waypoints"].size(), c["waypoints"].size());
  for (std::size_t i = 0; i < a["waypoints"].size(); ++i) {
    EXPECT_NEAR(a["waypoints"][i]["lat"].get<double>(), c["waypoints"][i]["lat"].get<double>(),
                1e-12);
    EXPECT_NEAR(a["waypoints"][i]["lon"].get<double>(), c["waypoints"][i]["lon"].get<double>(),
                1e-12);
  }
  const RunOutput missing =
      Pattern({"creeping", "--area", dir_ / "none.geojson", "--spacing", "2", "--axis", "0"});
  // Exit 2 as in the cells command: an area file that cannot be opened counts as a bad command
  // line here too.
  EXPECT_EQ(missing.code, kExitUsage);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
  // A position written with a semicolon is one target, not a list.
  const RunOutput pasted =
      Pattern({"parallel", "41.6;-87.9", "--spacing", "2.5", "--format", "json"});
  ASSERT_EQ(pasted.code, kExitOk) << pasted.err;
  // 41.6 -87.9 lies in ORD 309. Splitting at the semicolon would have left two numbers that are no
  // cells.
  EXPECT_EQ(json::parse(pasted.out)["label"], "ORD 309");
  const RunOutput badCell = Pattern({"parallel", "ORD 309; XYZ 1", "--spacing", "2"});
  // One bad entry fails the whole list, and the message quotes that entry so the user can find it.
  EXPECT_EQ(badCell.code, kExitTargetFailed);
  EXPECT_NE(badCell.err.find("\"XYZ 1\""), std::string::npos) << badCell.err;
  // Cells that share no edge (a gap, or a corner alone) are separate
  // searches: refused, the parts named, rather than swept across the gap.
  dir_.Write("apart.geojson",
             R"({"type":"MultiPolygon","coordinates":[[[[-88,41.5],[-87.75,41.5],[-87.75,41.75],)"
             R"([-88,41.75],[-88,41.5]]],[[[-86,41.5],[-84.75,41.5],[-84.75,41.75],[-86,41.75],)"
             R"([-86,41.5]]]]})");
  // The first row names the pair's type, from which the braces of the others take theirs. In the
  // area file the eastern strip is 1.25 degrees long, five cells, and the message shortens it to
  // four labels and a count. That text contains a parenthesis followed by a quote, which would end
  // a plain raw string, so it uses the delimiter x.
  for (const auto& [args, parts] : {
           std::pair<std::vector<std::string>, std::string>{
               {"parallel", "ORD 309; ORD 310; ORD 333", "--spacing", "2"},
               R"(2 parts that share no edge ("ORD 309; ORD 310" and "ORD 333"))"},
           {{"creeping", "ORD 309A; ORD 309D", "--spacing", "2", "--axis", "0"},
            R"(2 parts that share no edge ("ORD 309A" and "ORD 309D"))"},
           {{"parallel", "--area", dir_ / "apart.geojson", "--spacing", "5"},
            R"x(2 parts that share no edge ("DET 289; ORD 317; ORD 318; ORD 319; ... (5 cells)")x"
            R"x( and "ORD 309"))x"},
       }) {
    const RunOutput apart = Pattern(args);
    EXPECT_EQ(apart.code, kExitTargetFailed) << args[1];
    EXPECT_NE(apart.err.find(parts), std::string::npos) << apart.err;
  }

  // Whole minutes: the spacing in minutes said, the legs on whole minutes.
  const RunOutput minutes =
      Pattern({"creeping", "ORD 309", "--spacing", "3", "--axis", "0", "--whole-minutes"});
  ASSERT_EQ(minutes.code, kExitOk) << minutes.err;
  EXPECT_NE(minutes.out.find("used 3 whole minutes of latitude, 3.000 NM"), std::string::npos)
      << minutes.out;
  // Half of the 3 minutes above the cell's south edge at 41°30' would be 41°31.5', so finding a
  // leg on 41°31.000' shows that the legs were moved onto whole minutes.
  EXPECT_NE(minutes.out.find("41°31.000'N"), std::string::npos) << minutes.out;

  // Track line along a route through a station, three traversals, back to
  // its start: 3 passes of 3 points and the route back.
  const RunOutput track = Pattern({"trackline", "--route", "JOT; 41.6 -87.8; CGT", "--spacing", "2",
                                   "--traversals", "3", "--return", "--format", "json"});
  ASSERT_EQ(track.code, kExitOk) << track.err;
  const json t = json::parse(track.out);
  EXPECT_EQ(t["pattern"], "trackline");
  EXPECT_EQ(t["traversals"], 3);
  EXPECT_EQ(t["return"], true);
  ASSERT_EQ(t["route"].size(), 3u);
  EXPECT_EQ(t["route"][0]["input"], "JOT");
  ASSERT_EQ(t["waypoints"].size(), 12u);
  // The first pass runs along the route itself, and the return ends where it began. The
  // coordinates are compared exactly because they are the same point written twice.
  EXPECT_EQ(t["waypoints"][0]["lat"], t["route"][0]["lat"]);
  EXPECT_EQ(t["waypoints"][11]["lat"], t["route"][0]["lat"]);
  EXPECT_EQ(t["waypoints"][11]["lon"], t["route"][0]["lon"]);
  const RunOutput noStation =
      Pattern({"trackline", "--route", "JOT; XYZ", "--spacing", "2", "--format", "json"});
  EXPECT_EQ(noStation.code, kExitTargetFailed);
  EXPECT_NE(noStation.err.find("waypoint 2 \"XYZ\""), std::string::npos) << noStation.err;
}

// The map formats' route carries the plan's date, declination and sun
// times as the JSON record gives them, a sun that does not rise as null.
TEST_F(SearchCommandsTest, ThePatternsMapRouteCarriesItsDayAsTheJsonRecord) {
  // The second place is far enough north that on the December date the sun stays below the horizon
  // all day, which gives the case without a sunrise.
  const std::vector<std::vector<std::string>> patterns = {
      {"square", "41.5 -87.5", "--spacing", "1", "--legs", "4", "--date", "2026-06-01"},
      {"sector", "71.3 -156.8", "--radius", "2", "--date", "2026-12-21"}};
  for (const std::vector<std::string>& pattern : patterns) {
    SCOPED_TRACE(pattern[0]);
    std::vector<std::string> args = pattern;
    args.insert(args.end(), {"--format", "json"});
    const RunOutput j = Pattern(args);
    ASSERT_EQ(j.code, kExitOk) << j.err;
    const json record = json::parse(j.out);
    args.back() = "geojson";
    const RunOutput g = Pattern(args);
    ASSERT_EQ(g.code, kExitOk) << g.err;
    // In a pattern's map the route is the last feature, whereas the cells map has its area first.
    const json route = json::parse(g.out)["features"].back()["properties"];
    for (const char* key :
         {"date", "magnetic_model", "declination", "sunrise", "sunset", "civil_twilight_end"}) {
      // The key has to be there even when its value is null. The check also comes first because
      // reading a missing key of a const json object with [] is undefined.
      ASSERT_TRUE(route.contains(key)) << key;
      EXPECT_EQ(route[key], record[key]) << key;
    }
    EXPECT_EQ(record["sunrise"].is_null(), pattern[0] == "sector");
  }
}

// A pattern reads the texts of the airports it prints and no others: over
// a database whose one far airport cannot be read (a row without a name),
// a sheet over Chicago and the line formats at the far airport are
// written; only a sheet that names the far airport reports its row.
TEST_F(SearchCommandsTest, APatternReadsOnlyTheAirportTextsItPrints) {
  // CREATE TABLE ... AS SELECT copies the rows but not the constraints, so the new airports table
  // accepts a NULL name whatever the original demanded.
  test::ExecuteSql(Database(),
                   "CREATE TABLE copied AS SELECT * FROM airports; DROP TABLE airports; "
                   "ALTER TABLE copied RENAME TO airports; "
                   "INSERT INTO airports (id, ident, name, lat, lon) "
                   "VALUES (1000, 'KFAR', NULL, 30, -97)");
  const RunOutput chicago = Pattern({"parallel", "ORD 309", "--spacing", "2", "--format", "svg"});
  EXPECT_EQ(chicago.code, kExitOk) << chicago.err;
  EXPECT_NE(chicago.out.find("<svg"), std::string::npos);
  // The datum is 0.01 degree from the unreadable airport. These formats print no airports, so the
  // bad row must not matter even this close to it.
  for (const char* format : {"text", "json", "csv", "geojson", "gpx"}) {
    const RunOutput far =
        Pattern({"square", "30.01 -97", "--spacing", "1", "--legs", "4", "--format", format});
    EXPECT_EQ(far.code, kExitOk) << format << ": " << far.err;
  }
  const RunOutput sheet =
      Pattern({"square", "30.01 -97", "--spacing", "1", "--legs", "4", "--format", "svg"});
  // A row that cannot be used is reported as a fault of the data, exit 3, and the message gives
  // the table and the row's id.
  EXPECT_EQ(sheet.code, kExitNoData) << sheet.err;
  EXPECT_NE(sheet.err.find("airports row 1000: no ident or name"), std::string::npos) << sheet.err;
}

// Magnetic courses: each leg's true course less the model's declination
// where the leg starts, on the date asked, north as 360 at the wrap; the
// declination at the datum; a date past the model's span warned of.
TEST_F(SearchCommandsTest, PatternLegsAreMagneticByTheModelOnTheDate) {
  // Each date is written twice, in the arguments and as a CalendarDate, so that the test works out
  // the year for the model by itself and does not take it from the answer.
  const struct {
    std::vector<std::string> args;
    CalendarDate date;
    bool warned;
  } cases[] = {
      // Idaho, 13 degrees east: a first course of 005 true is 352 magnetic.
      {{"square", "44.5 -115", "--spacing", "2", "--legs", "6", "--first", "005", "--date",
        "2027-01-03"},
       {2027, 1, 3},
       false},
      {{"parallel", "ORD 309", "--spacing", "3", "--date", "2029-12-31"}, {2029, 12, 31}, false},
      {{"sector", "41.5 -87.3", "--radius", "2", "--date", "2031-06-01"}, {2031, 6, 1}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", "json"});
    const RunOutput r = Pattern(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // Compares two truths: the warning must be there for the late date and must be missing for the
    // others. The run succeeds either way.
    EXPECT_EQ(r.err.find("warning: 2031-06-01 is past WMM-2025's span") != std::string::npos,
              c.warned)
        << r.err;
    const json p = json::parse(r.out);
    const double year = DecimalYear(c.date);
    EXPECT_EQ(p["date"], IsoDate(c.date));
    EXPECT_EQ(p["magnetic_model"], "WMM-2025");
    const json& at = p.contains("datum") ? p["datum"] : p["waypoints"][0];
    // The square and the sector are built round a datum and state the declination there. The
    // parallel sweep has none, so for it only the legs are checked.
    if (p.contains("datum")) {
      EXPECT_NEAR(p["declination"].get<double>(),
                  Declination(at["lat"].get<double>(), at["lon"].get<double>(), year), 0.005);
    }
    // Legs refer to points by name, so the points are indexed by it. at() throws for a name that
    // is not a waypoint, which fails the test.
    std::map<std::string, json> points;
    for (const json& w : p["waypoints"]) points[w["name"]] = w;
    for (const json& leg : p["legs"]) {
      const json& from = points.at(leg["from"]);
      const double declination =
          Declination(from["lat"].get<double>(), from["lon"].get<double>(), year);
      const double magnetic = leg["course_magnetic"].get<double>();
      // North is written as 360 and never as 0, so the range is open at 0 and closed at 360.
      EXPECT_GT(magnetic, 0);
      EXPECT_LE(magnetic, 360);
      // The remainder brings the difference to between -180 and 180 and drops whole turns. A true
      // course of 5 less a declination of about 12.4 is -7.4, while the answer says 352.6: the two
      // differ by 360, and the remainder is 0.
      EXPECT_NEAR(std::remainder(magnetic - (leg["course_true"].get<double>() - declination), 360),
                  0,
                  0.1001)  // both rounded to a tenth
          << leg;
    }
  }
  EXPECT_EQ(json::parse(Pattern({"square", "44.5 -115", "--spacing", "2", "--legs", "6", "--first",
                                 "005", "--date", "2027-01-03", "--format", "json"})
                            .out)["legs"][0]["course_magnetic"]
                .get<double>(),
            352.6);
  // 2027 is not a leap year, so this date is well formed but does not exist, and the refusal names
  // the form expected.
  const RunOutput bad = Pattern({"sector", "JOT", "--radius", "2", "--date", "2027-02-29"});
  EXPECT_EQ(bad.code, kExitUsage);
  EXPECT_NE(bad.err.find("YYYY-MM-DD"), std::string::npos) << bad.err;
}

// The transit from a base and back, the times of the flight from
// --depart, the sun at the datum, and the warnings a crew must see.
TEST_F(SearchCommandsTest, PatternFromABaseTimedAndInDaylight) {
  // The common words go in front of those given, so the pattern and its datum come first. The
  // arguments are taken by value and each call builds its own line.
  const auto run = [&](std::vector<std::string> args) {
    const std::vector<std::string> common = {"square", "41.6 -87.9", "--spacing", "2",
                                             "--legs", "8",          "--speed",   "120",
                                             "--date", "2027-01-03", "--format",  "json"};
    args.insert(args.begin(), common.begin(), common.end());
    return Pattern(args);
  };
  // JOT is the station too; as a base the airport KJOT comes first.
  const RunOutput r = run({"--from", "JOT", "--depart", "13:30", "--endurance", "3:00"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // A flight in daylight and within its endurance says nothing on standard error. The empty
  // warnings array is checked further down.
  EXPECT_EQ(r.err, "");
  const json p = json::parse(r.out);
  EXPECT_EQ(p["base"]["name"], "KJOT");
  EXPECT_EQ(p["base"]["lat"].get<double>(), 41.5178);
  ASSERT_EQ(p["transit"].size(), 2u);
  const json& out = p["transit"][0];
  const json& back = p["transit"][1];
  EXPECT_EQ(out["from"], "KJOT");
  EXPECT_EQ(out["to"], "P01");
  EXPECT_EQ(back["from"], p["waypoints"].back()["name"]);
  EXPECT_EQ(back["to"], "KJOT");
  // On the sphere: the base to the datum, 60 NM a degree.
  const double dLat = 41.6 - 41.5178, dLon = (-87.9 + 88.1756) * std::cos(41.56 * M_PI / 180);
  // Over so short a way flat geometry is near enough: 0.0822 degree north and about 0.206 east,
  // scaled by the cosine, make about 13.3 NM. At 120 knots that is some 6.7 minutes.
  EXPECT_NEAR(out["distance"].get<double>(), 60 * std::hypot(dLat, dLon), 0.05);
  EXPECT_NEAR(out["time_minutes"].get<double>(), out["distance"].get<double>() / 120 * 60, 0.06);
  EXPECT_NEAR(
      std::remainder(out["course_true"].get<double>() - out["course_magnetic"].get<double>() -
                         Declination(41.5178, -88.1756, DecimalYear({2027, 1, 3})),
                     360),
      0, 0.1001);
  // Depart, on scene after the transit, off after the pattern, land after the way back.
  const auto minutes = [&](const char* key) {
    const std::string t = p[key];  // 2027-01-03T13:30Z
    // The times are turned into minutes of the day, so they can be compared only while the flight
    // stays on one date, which this line makes sure of.
    EXPECT_EQ(t.substr(0, 11), "2027-01-03T") << key;
    return std::stoi(t.substr(11, 2)) * 60 + std::stoi(t.substr(14, 2));
  };
  EXPECT_EQ(minutes("depart"), 13 * 60 + 30);
  // Each time is the one before it plus the duration the answer states for that part, starting
  // from 13:30, which is minute 810. This checks that the clock times and the durations agree with
  // each other.
  const double onScene = 13 * 60 + 30 + out["time_minutes"].get<double>();
  const double offScene = onScene + p["time_minutes"].get<double>();
  const double land = offScene + back["time_minutes"].get<double>();
  // The clock times are written to the minute and can be half a minute off the sum. The tolerance
  // also covers the rounding of the durations.
  EXPECT_NEAR(minutes("on_scene"), onScene, 0.6);
  EXPECT_NEAR(minutes("off_scene"), offScene, 0.6);
  EXPECT_NEAR(minutes("land"), land, 0.6);
  // The sun at the datum on the date, by the same equations.
  const SunTimes sun = SunTimesOn({2027, 1, 3}, 41.6, -87.9);
  EXPECT_EQ(p["sunrise"], UtcTime({2027, 1, 3}, *sun.sunrise));
  EXPECT_EQ(p["sunset"], UtcTime({2027, 1, 3}, *sun.sunset));
  EXPECT_EQ(p["civil_twilight_end"], UtcTime({2027, 1, 3}, *sun.civilDusk));
  EXPECT_EQ(p["warnings"], json::array());

  // Too early, too late, too long: each said on standard error and in the answer.
  const struct {
    // For the last row the track is 2+2+4+4+6+6+8+8 = 40 NM, 20 minutes at 120 knots. With about
    // 6.7 minutes out, the way back and an hour's reserve it comes to 1:31, a minute over the
    // endurance given. The row without a base shows that the pattern's own times are judged too.
    std::vector<std::string> args;
    const char* warning;
  } late[] = {
      {{"--from", "KJOT", "--depart", "11:00"}, "comes before sunrise at 2027-01-03T13:1"},
      {{"--from", "KJOT", "--depart", "22:50"}, "comes after the end of civil twilight at"},
      {{"--depart", "23:00"}, "comes after the end of civil twilight at"},  // no transit
      {{"--from", "KJOT", "--endurance", "1:30"},
       "a one-hour reserve take 1:31, more than the endurance of 1:30"},
  };
  for (const auto& c : late) {
    const RunOutput w = run(c.args);
    // A warning does not stop the plan: it is still written and the exit code is still that of
    // success.
    ASSERT_EQ(w.code, kExitOk) << w.err;
    EXPECT_NE(w.err.find(c.warning), std::string::npos) << w.err;
    const json warnings = json::parse(w.out)["warnings"];
    // Exactly one, so a line that breaks one limit must not set off the others.
    ASSERT_EQ(warnings.size(), 1u) << w.out;
    EXPECT_NE(warnings[0].get<std::string>().find(c.warning), std::string::npos) << warnings;
  }
  // The text and CSV give the base at both ends with the times.
  std::vector<std::string> csv = {"square",  "41.6 -87.9", "--spacing", "2",    "--legs",   "8",
                                  "--speed", "120",        "--from",    "KJOT", "--depart", "13:30",
                                  "--date",  "2027-01-03", "--format",  "csv"};
  const RunOutput c = Pattern(csv);
  ASSERT_EQ(c.code, kExitOk) << c.err;
  EXPECT_EQ(c.out.substr(0, c.out.find('\n')),
            "seq,name,description,lat,lon,lat_dm,lon_dm,course_true,course_magnetic,distance,"
            "time_minutes,time");
  // The base is row 0, so the waypoints keep the numbers in their names. Eight legs have nine
  // points, which makes the return to the base row 10.
  EXPECT_NE(c.out.find("\n0,KJOT,airport KJOT,41.5178,-88.1756,"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("\n10,KJOT,airport KJOT,"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find(",2027-01-03T13:30Z\n"), std::string::npos) << c.out;

  // Refused: times without a speed, and times that are none.
  const struct {
    // Clock times need two digits for the hour and end at 23:59, so 24:00 and 9:30 are refused. An
    // endurance may have a single digit for the hours, but must be more than zero and have fewer
    // than 60 minutes. Neither can be used without a speed to turn distances into times.
    std::vector<std::string> args;
    const char* why;
  } bad[] = {
      {{"sector", "JOT", "--radius", "2", "--depart", "14:00"}, "--depart needs --speed"},
      {{"sector", "JOT", "--radius", "2", "--endurance", "4:00"}, "--endurance needs --speed"},
      {{"sector", "JOT", "--radius", "2", "--speed", "90", "--depart", "24:00"}, "HH:MM"},
      {{"sector", "JOT", "--radius", "2", "--speed", "90", "--depart", "9:30"}, "HH:MM"},
      {{"sector", "JOT", "--radius", "2", "--speed", "90", "--endurance", "0:00"}, "H:MM"},
      {{"sector", "JOT", "--radius", "2", "--speed", "90", "--endurance", "4:60"}, "H:MM"},
  };
  for (const auto& b : bad) {
    const RunOutput e = Pattern(b.args);
    EXPECT_EQ(e.code, kExitUsage) << b.why;
    EXPECT_NE(e.err.find(b.why), std::string::npos) << e.err;
  }
  const RunOutput nowhere = Pattern({"sector", "JOT", "--radius", "2", "--from", "ZZZ"});
  // A base that is not in the data is a target that failed, exit 1, and not a bad command line.
  EXPECT_EQ(nowhere.code, kExitTargetFailed);
  EXPECT_NE(nowhere.err.find("no airport or station ZZZ"), std::string::npos) << nowhere.err;
}

// The standard output of a shell command, and whether it succeeded.
bool Shell(const std::string& command, std::string& out) {
  // The pipe carries the command's standard output alone. A caller that wants the messages too
  // adds 2>&1 to the command. The text is appended to the caller's string, which is not cleared
  // first.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The status is 0 only when the command ended normally with exit code 0. It is asked for after
  // reading to the end, so the command is not cut off while still writing.
  return ::pclose(pipe) == 0;
}

TEST_F(SearchCommandsTest, PatternAsAGpxRouteReadBackByGpsbabel) {
  KALDERUN_REQUIRE_PROGRAM("gpsbabel");
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  // Each pattern has at least ten points, as the check on the count below demands: the square's
  // nine legs have exactly ten.
  const std::vector<std::string> patterns[] = {
      {"square", "41.5 -87.3", "--spacing", "1.5", "--legs", "9"},
      {"parallel", "ORD 309B", "--spacing", "1", "--legs", "ns"},
      {"sector", "JOT", "--radius", "2", "--first", "090"},
      {"parallel", "ORD 309; ORD 310", "--spacing", "3", "--whole-minutes"},
      {"creeping", "ORD 309", "--spacing", "2", "--axis", "45", "--start", "right"},
      {"trackline", "--route", "JOT; 41.6 -87.8; CGT", "--spacing", "2", "--traversals", "5"},
  };
  for (const std::vector<std::string>& args : patterns) {
    std::vector<std::string> asJson = args, asGpx = args;
    asJson.insert(asJson.end(), {"--format", "json"});
    asGpx.insert(asGpx.end(), {"--format", "gpx"});
    // The JSON gives the points as the command computed them, and the GPX as read back by another
    // program must agree with it.
    const RunOutput j = Pattern(asJson);
    const RunOutput g = Pattern(asGpx);
    ASSERT_EQ(g.code, kExitOk) << g.err;
    dir_.Write("pattern.gpx", g.out);
    const std::string file = dir_ / "pattern.gpx";
    std::string ignored;
    EXPECT_TRUE(Shell(
        "xmllint --noout --nonet --schema '" KALDERUN_GPX_SCHEMA "' '" + file + "' 2>&1", ignored))
        << ignored;
    // The route's points, in order (-r: routes only).
    std::string csv;
    // A file that gpsbabel cannot read makes it exit with an error, and then there are no rows
    // worth comparing.
    ASSERT_TRUE(Shell("gpsbabel -r -i gpx -f '" + file + "' -o unicsv -F -", csv)) << csv;
    const json waypoints = json::parse(j.out)["waypoints"];
    std::istringstream rows(csv);
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row.rfind("No,Latitude,Longitude,Name,Description", 0), 0u) << row;
    std::size_t i = 0;
    for (; std::getline(rows, row); ++i) {
      // A row too many must stop the test here, before the index runs past the end of the
      // waypoints.
      ASSERT_LT(i, waypoints.size()) << args[0];
      std::istringstream fields(row);
      std::string no, lat, lon, name;
      std::getline(fields, no, ',');
      std::getline(fields, lat, ',');
      std::getline(fields, lon, ',');
      // Splitting at commas is enough because reading stops after the name, before the
      // description. The name comes with its quotes, which the comparison below includes.
      std::getline(fields, name, ',');
      EXPECT_EQ(name, "\"" + waypoints[i]["name"].get<std::string>() + "\"");
      // gpsbabel writes six decimals.
      EXPECT_NEAR(std::stod(lat), waypoints[i]["lat"].get<double>(), 5.1e-7);
      // Rounding to six decimals moves a value by at most 5e-7, and the rest of the tolerance is
      // for floating point.
      EXPECT_NEAR(std::stod(lon), waypoints[i]["lon"].get<double>(), 5.1e-7);
    }
    // Together with the check inside the loop this shows that no point was lost or added on the
    // way.
    EXPECT_EQ(i, waypoints.size()) << args[0];
    EXPECT_GE(i, 10u) << args[0];
    // The flight plan of the same pattern is valid too.
    std::vector<std::string> asFpl = args;
    asFpl.insert(asFpl.end(), {"--format", "fpl"});
    const RunOutput f = Pattern(asFpl);
    ASSERT_EQ(f.code, kExitOk) << f.err;
    dir_.Write("pattern.fpl", f.out);
    EXPECT_TRUE(Shell("xmllint --noout --nonet --schema '" KALDERUN_FPL_SCHEMA "' '" +
                          std::string(dir_ / "pattern.fpl") + "' 2>&1",
                      ignored))
        << ignored;
  }
}

// Two --format options of different kinds: the last holds, and standard
// output holds its document alone, byte for byte as with it alone.
TEST_F(SearchCommandsTest, TheLastFormatGivenHoldsForEveryCommand) {
  // The pairs set text formats against maps and sheets in both orders, so that a setting left
  // behind by the first format would show in the output of the last.
  const std::pair<const char*, const char*> pairs[] = {
      {"pdf", "kml"},  {"kml", "pdf"},        {"json", "geojson"},   {"geojson", "json"},
      {"csv", "gpx"},  {"fpl", "text"},       {"foreflight", "png"}, {"svg", "csv"},
      {"text", "fpl"}, {"png", "foreflight"},
  };
  // The first word picks the runner and is dropped before the call, as the commands take only what
  // follows their name.
  const std::vector<std::string> commands[] = {
      {"locate", "ORD 309B"},
      {"cells", "--radius", "5", "41.5 -87.5"},
      {"pattern", "square", "41.5 -87.5", "--spacing", "1", "--legs", "4"},
  };
  // A PDF and a flight plan carry the time they were made.
  const std::regex made("/CreationDate \\(D:[0-9Z+'-]*\\)|<created>[^<]*</created>");
  const auto run = [&](const std::vector<std::string>& words) {
    const std::vector<std::string> args(words.begin() + 1, words.end());
    RunOutput r = words[0] == "locate"  ? Locate(args)
                  : words[0] == "cells" ? Cells(args)
                                        : Pattern(args);
    // The time of making is the one part that may differ between two runs of the same request, so
    // it is replaced before the bytes are compared.
    r.out = std::regex_replace(r.out, made, "(time)");
    return r;
  };
  for (const std::vector<std::string>& command : commands) {
    for (const auto& [first, last] : pairs) {
      SCOPED_TRACE(command[0] + " --format " + first + " --format " + last);
      std::vector<std::string> both = command;
      both.insert(both.end(), {"--format", first, "--format", last});
      std::vector<std::string> alone = command;
      alone.insert(alone.end(), {"--format", last});
      const RunOutput twice = run(both);
      const RunOutput once = run(alone);
      EXPECT_EQ(twice.code, kExitOk) << twice.err;
      EXPECT_EQ(once.code, kExitOk) << once.err;
      // Without this two empty answers would count as equal and the comparison would prove
      // nothing.
      EXPECT_GT(once.out.size(), 50u);
      // Compared inside EXPECT_TRUE, not with EXPECT_EQ, so that a difference between two PDFs or
      // images prints 400 bytes and not both documents.
      EXPECT_TRUE(twice.out == once.out) << twice.out.substr(0, 400);
      EXPECT_EQ(twice.err, once.err);
    }
  }
}

// Every row of the format table is a format each command writes, its kind
// the writer its value is for; the usage text lists them all.
TEST_F(SearchCommandsTest, EveryFormatOfTheTableIsWrittenByEveryCommand) {
  std::set<std::string_view> names;
  for (const OutputFormat& format : kFormats) {
    SCOPED_TRACE(std::string(format.name));
    // The insertion reports false for a name already in the set, so a format listed twice fails
    // here.
    EXPECT_TRUE(names.insert(format.name).second);
    // The kind's number has to equal the index of the alternative held in value. Reordering the
    // kinds or the alternatives without the other breaks this link.
    EXPECT_EQ(static_cast<std::size_t>(format.kind), format.value.index());
    // Compares addresses, so the lookup must return the table's own row and not merely one like
    // it. The loop takes the rows by reference for that reason.
    EXPECT_EQ(FindFormat(format.name), &format);
    const std::string name(format.name);
    // A row added to the table is run through all four commands without any change here, assign
    // included.
    const RunOutput runs[] = {
        Locate({"--format", name, "ORD 309B"}),
        Cells({"--format", name, "--radius", "5", "41.5 -87.5"}),
        Pattern({"--format", name, "sector", "41.5 -87.5", "--radius", "2"}),
        Run(RunAssign, {"--format", name, "--aircraft", "2", "--radius", "10", "41.5 -87.5",
                        "--spacing", "3"}),
    };
    for (const RunOutput& r : runs) {
      EXPECT_EQ(r.code, kExitOk) << r.err;
      EXPECT_GT(r.out.size(), 50u);
    }
  }
  EXPECT_EQ(FindFormat("xml"), nullptr);
  // The list is written out in full here and in the refusal below, so a new format means changing
  // both strings.
  EXPECT_NE(
      LocateHelp().find("  --format text|json|csv|geojson|kml|gpx|fpl|foreflight|pdf|svg|png\n"),
      std::string::npos);
  // Names are matched by case: "KML" is refused although "kml" is a format.
  const RunOutput bad = Cells({"--format", "KML", "--radius", "5", "41.5 -87.5"});
  EXPECT_NE(bad.err.find("(text, json, csv, geojson, kml, gpx, fpl, foreflight, pdf, svg or png)"),
            std::string::npos)
      << bad.err;
}

// Memory running out anywhere in a command's run ends it with its name and
// exit 70, not with std::bad_alloc's abort.
TEST_F(SearchCommandsTest, OutOfMemoryEndsTheCommandWithExitSeventy) {
  // The least a command's options can be: the shared ones, which carry the path of the data.
  struct Options {
    SharedOptions shared;
  };
  // Static so that the lambdas below can use it without a capture. It is assigned on the next line
  // and not initialised here, since a static is initialised once and would keep the old folder's
  // path if the test were repeated in the same process.
  static std::string database;
  database = Database();
  const int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A made-up command, filled in order with its name, its usage, the parser, the help and the step
  // that draws the settings from the options. The parser ignores its arguments and points at the
  // real database.
  const DataCommand<Options> command{
      "kalderun test", "Usage: kalderun test\n",
      [](const std::vector<std::string>&) -> Result<Options> {
        Options options;
        options.shared.data = database;
        return options;
      },
      [] { return std::string(); },
      [](const Options& options) { return SharedSettings(options.shared); }};
  // The body is handed a Locator, so the options are parsed and the data opened by the time it
  // throws. It throws at once, with no need to use up memory.
  const int code = RunDataCommand(
      command, {}, out, err,
      [](const Options&, const Locator&, int, int) -> int { throw std::bad_alloc(); });
  ::close(out);
  ::close(err);
  EXPECT_EQ(code, kExitNoMemory);
  // The whole of standard error is compared: one line with the command's name, and no usage, since
  // nothing was wrong with the command line.
  EXPECT_EQ(dir_.Read("stderr"), "kalderun test: out of memory\n");
  EXPECT_EQ(dir_.Read("stdout"), "");
}

TEST_F(SearchCommandsTest, ControlBytesOfTheInputNeverReachTheOutputRaw) {
  // ESC [ 2 J clears a terminal's screen, and 0x9b is the one-byte form of ESC [. Printed raw,
  // text pasted from elsewhere could thus change what the user sees.
  const std::string bad = "41.5 -87.3\x1b[2J\x9b";
  // The bytes come in as a target, a waypoint, a datum, an option's value and an output path,
  // since each is quoted by a message of its own.
  const RunOutput runs[] = {
      Cells({"--radius", "5", bad}),
      Cells({"--route", "41.5 -88; " + bad, "--width", "3"}),
      Pattern({"square", bad, "--spacing", "1.5", "--legs", "4"}),
      Pattern({"square", "41.5 -87.3", "--spacing", "1.5", "--legs", "4\x1b[2J"}),
      Cells({"--format", "csv", "--radius", "5", bad}),
      // The sheet writer's failure names the path.
      Cells(
          {"--radius", "5", "41.5 -87.5", "--format", "png", "--output", "/nonexistent/a\x1b[2J"}),
  };
  for (const RunOutput& r : runs) {
    for (const std::string* text : {&r.out, &r.err}) {
      for (char c : *text) {
        // Where char is signed, 0x9b would be negative and never equal to the constant, so the
        // byte is made unsigned before it is compared.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte == 0x1b || byte == 0x9b) << *text;
      }
    }
    // The bytes must be shown in escaped form and not dropped, so that the user can still see what
    // was wrong with the input.
    EXPECT_NE(r.err.find("\\x1b[2J"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kalderun::locate

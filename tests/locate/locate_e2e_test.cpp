// The built binary end to end: `kalderun locate` through a shell, its
// answers parsed as JSON, and the examples the README promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "locate/command.h"
#include "locate/earth.h"
#include "locate/locator.h"
#include "locate_fixtures.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::TempDir;
using nlohmann::json;

using test::RunOutput;

// Each test gets its own temporary folder and a freshly written database, because the fixture is
// built anew per test. A file one test writes is therefore not seen by another.
class LocateBinary : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteDatabase(dir_ / "navdata.sqlite", test::JolietData()); }

  // Runs a bash command with $KALDERUN set to the binary, in the fixture's
  // folder (so the database is found in the current folder).
  RunOutput Run(const std::string& command) {
    return test::RunInFolder(dir_.Path().string(), command);
  }

  TempDir dir_;
};

TEST_F(LocateBinary, AFileOfTargetsInEveryForm) {
  dir_.Write("targets.txt",
             "# positions\n"
             "41.6667 -87.8333\n"
             "41°40'N 87°50'W\n"
             "87.8333W 41.6667N\n"
             "41:40:00N 087:50:00W\n"
             "\n"
             "# fixes and labels\n"
             "JOT270015\n"
             "JOT 270/15\n"
             "JOT R270 D15\n"
             "ORD 309\n"
             "ORD309 B\n"
             "not a target\n");
  const RunOutput r = Run("\"$KALDERUN\" locate --format json --input targets.txt");
  EXPECT_EQ(r.code, 1);  // the last line fails
  const std::vector<json> lines = test::JsonLines(r.out);
  // The file has thirteen lines. Two comments and one blank line give no answer, which leaves four
  // positions, three fixes, two labels and one error object.
  ASSERT_EQ(lines.size(), 10u);
  // The four spellings agree only within rounding: 41°40' is 41.666667 while the decimal form says
  // 41.6667, a difference of about 3.3e-5, inside the 1e-4 allowed.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(lines[i]["lat"].get<double>(), 41.6667, 1e-4) << lines[i]["input"];
    EXPECT_NEAR(lines[i]["lon"].get<double>(), -87.8333, 1e-4) << lines[i]["input"];
    EXPECT_EQ(lines[i]["label"], "ORD 309");
  }
  for (std::size_t i = 4; i < 7; ++i) EXPECT_EQ(lines[i]["lat"], lines[4]["lat"]);
  EXPECT_EQ(lines[9]["line"], 13);
  EXPECT_TRUE(lines[9].contains("error"));
  EXPECT_NE(r.err.find("line 13"), std::string::npos) << r.err;
}

// kalderun cells gives each cell the declination locate gives at the
// cell's centre, with the model's date, in JSON, CSV and the text; west of
// the agonic line west, in Idaho east.
TEST_F(LocateBinary, CellsGiveTheDeclinationAtEachCellsCentreAsLocate) {
  const std::pair<const char*, const char*> areas[] = {{"41.6 -87.9", " W"}, {"44.5 -115", " E"}};
  for (const auto& [centre, side] : areas) {
    const std::string cells =
        std::string("\"$KALDERUN\" cells --radius 12 \"") + centre + "\" --date 2027-01-03";
    const RunOutput j = Run(cells + " --format json");
    ASSERT_EQ(j.code, 0) << j.err;
    std::vector<json> lines = test::JsonLines(j.out);
    const json summary = lines.back()["summary"];
    lines.pop_back();
    ASSERT_GE(lines.size(), 3u) << centre;
    EXPECT_EQ(summary["magnetic_model"], "WMM-2025");
    EXPECT_EQ(summary["declination_date"], "2027-01-03");
    const RunOutput c = Run(cells + " --format csv");
    ASSERT_EQ(c.code, 0) << c.err;
    std::istringstream csv(c.out);
    std::string row;
    std::getline(csv, row);
    EXPECT_TRUE(row.ends_with(",coverage,declination,declination_date")) << row;
    const RunOutput t = Run(cells);
    ASSERT_EQ(t.code, 0) << t.err;
    EXPECT_NE(t.out.find("declination at each cell's centre by WMM-2025 on 2027-01-03\n"),
              std::string::npos)
        << t.out;
    for (const json& cell : lines) {
      const double lat = cell["centre"]["lat"], lon = cell["centre"]["lon"];
      const RunOutput l = Run("\"$KALDERUN\" locate \"" + std::to_string(lat) + " " +
                              std::to_string(lon) + "\" --date 2027-01-03 --format json");
      ASSERT_EQ(l.code, 0) << l.err;
      const json located = json::parse(l.out);
      EXPECT_EQ(cell["declination"], located["declination"]) << cell;
      const auto fixed = [](double value, int decimals) {
        std::ostringstream text;
        text.setf(std::ios::fixed);
        text.precision(decimals);
        text << value;
        return text.str();
      };
      const double declination = located["declination"];
      ASSERT_TRUE(std::getline(csv, row));
      EXPECT_TRUE(row.ends_with("," + fixed(declination, 2) + ",2027-01-03"))
          << row << " against " << declination;
      // The text: "4.0 W" at the end of the cell's line.
      const std::string tenths = fixed(std::fabs(declination), 1);
      const std::string label = cell["label"].get<std::string>() + " ";
      const std::size_t line = t.out.find("  " + label);
      ASSERT_NE(line, std::string::npos) << label;
      EXPECT_EQ(t.out.substr(line, t.out.find('\n', line) - line).ends_with(" " + tenths + side),
                true)
          << t.out;
    }
  }
}

TEST_F(LocateBinary, StationFixIsFifteenMilesWestOfJoliet) {
  const RunOutput r = Run("\"$KALDERUN\" locate JOT270015 --format json");
  ASSERT_EQ(r.code, 0) << r.err;
  const json j = json::parse(r.out);
  const Station jot = test::JolietData().stations[0];
  const double lat = j["lat"], lon = j["lon"];
  EXPECT_LT(lon, jot.lon);  // west of the station
  // The radial is magnetic. A variation of three degrees turns it off true west by about 15 × sin
  // 3° = 0.79 NM, or 0.013 degree of latitude, which 0.02 covers.
  EXPECT_NEAR(lat, jot.lat, 0.02);
  const Leg leg = StationToTarget(EarthModel{}, jot.lat, jot.lon, lat, lon);
  EXPECT_NEAR(leg.distance, 15, 1e-3);
  EXPECT_EQ(j["label"], FindCell(lat, lon)->location.gridLabel);
  EXPECT_EQ(j["stations"][0]["ident"], "JOT");
  EXPECT_EQ(j["stations"][0]["radial_magnetic"], 270);
}

TEST_F(LocateBinary, GridLabelGivesTheCentreOfItsQuarter) {
  const RunOutput r = Run("\"$KALDERUN\" locate \"ORD 309B\" --format json");
  ASSERT_EQ(r.code, 0) << r.err;
  const json j = json::parse(r.out);
  // The centre lies on sixteenths of a degree (41 + 11/16, 87 + 13/16), which a double holds
  // exactly, so equality needs no tolerance.
  EXPECT_EQ(j["lat"], 41.6875);
  EXPECT_EQ(j["lon"], -87.8125);
  EXPECT_EQ(j["label"], "ORD 309");
  EXPECT_EQ(j["quarter"], "B");
}

TEST_F(LocateBinary, APastedPairWithACommaIsOnePosition) {
  const RunOutput r = Run("printf \"41.5, -87.3\\n\" | \"$KALDERUN\" locate");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("41.500000 -87.300000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("41°30'00.0\"N 087°18'00.0\"W"), std::string::npos) << r.out;
}

TEST_F(LocateBinary, HeadEndsItQuietly) {
  // PIPESTATUS[2] is the status of the third command, the binary. Without it the shell would
  // report the status of head. The 50000 lines keep the binary writing after head has taken two
  // and closed the pipe.
  const RunOutput r =
      Run("seq 50000 | sed \"s/.*/41.5 -87.3/\" | \"$KALDERUN\" locate --format json | head -n 2; "
          "exit ${PIPESTATUS[2]}");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<json> lines = test::JsonLines(r.out);  // whole objects only
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(LocateBinary, AClosedStandardInputIsAnErrorWithAReason) {
  const RunOutput closed = Run("\"$KALDERUN\" locate --format json <&-");
  EXPECT_EQ(closed.code, kExitTargetFailed);
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, "kalderun locate: cannot read the targets: standard input is closed\n");
  // A target given as words or a file needs no standard input.
  dir_.Write("t.txt", "41.5 -87.3\n");
  for (const char* words : {"41.5 -87.3", "--input t.txt"}) {
    const RunOutput r = Run("\"$KALDERUN\" locate --format json " + std::string(words) + " <&-");
    EXPECT_EQ(r.code, 0) << words << ": " << r.err;
    EXPECT_EQ(test::JsonLines(r.out).size(), 1u) << words;
  }
}

// A signal while an answer is being written: the run goes on to the end of
// the record (or of the page) it is writing, closes what it writes, and
// ends by the signal. The reader waits until the program is held up in a
// write to the full pipe, in the middle of its buffer, and signals then.
TEST_F(LocateBinary, ASignalEndsTheRunBetweenRecords) {
  // Far more answers than the pipe holds, which the run widens to 1 MiB.
  constexpr int kTargets = 16000;
  std::string targets;
  for (int i = 0; i < kTargets; ++i) targets += "41.5 -87.3\n";
  dir_.Write("targets.txt", targets);
  const struct {
    const char* signal;
    int status;
    const char* command;
  } cases[] = {
      {"TERM", 143, "locate --format json --input targets.txt"},
      {"INT", 130, "locate --format json --input targets.txt"},
      {"HUP", 129, "locate --format csv --input targets.txt"},
      {"TERM", 143, "cells --radius 12 --quarters JOT --format pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " " + c.command);
    // Job control, so that the background run takes SIGINT as a shell's
    // foreground one would. The signal comes once a thread of the run waits
    // to write.
    dir_.Write(
        "signal.sh",
        "set -m\nrm -f fifo out; mkfifo fifo\n"
        "\"$KALDERUN\" " +
            std::string(c.command) +
            " >fifo & pid=$!\n"
            "exec 3<fifo\n"
            "for i in $(seq 600); do\n"
            "  case $(cat /proc/$pid/task/*/wchan 2>/dev/null) in *pipe_write*) break;; esac\n"
            "  sleep 0.05\n"
            "done\n"
            "kill -" +
            c.signal +
            " $pid\n"
            "cat <&3 >out\n"
            "wait $pid; echo $? >code\n");
    const RunOutput r = Run("bash signal.sh");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dir_.Read("code"), std::to_string(c.status) + "\n");
    const std::string out = dir_.Read("out");
    ASSERT_GT(out.size(), 65536u);
    if (std::string(c.command).find("pdf") != std::string::npos) {
      EXPECT_EQ(Run("pdfinfo out >/dev/null").code, 0);
      EXPECT_EQ(out.substr(out.size() - 6), "%%EOF\n");
      continue;
    }
    // Every record whole: the last one ended, each line a whole object or row.
    ASSERT_EQ(out.back(), '\n');
    const bool jsonLines = std::string(c.command).find("json") != std::string::npos;
    std::istringstream lines(out);
    std::size_t fields = 0, records = 0;
    for (std::string line; std::getline(lines, line); ++records) {
      if (jsonLines) {
        EXPECT_TRUE(json::accept(line)) << line;
      } else {
        const std::size_t n = test::CsvFields(line).size();
        if (fields == 0) fields = n;
        EXPECT_EQ(n, fields) << line;
      }
    }
    EXPECT_LT(records, std::size_t{kTargets});  // ended early, by the signal
  }
}

// With no data found by the search, what needs none is answered (chart,
// cell, quarter, corners, GARS, MGRS), the stations and airports are null
// rather than none, a warning says why, and the run succeeds; data asked
// for by --data and not there still end it (exit 3).
TEST_F(LocateBinary, NoDataFoundStillAnswersTheChartAndCell) {
  const TempDir empty;
  // The command runs inside single quotes: double ones only.
  const std::string search = "cd \"" + empty.Path().string() +
                             "\" && env -u KALDERUN_DATA HOME=\"$PWD\" XDG_DATA_HOME=\"$PWD/x\" "
                             "XDG_DATA_DIRS=\"$PWD/none\" \"$KALDERUN\" locate ";
  RunOutput r = Run("printf \"ORD 309B\\n41.7 87.8E\\n\" | (" + search + "--format json)");
  ASSERT_EQ(r.code, 0) << r.err;
  // Said once for the run, not for each target; the east target's own two.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_NE(r.err.find("warning: no navigation data found; looked in the current folder"),
            std::string::npos)
      << r.err;
  std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["warnings"].size(), 3u);  // east, no chart, no data
  const json& j = lines[0];
  EXPECT_EQ(j["label"], "ORD 309");
  EXPECT_EQ(j["quarter"], "B");
  EXPECT_EQ(j["chart"], "CHICAGO");
  EXPECT_EQ(j["cell"]["north"], 41.75);
  EXPECT_EQ(j["gars"], "185LZ33");
  EXPECT_TRUE(j["mgrs"].is_string());
  EXPECT_TRUE(j["stations"].is_null());
  EXPECT_TRUE(j["airports"].is_null());
  EXPECT_TRUE(j["airports_within"].is_null());
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_EQ(j["warnings"][0].get<std::string>().rfind("no navigation data found", 0), 0u);

  r = Run(search + "\"ORD 309\"");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* line : {"  grid      ORD 309 (whole cell)   CHICAGO sectional\n",
                           "  stations  not known: no navigation data found\n",
                           "  airports  not known: no navigation data found\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  }
  // A station fix needs the data: that target is refused.
  r = Run(search + "JOT270015");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no station JOT"), std::string::npos) << r.err;

  r = Run("\"$KALDERUN\" locate --data \"" + empty.Path().string() + "\" \"ORD 309\"");
  EXPECT_EQ(r.code, kExitNoData) << r.err;
  EXPECT_EQ(r.out, "");
}

// The sheets, the XML formats, the SHA-256, the HTTP side and the classic
// screen come from modules beside the program, which links none of their
// libraries: a copy of the program without them answers text, JSON and
// GeoJSON (an area file too), and
// refuses a sheet, a KML or a KML area with the reason (exit 4 before any
// target, 1 for the area), as it does with a file that is no module of its.
TEST_F(LocateBinary, ModulesServeOnlyTheFormatsThatNeedThem) {
  const RunOutput linked = Run("ldd \"$KALDERUN\"");
  ASSERT_EQ(linked.code, 0) << linked.err;
  for (const char* library : {"libxml2", "libpugixml", "libcrypto", "libcairo", "libfontconfig",
                              "libcpp-httplib", "libncursesw"}) {
    EXPECT_EQ(linked.out.find(library), std::string::npos) << library << "\n" << linked.out;
  }
  dir_.Write("area.geojson",
             R"({"type":"Polygon","coordinates":[[[-87.9,41.6],[-87.8,41.6],[-87.8,41.7],)"
             R"([-87.9,41.6]]]})");
  dir_.Write("area.kml",
             "<kml><Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>"
             "-87.9,41.6 -87.8,41.6 -87.8,41.7 -87.9,41.6"
             "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></kml>");
  const RunOutput lines =
      Run("cp \"$KALDERUN\" ./kalderun && ./kalderun locate --format json 41.5 -87.3 && "
          "./kalderun locate --format geojson 41.5 -87.3 >/dev/null && "
          "./kalderun cells --area area.geojson --format csv >/dev/null");
  EXPECT_EQ(lines.code, 0) << lines.err;
  EXPECT_NE(lines.out.find("\"label\":\"ORD 343\""), std::string::npos) << lines.out;
  const struct {
    const char* command;
    int code;
    const char* reason;
  } kRefused[] = {
      {"locate --format pdf 41.5 -87.3", 4, "the sheet module is missing"},
      {"locate --format kml 41.5 -87.3", 4, "the XML formats' module is missing"},
      {"pattern parallel \"ORD 343\" --spacing 2 --format gpx", 4,
       "the XML formats' module is missing"},
      {"cells --area area.kml", 1, "area.kml: the XML formats' module is missing"},
      {"serve --port 0", 4, "the HTTP module is missing"},
  };
  for (const auto& refused : kRefused) {
    const RunOutput r = Run(std::string("./kalderun ") + refused.command);
    EXPECT_EQ(r.code, refused.code) << refused.command << "\n" << r.err;
    // The area's failure is its answer's record; the others come before any.
    const std::string& said = refused.code == 1 ? r.out : r.err;
    if (refused.code != 1) {
      EXPECT_EQ(r.out, "") << refused.command;
    }
    EXPECT_NE(said.find(refused.reason), std::string::npos) << refused.command << "\n" << said;
  }
  const RunOutput foreign =
      Run("echo not a module > kalderun-sheets.so && echo not a module > kalderun-xml.so && "
          "./kalderun locate --format svg 41.5 -87.3; ./kalderun locate --format fpl 41.5 -87.3");
  EXPECT_NE(foreign.code, 0);
  EXPECT_EQ(foreign.out, "");
  for (const char* module : {"kalderun-sheets.so", "kalderun-xml.so"}) {
    EXPECT_NE(foreign.err.find(std::string("cannot load ") + dir_.Path().string() + "/" + module),
              std::string::npos)
        << foreign.err;
  }
  // A DAT file beside the database whose sum is not yet known is not hashed
  // without the checksum module, and the warning says so.
  dir_.Write("VOR.DAT", "JOT JOLIET,41,32.8,88,19.1\r\n");
  test::ExecuteSql(dir_ / "navdata.sqlite",
                   "INSERT INTO metadata VALUES ('vor_dat_sha256', "
                   "'624c7a284af5349a0f009d0ff1e5a16dd44f1a4fe8c756fc3a81fcbf93e5e4e9')");
  const RunOutput unchecked = Run("XDG_CACHE_HOME=\"$PWD/cache\" ./kalderun locate 41.5 -87.3");
  EXPECT_EQ(unchecked.code, 0) << unchecked.err;
  EXPECT_NE(unchecked.err.find("VOR.DAT beside navdata.sqlite cannot be checked against it: "
                               "the checksum module is missing"),
            std::string::npos)
      << unchecked.err;
  const RunOutput checked = Run("XDG_CACHE_HOME=\"$PWD/cache\" \"$KALDERUN\" locate 41.5 -87.3");
  EXPECT_EQ(checked.code, 0) << checked.err;
  EXPECT_EQ(checked.err, "");
  // The program as built draws and writes them.
  const RunOutput drawn = Run("\"$KALDERUN\" locate --format svg 41.5 -87.3");
  EXPECT_EQ(drawn.code, 0) << drawn.err;
  EXPECT_NE(drawn.out.find("<svg"), std::string::npos);
  const RunOutput kml =
      Run("\"$KALDERUN\" locate --format kml 41.5 -87.3 && "
          "\"$KALDERUN\" cells --area area.kml --format csv");
  EXPECT_EQ(kml.code, 0) << kml.err;
  EXPECT_NE(kml.out.find("<kml"), std::string::npos);
  EXPECT_NE(kml.out.find("ORD 309"), std::string::npos) << kml.out;
}

TEST_F(LocateBinary, TheClassicProgramStillWantsATerminal) {
  const RunOutput r = Run("\"$KALDERUN\" N 25 P- </dev/null");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("must be a terminal"), std::string::npos) << r.err;
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves more address space than any such limit allows.
TEST_F(LocateBinary, AnAreaTooLargeForTheMemoryEndsWithExitSeventy) {
  const RunOutput r =
      Run("(ulimit -v 150000; exec \"$KALDERUN\" cells --radius 1500 \"40 -95\" --quarters "
          "--format pdf >/dev/null)");
  EXPECT_EQ(r.code, kExitNoMemory) << r.err;
  EXPECT_NE(r.err.find("kalderun cells: out of memory\n"), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace kalderun::locate

// The two front ends agree: 1000 random targets inside the contiguous
// United States and the data's box go through the classic program (the
// scripted platform, parameters N 25 P+, its printed record read back) and
// through locate on the same DAT files and on a database made from them.
// Chart, label, the three stations' rounded distances (and the stations and
// bearings where no two round alike), and the airports within 25 NM with
// their rounded distances must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <sstream>
#include <tuple>

#include "calc/dat_tables.h"
#include "classic/grid_screen.h"
#include "classic/program.h"
#include "classic/report_screens.h"
#include "locate/target.h"
#include "locate_fixtures.h"
#include "support/fixtures.h"
#include "support/ok.h"
#include "support/scripted_platform.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

// Answers the airport report's page pause by itself, so that the script
// holds only the coordinates and the continue prompt's keys.
class PagingPlatform : public kalderun::test::ScriptedPlatform {
 protected:
  int NextKeyCode() override {
    if (Screen().RowText(24).rfind(" Press any key to continue.....", 0) == 0) return ' ';
    return ScriptedPlatform::NextKeyCode();
  }
};

struct VorLine {
  long distance;
  long bearing;  // modulo 360: the classic screen may show 0 or 360 for north
  std::string name;
  bool operator==(const VorLine&) const = default;
};

// One target's part of the printed record.
struct Record {
  std::string chart;  // empty when not located
  std::string label;
  std::vector<VorLine> vors;
  std::vector<std::string> airports;  // sorted
};

std::vector<Record> ReadRecords(const std::string& printed) {
  static const std::regex kLocated(
      "^Coordinates are located on the (.*) sectional, grid number (.*)$");
  static const std::regex kVor(
      "^(?:Target is located: | {19})( *\\d+) NM @ +(\\d+) Deg from (.*) VOR$");
  static const std::regex kAirport("^ *\\d+ NM   .*$");
  std::vector<Record> records;
  std::istringstream in(printed);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    std::smatch m;
    if (line.rfind("Enter LATITUDE:", 0) == 0) {
      records.emplace_back();
    } else if (records.empty()) {
      continue;
    } else if (std::regex_match(line, m, kLocated)) {
      records.back().chart = m[1];
      records.back().label = m[2];
    } else if (std::regex_match(line, m, kVor)) {
      records.back().vors.push_back({std::stol(m[1]), std::stol(m[2]) % 360, m[3]});
    } else if (std::regex_match(line, m, kAirport)) {
      records.back().airports.push_back(line);
    }
  }
  for (Record& r : records) std::sort(r.airports.begin(), r.airports.end());
  return records;
}

// The record the classic program would print for locate's answer, built
// with the classic report lines from the DAT files' own texts.
Record RecordOf(const Answer& answer, const std::vector<VorStation>& vors,
                const std::vector<AirportLine>& airports) {
  Record r;
  if (!answer.cell) return r;
  r.chart = answer.cell->chart->name;
  r.label = answer.cell->location.gridLabel;
  for (const NamedStation& s : answer.stations) {
    r.vors.push_back({static_cast<long>(Round(s.leg.distance)),
                      static_cast<long>(Round(s.leg.bearing) % 360), vors[s.index].name});
  }
  for (const NamedAirport& a : answer.airports) {
    const AirportLine& line = airports[a.index];
    r.airports.push_back(AirportReportLine(a.leg.distance, "NM", line.text1, line.text2));
  }
  std::sort(r.airports.begin(), r.airports.end());
  return r;
}

template <class T>
std::vector<T> Lines(const std::string& bytes, T (*parse)(std::string_view)) {
  std::vector<T> out;
  DosTextReader reader(bytes);
  while (!reader.AtEnd()) out.push_back(parse(reader.ReadLine()));
  return out;
}

std::string Fixed6(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", x);
  return buffer;
}

TEST(Agreement, ClassicScreenAndLocateOnTheSameData) {
  const std::string vorDat = kalderun::test::ReadSourceFile("data/VOR.DAT");
  const std::string airportDat = kalderun::test::ReadSourceFile("data/AIRPORT.DAT");
  const std::vector<VorStation> vors = Lines(vorDat, &ParseVorLine);
  const std::vector<AirportLine> airports = Lines(airportDat, &ParseAirportLine);

  const NavigationData fromDat = test::FromDat(vorDat, airportDat);
  ASSERT_EQ(fromDat.stations.size(), vors.size());  // one record a line: indexes are lines
  ASSERT_EQ(fromDat.AirportCount(), airports.size());
  const kalderun::test::TempDir dir;
  test::WriteDatabase(dir / "navdata.sqlite", fromDat);
  const Locator onDat(fromDat, LocateSettings{});
  const Locator onDatabase(kalderun::test::Ok(LoadDatabase(dir / "navdata.sqlite")),
                           LocateSettings{});

  DataBox box;
  for (const VorStation& v : vors) GrowDataBox(box, v.lat, v.lon);
  for (const AirportLine& a : airports) GrowDataBox(box, a.lat, a.lon);
  WidenDataBox(box);

  // Targets typed as decimal degrees, as an operator would.
  std::mt19937 random(20260807);
  std::uniform_real_distribution<double> lat(25, 49), west(67, 124.5);
  std::vector<std::pair<std::string, std::string>> typed;
  int offChart = 0;
  while (typed.size() < 1000) {
    const std::string la = Fixed6(lat(random)), lo = Fixed6(west(random));
    const Real classicLat = TextToReal(la), classicWest = TextToReal(lo);
    if (!FindGrid(classicLat, -classicWest)) {
      const Result<Position> p = ReadTarget(la + " -" + lo, onDat);
      ASSERT_TRUE(p.ok()) << kalderun::test::ReasonOf(p);
      EXPECT_FALSE(FindCell(p->lat, p->lon).has_value()) << la << " " << lo;
      ++offChart;
      continue;
    }
    if (InsideDataBox(box, classicLat, -classicWest)) typed.emplace_back(la, lo);
  }
  EXPECT_GT(offChart, 0);

  PagingPlatform pc;
  pc.SetArguments({"N", "25", "P+"});
  pc.SetFile("VOR.DAT", vorDat);
  pc.SetFile("AIRPORT.DAT", airportDat);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    pc.AddKeys(typed[i].first + "\r" + typed[i].second + "\r" +
               (i + 1 < typed.size() ? " " : "\x1b"));
  }
  const kalderun::test::RunResult run = kalderun::test::RunUntilExit([&] { RunProgram(pc); });
  ASSERT_FALSE(run.ranOut);
  ASSERT_EQ(run.exitCode, 0);
  const std::vector<Record> classic = ReadRecords(pc.Printer());
  ASSERT_EQ(classic.size(), typed.size());

  int airportsCompared = 0, linesCompared = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::string target = typed[i].first + "N " + typed[i].second + "W";
    const Result<Position> p = ReadTarget(target, onDat);
    ASSERT_TRUE(p.ok()) << target << ": " << kalderun::test::ReasonOf(p);
    // The same numbers as the classic entry gives.
    ASSERT_EQ(p->lat, TextToReal(typed[i].first)) << target;
    ASSERT_EQ(p->lon, -TextToReal(typed[i].second)) << target;

    const Answer dat = kalderun::test::Ok(onDat.Locate(p->lat, p->lon));
    const Record mine = RecordOf(dat, vors, airports);
    const Record& theirs = classic[i];
    EXPECT_EQ(mine.chart, theirs.chart) << target;
    EXPECT_EQ(mine.label, theirs.label) << target;
    ASSERT_EQ(mine.vors.size(), 3u) << target;
    ASSERT_EQ(theirs.vors.size(), 3u) << target;
    // locate orders by the exact distance, the classic screen by whole
    // units: the same whole distances, and the same station wherever its
    // whole distance is not shared (by another line or by the last one,
    // which a fourth station may share).
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(mine.vors[k].distance, theirs.vors[k].distance) << target;
      const auto same = [&](const VorLine& v) { return v.distance == mine.vors[k].distance; };
      if (std::count_if(theirs.vors.begin(), theirs.vors.end(), same) == 1 &&
          mine.vors[k].distance != theirs.vors.back().distance) {
        EXPECT_EQ(mine.vors[k], theirs.vors[k]) << target;
        ++linesCompared;
      }
    }
    EXPECT_EQ(mine.airports, theirs.airports) << target;
    airportsCompared += static_cast<int>(theirs.airports.size());

    // The database made from the same files gives the same answer, bit for bit.
    const Answer db = kalderun::test::Ok(onDatabase.Locate(p->lat, p->lon));
    ASSERT_EQ(db.stations.size(), dat.stations.size()) << target;
    for (std::size_t k = 0; k < db.stations.size(); ++k) {
      EXPECT_EQ(db.stations[k].index, dat.stations[k].index) << target;
      EXPECT_EQ(db.stations[k].leg.distance, dat.stations[k].leg.distance) << target;
      EXPECT_EQ(db.stations[k].leg.bearing, dat.stations[k].leg.bearing) << target;
    }
    ASSERT_EQ(db.airports.size(), dat.airports.size()) << target;
    for (std::size_t k = 0; k < db.airports.size(); ++k) {
      EXPECT_EQ(db.airports[k].index, dat.airports[k].index) << target;
      EXPECT_EQ(db.airports[k].leg.distance, dat.airports[k].leg.distance) << target;
    }
  }
  EXPECT_GT(airportsCompared, 5000);
  EXPECT_GT(linesCompared, 1500);
}

// Every whole- and quarter-degree point on the charts, in both front ends:
// the classic screen's label and locate's are the same, the cell so named
// holds the point (a chart's south and east edges belong to its last row
// and column), and locate reads the label with its quarter back into that
// cell and quarter.
TEST(Agreement, EveryQuarterDegreePointOnTheChartsIsInItsLabelledCell) {
  const Locator locator(NavigationData{}, LocateSettings{});
  const Settings mono;
  const DataBox none;
  int points = 0, southOrEastEdges = 0;
  for (int q = 24 * 4; q <= 49 * 4; ++q) {
    for (int w = 61 * 4; w <= 125 * 4; ++w) {
      const double lat = q / 4.0, west = w / 4.0;
      const std::optional<GridCell> cell = FindCell(lat, -west);
      kalderun::test::ScriptedPlatform pc;
      LocateGrid(pc, mono, Target{lat, -west, true}, none);
      const std::string sentence = pc.Screen().RowText(2);
      if (!cell) {
        EXPECT_EQ(sentence, "") << lat << " " << west;
        continue;
      }
      ++points;
      const SectionalChart& chart = *cell->chart;
      const std::string& label = cell->location.gridLabel;
      EXPECT_EQ(sentence, std::string(" Coordinates are located on the ") + chart.name +
                              " sectional, grid number " + label)
          << lat << " " << west;
      // The cell of the label's number, from the chart's own edges.
      const int number = std::stoi(label.substr(4));
      ASSERT_GE(number, 1) << label;
      ASSERT_LE(number, chart.columns * chart.rows) << label << " at " << lat << " " << west;
      const int row = (number - 1) / chart.columns;
      const double north = chart.northLat - row * 0.25;
      const double cellWest = chart.westLon - (number - 1) % chart.columns * 0.25;
      EXPECT_TRUE(north - 0.25 <= lat && lat <= north) << label << " at " << lat << " " << west;
      EXPECT_TRUE(cellWest - 0.25 <= west && west <= cellWest)
          << label << " at " << lat << " " << west;
      if (lat == chart.northLat - chart.rows * 0.25 ||
          west == chart.westLon - chart.columns * 0.25) {
        ++southOrEastEdges;
      }
      const Result<Position> back = ReadTarget(label + cell->quarter, locator);
      ASSERT_TRUE(back.ok()) << label << ": " << kalderun::test::ReasonOf(back);
      const std::optional<GridCell> again = FindCell(back->lat, back->lon);
      ASSERT_TRUE(again.has_value()) << label;
      EXPECT_EQ(again->location.gridLabel, label) << lat << " " << west;
      EXPECT_EQ(again->quarter, cell->quarter) << lat << " " << west;
    }
  }
  EXPECT_GT(points, 17000);
  EXPECT_GT(southOrEastEdges, 300);
}

}  // namespace
}  // namespace kalderun::locate

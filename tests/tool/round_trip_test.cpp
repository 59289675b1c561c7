// What kalderun-navdata writes, the program's own readers read back: the
// same positions within the precision written and the same texts, uncut.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "navdata/navdata.h"
#include "navdata_tool.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using test::ReadBytes;
using test::ToolFixture;

// Half the last decimal written: 0.00005 minute and 0.005 second, in degrees.
constexpr double kVorTolerance = 0.00005 / 60 + 1e-12;
constexpr double kAirportTolerance = 0.005 / 3600 + 1e-12;

struct Source {
  double lat = 0, lon_west = 0;
  std::string name;
};

// The rows of a CSV by their ident column, keeping only rows that pass `keep`.
std::multimap<std::string, Source> SourcesByIdent(
    const std::string& csv,
    const std::function<bool(const std::map<std::string, std::string>&)>& keep) {
  CsvReader reader(csv);
  const auto header = reader.Next();
  std::multimap<std::string, Source> sources;
  if (!header) return sources;
  while (auto record = reader.Next()) {
    if (record->size() != header->size()) continue;
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header->size(); ++i) row[(*header)[i]] = (*record)[i];
    if (!keep(row)) continue;
    const auto lat = ParseDecimal(row["latitude_deg"]);
    const auto lon = ParseDecimal(row["longitude_deg"]);
    if (!lat || !lon) continue;
    sources.emplace(row["ident"], Source{*lat, -*lon, row["name"]});
  }
  return sources;
}

bool IsVor(const std::map<std::string, std::string>& row) {
  const std::string& type = row.at("type");
  return type == "VOR" || type == "VOR-DME" || type == "VORTAC";
}
bool Any(const std::map<std::string, std::string>&) {
  return true;
}

// The text from `from` up to the next comma.
std::string FieldAt(const std::string& line, std::size_t from) {
  if (from >= line.size()) return "";
  return line.substr(from, line.find(',', from) - from);
}

void CheckVorFile(const std::string& dat, const std::string& navaids_csv, std::size_t lines) {
  const auto sources = SourcesByIdent(navaids_csv, IsVor);
  DosTextReader reader(dat);
  std::size_t count = 0;
  while (!reader.AtEnd()) {
    const std::string line = reader.ReadLine();
    ++count;
    const VorStation station = ParseVorLine(line);
    SCOPED_TRACE(line);
    // Texts as written, not cut by the reader.
    EXPECT_EQ(station.Ident, line.substr(0, 3));
    EXPECT_EQ(station.Name, FieldAt(line, 4));
    EXPECT_LE(station.Name.size(), kVorNameBound);
    std::string ident = station.Ident;
    while (!ident.empty() && ident.back() == ' ') ident.pop_back();
    bool found = false;
    const auto [first, last] = sources.equal_range(ident);
    for (auto it = first; it != last && !found; ++it) {
      const Source& s = it->second;
      found = std::fabs(station.Lat - s.lat) <= kVorTolerance &&
              std::fabs(station.Lon - s.lon_west) <= kVorTolerance &&
              station.Name == FitText(DatText(s.name), kVorNameBound);
    }
    EXPECT_TRUE(found) << "no station " << ident << " at " << station.Lat << ", " << station.Lon;
  }
  EXPECT_EQ(count, lines);
}

void CheckAirportFile(const std::string& dat, const std::string& airports_csv, std::size_t lines) {
  const auto sources = SourcesByIdent(airports_csv, Any);
  DosTextReader reader(dat);
  std::size_t count = 0;
  while (!reader.AtEnd()) {
    const std::string line = reader.ReadLine();
    ++count;
    const kalderun::AirportLine airport = ParseAirportLine(line);
    SCOPED_TRACE(line);
    const std::string text1 = FieldAt(line, 0);
    EXPECT_EQ(airport.Text1, text1);
    EXPECT_EQ(airport.Text2, FieldAt(line, text1.size() + 1));
    EXPECT_LE(airport.Text1.size(), kAirportText1Bound);
    EXPECT_LE(airport.Text2.size(), kAirportText2Bound);
    // Text1 begins with the ident, which is what identifies the row.
    const std::string ident = text1.substr(0, text1.find(' '));
    ASSERT_EQ(sources.count(ident), 1u) << ident;
    const Source& s = sources.find(ident)->second;
    EXPECT_NEAR(airport.Lat, s.lat, kAirportTolerance);
    EXPECT_NEAR(airport.Lon, s.lon_west, kAirportTolerance);
  }
  EXPECT_EQ(count, lines);
}

TEST(RoundTrip, FixtureOutputReadsBack) {
  const std::string navaids = ReadBytes(ToolFixture("navaids.csv"));
  const std::string airports = ReadBytes(ToolFixture("airports.csv"));
  for (const char* states : {"contiguous", "all"}) {
    SCOPED_TRACE(states);
    Options options = ParseOptions({"--states", states, "--types", "all"});
    const Conversion c = Convert(navaids, airports, options.selection);
    ASSERT_GT(c.vor.kept, 0u);
    ASSERT_GT(c.airports.kept, 0u);
    CheckVorFile(c.vor.bytes, navaids, c.vor.kept);
    CheckAirportFile(c.airports.bytes, airports, c.airports.kept);
  }
}

TEST(RoundTrip, PositionsAtTheRoundingEdges) {
  const double values[] = {0,     0.0000001, 24.5,        41.999999, 49.99999999,
                           66.95, 89.9999,   124.7333333, 179.99999};
  for (double lat : values) {
    for (double lon : values) {
      const VorStation v = ParseVorLine(VorLine("ABC", "NAME", lat, lon));
      EXPECT_NEAR(v.Lat, lat, kVorTolerance) << lat << " " << lon;
      EXPECT_NEAR(v.Lon, lon, kVorTolerance) << lat << " " << lon;
      const kalderun::AirportLine a = ParseAirportLine(AirportLine("T1", "T2", lat, lon));
      EXPECT_NEAR(a.Lat, lat, kAirportTolerance) << lat << " " << lon;
      EXPECT_NEAR(a.Lon, lon, kAirportTolerance) << lat << " " << lon;
    }
  }
}

// The bundled files against the open data they were made from.
TEST(RoundTrip, BundledFilesReadBack) {
  const std::string source = std::string(KALDERUN_SOURCE_DIR) + "/../shared/data/ourairports";
  if (!std::filesystem::exists(source + "/navaids.csv") ||
      !std::filesystem::exists(source + "/airports.csv")) {
    GTEST_SKIP() << "skipped: the open data folder " << source << " is absent";
  }
  const std::string vor = ReadBytes(std::string(KALDERUN_SOURCE_DIR) + "/data/VOR.DAT");
  const std::string airports = ReadBytes(std::string(KALDERUN_SOURCE_DIR) + "/data/AIRPORT.DAT");
  const auto vor_lines = test::CrLfLines(vor).size();
  const auto airport_lines = test::CrLfLines(airports).size();
  EXPECT_GT(vor_lines, 900u);
  EXPECT_GT(airport_lines, 14000u);
  CheckVorFile(vor, ReadBytes(source + "/navaids.csv"), vor_lines);
  CheckAirportFile(airports, ReadBytes(source + "/airports.csv"), airport_lines);
}

}  // namespace
}  // namespace kalderun::tool

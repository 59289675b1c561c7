// What kalderun-navdata writes, the program's own readers read back: the
// same positions within the precision written and the same texts, uncut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/dat_tables.h"
#include "navdata_tool.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using test::Ok;
using test::ReadFile;
using test::ToolFixture;

// Half the last decimal written: 0.00005 minute and 0.005 second, in degrees.
constexpr double kVorTolerance = 0.00005 / 60 + 1e-12;
// The added 1e-12 leaves room for floating-point error when a value falls exactly halfway between
// two written decimals; without it such a row could fail by a rounding bit. In degrees the airport
// bound comes to about 1.4e-6, against about 8.3e-7 for stations.
constexpr double kAirportTolerance = 0.005 / 3600 + 1e-12;

// One CSV row cut down to what the checks compare. The ident is left out because it is the key
// under which the row is stored.
struct Source {
  double lat = 0, lon = 0;  // degrees north and east positive
  std::string name;         // UTF-8
};

using Row = std::map<std::string, std::string>;

// The columns of a CSV table that give a row's written ident, position and
// name.
struct Columns {
  // A function and not a column name, because the written ident of an airport depends on two
  // columns.
  std::function<std::string(const Row&)> ident;
  std::string lat, lon, name;
};

const Columns kOurAirports{[](const Row& row) { return row.at("ident"); }, "latitude_deg",
                           "longitude_deg", "name"};
// The FAA local code is the written ident where there is one.
const Columns kOurAirportsAirports{
    [](const Row& row) {
      // Looked up with find, so a table without this column falls back to ident just as an empty
      // value does; ident itself must exist, or at() throws.
      const auto local = row.find("local_code");
      return local != row.end() && !local->second.empty() ? local->second : row.at("ident");
    },
    "latitude_deg", "longitude_deg", "name"};
const Columns kNasr{[](const Row& row) { return row.at("NAV_ID"); }, "LAT_DECIMAL", "LONG_DECIMAL",
                    "NAME"};

// The rows of a CSV by their written ident, keeping only rows that pass `keep`.
std::multimap<std::string, Source> SourcesByIdent(const std::string& csv, const Columns& columns,
                                                  const std::function<bool(const Row&)>& keep) {
  // The first record is taken as the header and names the columns of those after it. The loop ends
  // when Next gives no record, while a reader error goes through Ok.
  CsvReader reader(csv);
  const auto header = Ok(reader.Next());
  // A multimap, since several rows may share an ident; callers have to search the whole equal
  // range.
  std::multimap<std::string, Source> sources;
  if (!header) return sources;
  while (auto record = Ok(reader.Next())) {
    // A record with more or fewer fields than the header can't be matched to column names by
    // index, and a shorter one would be read past its end.
    if (record->size() != header->size()) continue;
    Row row;
    for (std::size_t i = 0; i < header->size(); ++i) row[(*header)[i]] = (*record)[i];
    if (!keep(row)) continue;
    // Indexing the non-const map gives an empty text for an absent column instead of throwing. A
    // row missing either coordinate is dropped, so a line written from it would be reported as not
    // found.
    const auto lat = ParseDecimal(row[columns.lat]);
    const auto lon = ParseDecimal(row[columns.lon]);
    if (!lat || !lon) continue;
    sources.emplace(columns.ident(row), Source{*lat, *lon, AsUtf8(row[columns.name])});
  }
  return sources;
}

// Serves both station tables: "type" is used where the row has it, otherwise NAV_TYPE must be
// there or at() throws. The tables spell the same kind differently, hence both VOR-DME and
// VOR/DME.
bool IsVor(const Row& row) {
  const auto type = row.find("type");
  const std::string& t = type != row.end() ? type->second : row.at("NAV_TYPE");
  return t == "VOR" || t == "VOR-DME" || t == "VOR/DME" || t == "VORTAC";
}
bool Any(const Row&) {
  return true;
}

// The text from `from` up to the next comma.
std::string FieldAt(const std::string& line, std::size_t from) {
  // With "T1,T2,41", from 0 gives "T1" and from 3 gives "T2". When no comma follows, find returns
  // npos and the length stays so large that substr runs to the end of the line.
  if (from >= line.size()) return "";
  return line.substr(from, line.find(',', from) - from);
}

// Each line has to match a source row, but source rows without a line are not looked for; only the
// comparison of the line count with `lines` notices a lost or an extra line.
void CheckVorFile(const std::string& dat, const std::string& stationsCsv, const Columns& columns,
                  std::size_t lines) {
  const auto sources = SourcesByIdent(stationsCsv, columns, IsVor);
  DosTextReader reader(dat);
  std::size_t count = 0;
  while (!reader.AtEnd()) {
    const std::string line = reader.ReadLine();
    ++count;
    const VorStation station = ParseVorLine(line);
    SCOPED_TRACE(line);
    // Texts as written, not cut by the reader.
    EXPECT_EQ(station.ident, line.substr(0, 3));
    // The name starts at index 4, after the three ident characters and one separator. Cutting it
    // from the raw line gives a value independent of the parser under test.
    EXPECT_EQ(station.name, FieldAt(line, 4));
    EXPECT_LE(station.name.size(), kVorNameBound);
    // The file pads idents to three characters and the CSV key has no padding, so "OR " must
    // become "OR" before the lookup.
    std::string ident = station.ident;
    while (!ident.empty() && ident.back() == ' ') ident.pop_back();
    bool found = false;
    const auto [first, last] = sources.equal_range(ident);
    for (auto it = first; it != last && !found; ++it) {
      // Latitude, longitude and name must all agree on the same row; a position from one namesake
      // and a name from another don't count. The CSV name goes through the tool's own conversion
      // and shortening first, as the parsed name is in that form.
      const Source& s = it->second;
      found = std::fabs(station.lat - s.lat) <= kVorTolerance &&
              std::fabs(station.lon - s.lon) <= kVorTolerance &&
              station.name == FitText(DatText(s.name), kVorNameBound);
    }
    EXPECT_TRUE(found) << "no station " << ident << " at " << station.lat << ", " << station.lon;
  }
  EXPECT_EQ(count, lines);
}

// Works like CheckVorFile, except that the two texts are compared only with the raw line and the
// CSV row is confirmed by ident and position, not by name.
void CheckAirportFile(const std::string& dat, const std::string& airportsCsv, std::size_t lines) {
  const auto sources = SourcesByIdent(airportsCsv, kOurAirportsAirports, Any);
  DosTextReader reader(dat);
  std::size_t count = 0;
  while (!reader.AtEnd()) {
    const std::string line = reader.ReadLine();
    ++count;
    // The qualified name is the type of a parsed line; plain AirportLine in this namespace is the
    // function that writes one.
    const kalderun::AirportLine airport = ParseAirportLine(line);
    SCOPED_TRACE(line);
    const std::string text1 = FieldAt(line, 0);
    EXPECT_EQ(airport.text1, text1);
    // The second text begins one past the comma that ends the first: after "T1" that is index 3.
    EXPECT_EQ(airport.text2, FieldAt(line, text1.size() + 1));
    EXPECT_LE(airport.text1.size(), kAirportText1Bound);
    EXPECT_LE(airport.text2.size(), kAirportText2Bound);
    // Text1 begins with the written ident, which is what identifies the row.
    const std::string ident = text1.substr(0, text1.find(' '));
    // Some local codes are shared: one of the rows is this one.
    const auto [first, last] = sources.equal_range(ident);
    const bool found = std::any_of(first, last, [&](const auto& entry) {
      return std::fabs(airport.lat - entry.second.lat) <= kAirportTolerance &&
             std::fabs(airport.lon - entry.second.lon) <= kAirportTolerance;
    });
    EXPECT_TRUE(found) << "no airport " << ident << " at " << airport.lat << ", " << airport.lon;
  }
  EXPECT_EQ(count, lines);
}

// Converts the fixtures under both state selections and reads the bytes back. The kept counts
// serve as the expected line counts, so each kept row must have become exactly one line.
TEST(RoundTrip, FixtureOutputReadsBack) {
  const std::string navaids = ReadFile(ToolFixture("navaids.csv"));
  const std::string airports = ReadFile(ToolFixture("airports.csv"));
  for (const char* states : {"contiguous", "all"}) {
    SCOPED_TRACE(states);
    Options options = Ok(ParseOptions({"--states", states, "--types", "all"}));
    const Conversion c = Ok(Convert(navaids, airports, options.selection));
    // With nothing kept, the checks below would loop over no lines and pass without testing
    // anything.
    ASSERT_GT(c.vor.kept, 0u);
    ASSERT_GT(c.airports.kept, 0u);
    CheckVorFile(c.vor.bytes, navaids, kOurAirports, c.vor.kept);
    CheckAirportFile(c.airports.bytes, airports, c.airports.kept);
  }
}

TEST(RoundTrip, PositionsAtTheRoundingEdges) {
  // Values that force a carry are among these: 49.99999999 is 49 degrees 59.9999994 minutes, which
  // rounds to 60.0000 minutes and must read back as 50. For airports 41.999999 does the same, its
  // 59.9964 seconds becoming 60.00.
  const double values[] = {0,     0.0000001, 24.5,        41.999999, 49.99999999,
                           66.95, 89.9999,   124.7333333, 179.99999};
  // Each value serves as latitude and as longitude, so latitudes beyond 90 go through the writer
  // and the reader too.
  for (double lat : values) {
    for (double lon : values) {
      // Longitudes west of Greenwich, east positive.
      const VorStation v = ParseVorLine(VorLine("ABC", "NAME", lat, -lon));
      EXPECT_NEAR(v.lat, lat, kVorTolerance) << lat << " " << lon;
      EXPECT_NEAR(v.lon, -lon, kVorTolerance) << lat << " " << lon;
      const kalderun::AirportLine a = ParseAirportLine(AirportLine("T1", "T2", lat, -lon));
      EXPECT_NEAR(a.lat, lat, kAirportTolerance) << lat << " " << lon;
      EXPECT_NEAR(a.lon, -lon, kAirportTolerance) << lat << " " << lon;
    }
  }
}

TEST(RoundTrip, NasrOutputReadsBack) {
  const std::string nasr = ReadFile(ToolFixture("nasr.csv"));
  Sources sources;
  const std::string airports = ReadFile(ToolFixture("airports.csv"));
  sources.airports = {airports, "airports.csv"};
  sources.nasr = CsvSource{nasr, "nasr.csv"};
  // Stations are expected from the NASR table here even though the airports come from the other
  // source, so only the station file is checked, against the NASR columns.
  const Conversion c = Ok(Convert(sources, ContiguousUs()));
  ASSERT_GT(c.vor.kept, 0u);
  CheckVorFile(c.vor.bytes, nasr, kNasr, c.vor.kept);
}

// The bundled files against the open data they were made from.
TEST(RoundTrip, BundledFilesReadBack) {
  const std::string shared = std::string(KALDERUN_SOURCE_DIR) + "/../shared/data";
  const std::string nasr = shared + "/faa-nasr/NAV_BASE.csv";
  const std::string airportsCsv = shared + "/ourairports/airports.csv";
  if (!std::filesystem::exists(nasr) || !std::filesystem::exists(airportsCsv)) {
    // GTEST_SKIP returns from the test body, so the reads below run only when both CSV files
    // exist.
    GTEST_SKIP() << "skipped: the open data folder " << shared << " is absent";
  }
  const std::string vor = ReadFile(std::string(KALDERUN_SOURCE_DIR) + "/data/VOR.DAT");
  const std::string airports = ReadFile(std::string(KALDERUN_SOURCE_DIR) + "/data/AIRPORT.DAT");
  // No conversion runs here to supply a kept count, so the lines are counted by splitting at CR
  // LF, separately from the DosTextReader used in the checks.
  const auto vorLines = test::CrLfLines(vor).size();
  const auto airportLines = test::CrLfLines(airports).size();
  // Since the expected count is taken from the file itself, a truncated file would still agree
  // with it; these lower limits catch that.
  EXPECT_GT(vorLines, 700u);
  EXPECT_GT(airportLines, 14000u);
  // The CSV files must match the state the bundled files were made from: a station moved or
  // renamed in the CSV since then is reported as not found.
  CheckVorFile(vor, ReadFile(nasr), kNasr, vorLines);
  CheckAirportFile(airports, ReadFile(airportsCsv), airportLines);
}

}  // namespace
}  // namespace kalderun::tool

// The three formats: JSON Lines with the fixed names, CSV with one header
// and equal columns in every row, the text block; and the number and
// string forms they share.
#include "locate/output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "calc/magnetic.h"
#include "locate/figures.h"
#include "locate/target.h"
#include "locate_fixtures.h"
#include "support/ok.h"

namespace kalderun::locate {
namespace {

using kalderun::test::TempDir;
using test::CsvFields;

using nlohmann::json;

Outcome Answered(const Locator& locator, const std::string& input, std::optional<long long> line) {
  const Result<Position> p = ReadTarget(input, locator);
  EXPECT_TRUE(p.ok()) << kalderun::test::ReasonOf(p);
  Outcome o;
  o.input = input;
  o.line = line;
  o.answer = kalderun::test::Ok(AnswerTarget(locator, *p));
  return o;
}

// The error is handed in, not produced by reading the input, so tests of error output depend on
// the writer alone. `answer` stays empty, which makes this the counterpart of Answered.
Outcome Failed(const std::string& input, long long line, const std::string& error) {
  Outcome o;
  o.input = input;
  o.line = line;
  o.error = error;
  return o;
}

// AppendOutcome adds to a string, so each call starts from an empty one. The settings come from
// the locator that made the answer: the CSV columns depend on them, and other settings could give
// a row that doesn't fit its header.
std::string Written(Format format, const Outcome& o, const Locator& locator) {
  std::string out;
  AppendOutcome(format, o, locator.Settings(), out);
  return out;
}

TEST(Json, AnswerFieldsAndTheirValues) {
  LocateSettings settings;
  settings.date = {2027, 1, 3};
  const Locator locator(test::JolietData(), settings);
  const std::string line = Written(Format::kJson, Answered(locator, "ORD 309B", 7), locator);
  ASSERT_EQ(line.back(), '\n');
  ASSERT_EQ(line.find('\n'), line.size() - 1);  // one line per target
  const json j = json::parse(line);
  EXPECT_EQ(j["input"], "ORD 309B");
  EXPECT_EQ(j["line"], 7);
  EXPECT_DOUBLE_EQ(j["lat"].get<double>(), 41.6875);
  EXPECT_DOUBLE_EQ(j["lon"].get<double>(), -87.8125);
  EXPECT_EQ(j["lat_dms"], "41°41'15.0\"N");
  EXPECT_EQ(j["lon_dms"], "087°48'45.0\"W");
  EXPECT_EQ(j["lat_dm"], "41°41.250'N");
  EXPECT_EQ(j["lon_dm"], "087°48.750'W");
  EXPECT_EQ(j["warnings"], json::array());  // on a chart, west and north
  EXPECT_EQ(j["chart"], "CHICAGO");
  EXPECT_EQ(j["chart_ident"], "ORD");
  EXPECT_EQ(j["grid"], 309);
  EXPECT_EQ(j["label"], "ORD 309");
  EXPECT_EQ(j["quarter"], "B");
  EXPECT_EQ(j["cell"], json::parse(R"({"north":41.75,"south":41.5,"west":-88,"east":-87.75})"));
  EXPECT_EQ(j["gars"], "185LZ33");
  EXPECT_EQ(j["mgrs"].get<std::string>().substr(0, 5), "16TDM");
  EXPECT_EQ(j["units"], "NM");
  EXPECT_EQ(j["radius"], 25);
  EXPECT_EQ(j["model"], "sphere");
  ASSERT_EQ(j["stations"].size(), 3u);
  for (const json& s : j["stations"]) {
    for (const char* key :
         {"ident", "name", "type", "freq", "distance", "bearing_true", "radial_magnetic"}) {
      EXPECT_TRUE(s.contains(key)) << key;
    }
    const int radial = s["radial_magnetic"];
    const int bearing = s["bearing_true"];
    // The fixture's stations are 2 or 3 degrees west: radial = true + 2 or 3.
    EXPECT_TRUE((radial - bearing + 360) % 360 == 2 || (radial - bearing + 360) % 360 == 3) << s;
  }
  EXPECT_EQ(j["stations"][0]["ident"], "CGT");
  EXPECT_EQ(j["stations"][0]["type"], "VORTAC");
  EXPECT_EQ(j["stations"][0]["freq"], 114.2);
  const json& airports = j["airports"];
  ASSERT_FALSE(airports.empty());
  double previous = 0;
  for (const json& a : airports) {
    for (const char* key : {"ident", "name", "municipality", "state", "type", "distance",
                            "bearing_true", "bearing_magnetic"}) {
      EXPECT_TRUE(a.contains(key)) << key;
    }
    EXPECT_LE(a["distance"].get<double>(), 25);
    EXPECT_GE(a["distance"].get<double>(), previous);  // nearest first
    previous = a["distance"];
  }
  EXPECT_EQ(airports[0]["ident"], "KMDW");
  EXPECT_EQ(airports[0]["bearing_true"], 24);  // from the target to the airport
  EXPECT_EQ(j["airports_within"], airports.size());
  // The model's declination at the target on the date, which makes the
  // airports' bearings magnetic; the stations' radials keep their own variation.
  EXPECT_EQ(j["declination_date"], "2027-01-03");
  EXPECT_NEAR(j["declination"].get<double>(), Declination(41.6875, -87.8125, 2027 + 2 / 365.0),
              0.005);
  EXPECT_NEAR(j["declination"].get<double>(), -3.95, 0.1);
  EXPECT_EQ(airports[0]["bearing_magnetic"], 28);
  for (const json& a : airports) {
    const int turned = a["bearing_magnetic"].get<int>() - a["bearing_true"].get<int>();
    EXPECT_TRUE((turned + 360) % 360 == 4 || (turned + 360) % 360 == 3) << a;
  }
}

// --airports N keeps the N nearest; the answer still says how many are
// within the radius, in every format.
TEST(Output, NearestAirportsOfHowManyWithin) {
  LocateSettings settings;
  // A cap below the four airports within 25 NM of the target, so the listed count and the count
  // within the radius must differ.
  settings.airports = 1;
  const Locator locator(test::JolietData(), settings);
  const Outcome o = Answered(locator, "41.7, -87.8", 1);
  ASSERT_EQ(o.answer->airports.size(), 1u);
  EXPECT_EQ(o.answer->airportsWithin, 4u);
  EXPECT_EQ(json::parse(Written(Format::kJson, o, locator))["airports_within"], 4);
  const std::string text = Written(Format::kText, o, locator);
  EXPECT_NE(text.find("  airports  1 nearest of 4 within 25 NM"), std::string::npos) << text;
  const std::vector<std::string> header = CsvFields(CsvHeader(settings));
  const std::vector<std::string> row = CsvFields(Written(Format::kCsv, o, locator));
  // The column is looked up by name, so the test holds if columns are added or moved. A row has no
  // names of its own; the header's index is what identifies its fields.
  const auto at = std::find(header.begin(), header.end(), "airports_within");
  ASSERT_NE(at, header.end());
  EXPECT_EQ(row[static_cast<std::size_t>(at - header.begin())], "4");

  // Without the cap nothing is left out, and the text drops the "nearest of" wording and gives the
  // single count.
  const Locator all(test::JolietData(), LocateSettings{});
  const std::string every = Written(Format::kText, Answered(all, "41.7, -87.8", 1), all);
  EXPECT_NE(every.find("  airports  4 within 25 NM"), std::string::npos) << every;
}

// An answer names its locator's records: made over a database whose
// airport texts are read on demand, it is written the same after the
// locator has read every other text as an answer made where every text was
// there from the start, in every format.
TEST(Output, AnAnswersRecordsStayWhileItsLocatorReadsMore) {
  const TempDir dir;
  test::WriteDatabase(dir / "navdata.sqlite", test::JolietData());
  const Locator atOnce(test::JolietData(), LocateSettings{});
  const Outcome want = Answered(atOnce, "41.7, -87.8", 3);
  ASSERT_FALSE(want.answer->airports.empty());
  Locator onDemand(kalderun::test::Ok(LoadDatabase(dir / "navdata.sqlite")), LocateSettings{});
  const Outcome got = Answered(onDemand, "41.7, -87.8", 3);
  for (const NamedAirport& a : got.answer->airports) EXPECT_FALSE(a.record->ident.empty());
  ASSERT_TRUE(onDemand.PrepareForMany());
  Answered(onDemand, "41.5, -88.1", 4);
  for (Format format : {Format::kJson, Format::kCsv, Format::kText}) {
    std::string out;
    AppendOutcome(format, got, LocateSettings{}, out);
    EXPECT_EQ(out, Written(format, want, atOnce));
  }
}

// East of Greenwich, south of the equator or on no chart: still answered,
// with a warning that says what to check.
TEST(Output, WarningsForAnswersAwayFromTheCharts) {
  const Locator locator(test::JolietData(), LocateSettings{});
  const Outcome east = Answered(locator, "41.878113 87.6298E", 1);
  const json j = json::parse(Written(Format::kJson, east, locator));
  EXPECT_EQ(j["warnings"],
            json::parse(R"(["87.6298 E is east of Greenwich; for the United States write -87.6298 )"
                        R"(or 87.6298W", "the position is on no sectional chart"])"));
  const json south =
      json::parse(Written(Format::kJson, Answered(locator, "-41.5 -87.3", 2), locator));
  ASSERT_EQ(south["warnings"].size(), 2u);
  EXPECT_EQ(south["warnings"][0],
            "41.5 S is south of the equator; for the United States write 41.5 or 41.5N");
  const std::string text = Written(Format::kText, east, locator);
  EXPECT_NE(text.find("  warning   87.6298 E is east of Greenwich"), std::string::npos) << text;
  EXPECT_TRUE(Answered(locator, "30 -120", 3).answer->warnings ==
              std::vector<std::string>{"the position is on no sectional chart"});
}

TEST(Json, OffTheChartsAndUnknownsAreNull) {
  // A copy of the fixture, changed before the locator is built from it. Station 0 is JOT, and the
  // target below is chosen so that JOT comes first in the answer.
  NavigationData data = test::JolietData();
  data.stations[0].magVar.reset();
  data.stations[0].type.reset();
  data.stations[0].freq.reset();
  const Locator locator(data, LocateSettings{});
  const json j =
      json::parse(Written(Format::kJson, Answered(locator, "41.5 -89", std::nullopt), locator));
  EXPECT_TRUE(j["line"].is_null());
  EXPECT_EQ(j["chart"], "CHICAGO");
  const json& jot = j["stations"][0];
  EXPECT_EQ(jot["ident"], "JOT");
  EXPECT_TRUE(jot["type"].is_null());
  EXPECT_TRUE(jot["freq"].is_null());
  EXPECT_TRUE(jot["radial_magnetic"].is_null());

  // Stations are reported however far away they are, while airports are bound by the radius. So
  // here the station list is full and the airport list is an empty array, not null.
  const json off = json::parse(Written(Format::kJson, Answered(locator, "30 -120", 1), locator));
  for (const char* key : {"chart", "chart_ident", "grid", "label", "quarter", "cell"}) {
    EXPECT_TRUE(off[key].is_null()) << key;
  }
  EXPECT_EQ(off["stations"].size(), 3u);  // reported all the same
  EXPECT_TRUE(off["airports"].empty());
}

TEST(Json, ErrorObjectHasOnlyTheInputAndTheReason) {
  const Locator locator(test::JolietData(), LocateSettings{});
  const json j =
      json::parse(Written(Format::kJson, Failed("XYZ270015", 3, "no station XYZ"), locator));
  // The whole object is compared, so an answer field that slipped into an error, even as null,
  // would fail the test.
  EXPECT_EQ(j, json::parse(R"({"input":"XYZ270015","line":3,"error":"no station XYZ"})"));
}

TEST(Json, StringsStayValidJson) {
  // Each pair is the bytes put in and the text a JSON reader must get out. Bytes that aren't UTF-8
  // become U+FFFD (EF BF BD), one for each bad byte: the cut sequence E2 80 gives two.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"quote \" and \\", "quote \" and \\"},
      {"tab\tand\x01", "tab\tand\x01"},
      {"41\xB0 30'", "41\xEF\xBF\xBD 30'"},  // a Latin-1 degree sign is not UTF-8
      {"41\xC2\xB0 30'", "41\xC2\xB0 30'"},
      {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [text, decoded] : cases) {
    std::string out;
    AppendJsonString(out, text);
    // Checked by parsing, not against a fixed spelling, so any valid escape passes. The parser
    // rejects raw control characters and broken UTF-8, so a missed escape or replacement fails
    // too.
    EXPECT_EQ(json::parse(out).get<std::string>(), decoded) << out;
  }
}

TEST(Csv, HeaderAndRowsHaveTheSameColumns) {
  // The number of station columns follows the setting, so the header, an answer row and an error
  // row are compared with no stations, three and five.
  for (std::size_t stations : {0u, 3u, 5u}) {
    LocateSettings settings;
    settings.stations = stations;
    const Locator locator(test::JolietData(), settings);
    const std::vector<std::string> header = CsvFields(CsvHeader(settings));
    const std::vector<std::string> row =
        CsvFields(Written(Format::kCsv, Answered(locator, "41.7, -87.8", 1), locator));
    // This input holds a comma and quotes, so it must be quoted and its quotes doubled; otherwise
    // it would split into more fields and shift the columns after it.
    const std::vector<std::string> error =
        CsvFields(Written(Format::kCsv, Failed("x, \"y\"", 2, "not a position"), locator));
    ASSERT_EQ(row.size(), header.size());
    ASSERT_EQ(error.size(), header.size());
    // Looks up a field by its header name. The name must be in the header, which is why the
    // station columns below are asked for only when the setting creates them. The size checks
    // above make the header's index valid in both kinds of row.
    const auto column = [&](const std::vector<std::string>& r, const std::string& name) {
      return r[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin())];
    };
    EXPECT_EQ(column(row, "input"), "41.7, -87.8");
    EXPECT_EQ(column(row, "lat"), "41.700000");
    EXPECT_EQ(column(row, "label"), "ORD 309");
    EXPECT_EQ(column(row, "quarter"), "B");
    EXPECT_EQ(column(row, "cell_west"), "-88");
    EXPECT_EQ(column(row, "error"), "");
    EXPECT_EQ(column(error, "input"), "x, \"y\"");
    EXPECT_EQ(column(error, "error"), "not a position");
    EXPECT_EQ(column(error, "lat"), "");
    if (stations >= 1) {
      EXPECT_EQ(column(row, "station1_ident"), "CGT");
      EXPECT_FALSE(column(row, "station1_radial_magnetic").empty());
    }
    if (stations == 5) {
      EXPECT_EQ(column(row, "station5_ident"), "BDF");
    }
    // airport_count is how many are listed and airports_within how many the radius holds; they
    // agree here because no cap is set.
    EXPECT_EQ(column(row, "airport_count"), "4");
    EXPECT_EQ(column(row, "airports_within"), "4");
    EXPECT_EQ(column(row, "lat_dm"), "41°42.000'N");
    EXPECT_EQ(column(row, "lon_dm"), "087°48.000'W");
    EXPECT_EQ(column(row, "warnings"), "");
    EXPECT_EQ(column(row, "airport1_ident"), "KMDW");
  }
}

TEST(Text, TheBlockShowsLabelQuarterCornersStationsAndAirports) {
  const Locator locator(test::JolietData(), LocateSettings{});
  const std::string text = Written(Format::kText, Answered(locator, "ORD 309B", 2), locator);
  // Fragments are searched for, not the whole block, so spacing and order between them are free.
  // The frequency has two decimals here, 114.20, where JSON gives the number 114.2.
  for (const char* part : {"ORD 309B  (line 2)", "41.687500 -87.812500", "ORD 309 quarter B",
                           "CHICAGO sectional", "NW 41°45'N 088°00'W", "SE 41°30'N 087°45'W",
                           "GARS      185LZ33", "CGT CHICAGO HEIGHTS (VORTAC 114.20)", ", radial ",
                           "KMDW CHICAGO MIDWAY INTERNATIONAL -- CHICAGO IL"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // Here the text is compared whole, down to the blank line that ends a block and separates it
  // from the next.
  const std::string error = Written(Format::kText, Failed("XYZ", 4, "no station XYZ"), locator);
  EXPECT_EQ(error, "XYZ  (line 4)\n  error     no station XYZ\n\n");
}

// A label without its quarter letter names the whole cell, whose centre
// is the corner of all four quarters: no format names a quarter for it.
TEST(Output, AWholeCellLabelNamesNoQuarter) {
  const Locator locator(test::JolietData(), LocateSettings{});
  struct Case {
    const char* input;
    const char* grid;             // the text block's grid line
    std::optional<char> quarter;  // JSON and CSV
    double lat, lon;              // the centre of the cell or quarter
  };
  const Case cases[] = {
      {"ORD 309", "  grid      ORD 309 (whole cell)   CHICAGO sectional\n", std::nullopt, 41.625,
       -87.875},
      {"ord309", "  grid      ORD 309 (whole cell)   CHICAGO sectional\n", std::nullopt, 41.625,
       -87.875},
      {"ORD 309D", "  grid      ORD 309 quarter D   CHICAGO sectional\n", 'D', 41.5625, -87.8125},
      {"41.625 -87.875", "  grid      ORD 309 quarter D   CHICAGO sectional\n", 'D', 41.625,
       -87.875},
  };
  const std::vector<std::string> header = CsvFields(CsvHeader(locator.Settings()));
  const std::size_t quarterColumn =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), "quarter") - header.begin());
  ASSERT_LT(quarterColumn, header.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome o = Answered(locator, c.input, std::nullopt);
    EXPECT_DOUBLE_EQ(o.answer->lat, c.lat);
    EXPECT_DOUBLE_EQ(o.answer->lon, c.lon);
    const std::string text = Written(Format::kText, o, locator);
    EXPECT_NE(text.find(c.grid), std::string::npos) << text;
    const json j = json::parse(Written(Format::kJson, o, locator));
    const std::string row = CsvFields(Written(Format::kCsv, o, locator)).at(quarterColumn);
    if (c.quarter) {
      EXPECT_EQ(j["quarter"], std::string(1, *c.quarter));
      EXPECT_EQ(row, std::string(1, *c.quarter));
    } else {
      EXPECT_TRUE(j["quarter"].is_null()) << j["quarter"];
      EXPECT_EQ(row, "");
    }
    EXPECT_EQ(j["label"], "ORD 309");
    EXPECT_EQ(j["notes"], json::array());
  }
}

// A cell under two charts is listed under the first chart holding it; a
// label of the later chart is answered, and the answer says so. DFW, the
// identifier the DALLAS - FT WORTH chart carries today, reads as the
// table's GSW.
TEST(Output, LabelsListedUnderAnotherSayWhy) {
  const Locator locator(test::JolietData(), LocateSettings{});
  struct Case {
    const char* input;
    const char* label;
    const char* note;
  };
  const Case cases[] = {
      {"STL 001", "MKC 025",
       "STL 001 lies under KANSAS CITY and is listed as MKC 025 (the first chart holding the "
       "cell)"},
      {"stl 001c", "MKC 025",
       "STL 001C lies under KANSAS CITY and is listed as MKC 025C (the first chart holding the "
       "cell)"},
      {"DFW 123", "GSW 123",
       "DFW 123 is listed as GSW 123 (DFW is the chart's identifier today, GSW the table's)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome o = Answered(locator, c.input, 1);
    const json j = json::parse(Written(Format::kJson, o, locator));
    EXPECT_EQ(j["label"], c.label);
    EXPECT_EQ(j["notes"], json::array({c.note}));
    EXPECT_EQ(j["warnings"], json::array());
    const std::string text = Written(Format::kText, o, locator);
    EXPECT_NE(text.find(std::string("  note      ") + c.note + "\n"), std::string::npos) << text;
  }
  const json gsw = json::parse(Written(Format::kJson, Answered(locator, "GSW 123", 1), locator));
  EXPECT_EQ(gsw["label"], "GSW 123");
  EXPECT_EQ(gsw["chart"], "DALLAS - FT WORT");
  EXPECT_EQ(gsw["notes"], json::array());
}

// An MGRS square or a GARS cell is answered by its centre, and the answer
// says how large the square is.
TEST(Output, SquaresSayTheirSize) {
  const Locator locator(test::JolietData(), LocateSettings{});
  for (const auto& [input, note] : {
           std::pair{"16T DM 4774 3643",
                     "16T DM 4774 3643 (MGRS) is a square of 10 m; the position is its centre"},
           std::pair{"185LZ",
                     "185LZ (GARS) is a 30-minute cell; the position is its centre; it reaches "
                     "beyond the grid cell named"},
       }) {
    const Outcome o = Answered(locator, input, 1);
    EXPECT_EQ(json::parse(Written(Format::kJson, o, locator))["notes"], json::array({note}));
    const std::string text = Written(Format::kText, o, locator);
    EXPECT_NE(text.find(std::string("  note      ") + note + "\n"), std::string::npos) << text;
    const std::vector<std::string> header = CsvFields(CsvHeader(locator.Settings()));
    const std::vector<std::string> row = CsvFields(Written(Format::kCsv, o, locator));
    ASSERT_EQ(row.size(), header.size());
    const auto notes = std::find(header.begin(), header.end(), "notes");
    ASSERT_NE(notes, header.end());
    EXPECT_EQ(row[static_cast<std::size_t>(notes - header.begin())], note);
  }
}

// Every label of every chart: the answer is the label's cell (and
// quarter), and it carries a note exactly when an earlier chart lists it.
TEST(Output, EveryLabelOfAnOverlapCarriesItsNote) {
  const Locator locator(test::JolietData(), LocateSettings{});
  int overlaps = 0;
  for (const SectionalChart& chart : kSectionalCharts) {
    for (int n = 1; n <= chart.columns * chart.rows; ++n) {
      for (const char* quarter : {"", "B"}) {
        const std::string label =
            std::string(chart.ident) + " " + std::to_string(1000 + n).substr(1) + quarter;
        const Result<Position> p = ReadTarget(label, locator);
        ASSERT_TRUE(p.ok()) << label << ": " << kalderun::test::ReasonOf(p);
        const Answer a = kalderun::test::Ok(AnswerTarget(locator, *p));
        ASSERT_TRUE(a.cell.has_value()) << label;
        EXPECT_EQ(a.cell->quarter, *quarter) << label;
        const std::optional<CellEdges> edges = GridNumberEdges(chart, n);
        EXPECT_EQ(a.cell->north, edges->north) << label;
        EXPECT_EQ(a.cell->west, edges->west) << label;
        if (a.cell->chart == &chart) {
          EXPECT_TRUE(a.notes.empty()) << label;
          continue;
        }
        ++overlaps;
        ASSERT_EQ(a.notes.size(), 1u) << label;
        EXPECT_EQ(a.notes[0], label + " lies under " + a.cell->chart->name + " and is listed as " +
                                  a.cell->location.gridLabel + quarter +
                                  " (the first chart holding the cell)");
      }
    }
  }
  EXPECT_GT(overlaps, 100);
}

TEST(Numbers, TenthsAndDegrees) {
  const std::pair<double, const char*> tenths[] = {
      {0, "0.0"}, {0.04, "0.0"}, {0.25, "0.3"}, {24.96, "25.0"}, {123.45678, "123.5"}};
  for (const auto& [d, text] : tenths) EXPECT_EQ(Tenths(d), text) << d;
  const struct {
    std::string (*form)(double);
    double degrees;
    const char* text;
  } positions[] = {
      {LatitudeDms, 41 + 40.0 / 60, "41°40'00.0\"N"},
      {LongitudeDms, -(87 + 50.0 / 60), "087°50'00.0\"W"},
      {LatitudeDms, -33.8688, "33°52'07.7\"S"},
      {LongitudeDms, 151.2093, "151°12'33.5\"E"},
      {LatitudeDms, 41.9999999, "42°00'00.0\"N"},  // the carry into the degrees
      {LatitudeDm, 41.878113, "41°52.687'N"},
      {LongitudeDm, -87.629799, "087°37.788'W"},
      {LatitudeDm, 41 + 59.9996 / 60, "42°00.000'N"},  // the carry into the degrees
      {LongitudeDm, -(179 + 59.9999 / 60), "180°00.000'W"},
      {LatitudeDm, -5.5, "05°30.000'S"},
      {LongitudeDm, 7.25, "007°15.000'E"},
      {LatitudeDm, 0, "00°00.000'N"},
  };
  for (const auto& p : positions) EXPECT_EQ(p.form(p.degrees), p.text) << p.degrees;
}

// Every position form an answer prints reads back through locate as the
// same point, within the precision it is printed to: random points over
// the globe, both hemispheres.
TEST(Numbers, EveryPrintedPositionReadsBackAsTheSamePoint) {
  const Locator locator(test::JolietData(), LocateSettings{});
  std::mt19937 random(1416);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
  for (int i = 0; i < 20000; ++i) {
    const double la = lat(random), lo = lon(random);
    struct Form {
      std::string lat, lon;
      double within;  // half the last printed digit, in degrees
    };
    const Form forms[] = {
        {LatitudeDms(la), LongitudeDms(lo), 0.05 / 3600 + 1e-12},
        {LatitudeDm(la), LongitudeDm(lo), 0.0005 / 60 + 1e-12},
    };
    for (const Form& f : forms) {
      for (const std::string& text : {f.lat + " " + f.lon, f.lon + ", " + f.lat}) {
        const Result<Position> p = ReadTarget(text, locator);
        ASSERT_TRUE(p.ok()) << text << ": " << kalderun::test::ReasonOf(p);
        EXPECT_NEAR(p->lat, la, f.within) << text;
        // 180 E and 180 W are one meridian.
        EXPECT_NEAR(std::remainder(p->lon - lo, 360), 0, f.within) << text;
      }
    }
    // And the decimal degrees, as JSON, CSV and the text block print them.
    // A longitude east of Greenwich reads back with its sign written.
    const std::string east = lo > 0 && lo < 180 ? "+" : "";
    const Outcome o = Answered(locator, std::to_string(la) + " " + east + std::to_string(lo), 1);
    const std::string line = Written(Format::kJson, o, locator);
    const json j = json::parse(line);
    // The numbers as written, not as a JSON reader gives them back.
    const auto raw = [&](const std::string& key) {
      const std::size_t from = line.find("\"" + key + "\":") + key.size() + 3;
      return line.substr(from, line.find(',', from) - from);
    };
    const std::string printed = raw("lat") + " " + east + raw("lon");
    const Result<Position> p = ReadTarget(printed, locator);
    ASSERT_TRUE(p.ok()) << printed << ": " << kalderun::test::ReasonOf(p);
    EXPECT_NEAR(p->lat, la, 5e-7 + 1e-12);
    EXPECT_NEAR(p->lon, lo, 5e-7 + 1e-12);
    EXPECT_EQ(j["lat_dm"], LatitudeDm(o.answer->lat));
  }
}

}  // namespace
}  // namespace kalderun::locate

// The map and avionics formats read back by the programs that read them:
// GDAL's ogrinfo (GeoJSON, KML, GPX), gpsbabel (GPX, KML), xmllint against
// the GPX 1.1 schema, libxml2 for the flight plan with its namespace. The
// positions read back are compared with the JSON answer of the same run.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "calc/waypoint_name.h"
#include "locate_fixtures.h"
#include "support/programs.h"
#include "support/temp_dir.h"
#include "support/xml_texts.h"

namespace kalderun::locate {
namespace {

using nlohmann::json;
using test::RunOutput;

// Several targets over two charts (ORD 309 twice, so its corners come
// once; DET 309, whose names clash with ORD 309's), one on no chart, one on
// the antimeridian and one that cannot be read and carries the characters
// XML and JSON must escape, and a byte that is not UTF-8.
constexpr char kTargets[] =
    "41.6667 -87.8333\n"
    "JOT270015\n"
    "41.70 -87.80\n"
    "DET 309\n"
    "30 -120\n"
    "10 180\n"
    "A&B <\xC3\xA9> \"q\" \xFF\n";
// Seven target lines less the last one, which cannot be read.
constexpr std::size_t kAnswered = 6;
// A station whose name needs escaping in every format.
constexpr char kOddName[] = "JOLIET & <\"\xC3\x9C\"> 'X'";

// A feature as `ogrinfo -al -q` prints it.
struct OgrFeature {
  // The text in brackets on the OGRFeature line. In the KML output this is the name of the folder
  // that holds the feature.
  std::string layer;
  std::map<std::string, std::string> fields;
  std::string geometry;  // WKT
};

// Reads line by line: an OGRFeature line opens a new feature, and the indented lines after it fill
// that one. The line "  label (String) = ORD 309" becomes the field label with the value ORD 309,
// and "  POINT (-87.8 41.6)" becomes the geometry.
std::vector<OgrFeature> ParseOgrinfo(const std::string& text) {
  std::vector<OgrFeature> features;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      features.emplace_back();
      // The prefix is 11 characters long. Searching for the closing bracket from the right keeps a
      // layer name whole when it contains brackets itself.
      features.back().layer = line.substr(11, line.rfind(')') - 11);
      continue;
    }
    // Text before the first feature has nowhere to go, and the test for an empty list also
    // protects the calls to back() below.
    if (features.empty() || line.rfind("  ", 0) != 0) continue;
    const std::string body = line.substr(2);
    const std::size_t typed = body.find(") = ");
    const std::size_t open = body.find(" (");
    // A field has its type in brackets before the equals sign. Requiring the opening bracket to
    // come first keeps the name and the value from being cut at the wrong places.
    if (typed != std::string::npos && open != std::string::npos && open < typed) {
      features.back().fields[body.substr(0, open)] = body.substr(typed + 4);
    } else if (body.find(" (") != std::string::npos && std::isupper(body[0])) {
      features.back().geometry = body;
    }
  }
  return features;
}

// The numbers of a WKT text, in order, as lon lat pairs.
std::vector<std::pair<double, double>> WktPositions(const std::string& wkt) {
  std::vector<double> numbers;
  const char* p = wkt.c_str();
  while (*p != 0) {
    // Keywords, brackets and commas are stepped over one character at a time. strtod takes a
    // number whole, with its sign, decimals and exponent, and tells where to go on.
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-') {
      char* end = nullptr;
      numbers.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  std::vector<std::pair<double, double>> positions;
  // "LINESTRING (-88 41.5,-87.75 41.5)" gives (-88, 41.5) and (-87.75, 41.5). The geometry must be
  // two-dimensional, since a height would shift the pairs after it. An odd number left at the end
  // is dropped.
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    positions.emplace_back(numbers[i], numbers[i + 1]);
  }
  return positions;
}

// The corners of the JSON answer's cell, counter-clockwise from the
// south-west and closed, as lon lat pairs.
std::vector<std::pair<double, double>> CellRing(const json& cell) {
  const double n = cell["north"], s = cell["south"], w = cell["west"], e = cell["east"];
  // Rings are compared point by point, so a map format must begin at the south-west corner as
  // well; the same ring started elsewhere would fail.
  return {{w, s}, {e, s}, {e, n}, {w, n}, {w, s}};
}

// The JSON answer gives a target's position to 1e-6 degree, the cell's
// edges exactly.
constexpr double kTargetTolerance = 5e-7;
// Leaves room for rounding when a decimal text is read back, far below the sixth decimal.
constexpr double kExact = 1e-9;

void ExpectSamePositions(const std::vector<std::pair<double, double>>& got,
                         const std::vector<std::pair<double, double>>& want,
                         const std::string& what, double tolerance = kExact) {
  // A difference in length stops here, before the loop can index past the shorter list. It ends
  // only this helper, and the calling test continues with its next check.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tolerance) << what << " point " << i;
    EXPECT_NEAR(got[i].second, want[i].second, tolerance) << what << " point " << i;
  }
}

// Twice the signed area of a closed ring: positive counter-clockwise.
double SignedArea(const std::vector<std::pair<double, double>>& ring) {
  // The shoelace sum. The unit square (0,0), (1,0), (1,1), (0,1), (0,0) adds 0 + 1 + 1 + 0 = 2,
  // twice its area, and the opposite direction gives -2. The ring must repeat its first point, or
  // the last edge is missing from the sum. The callers use only the sign.
  double sum = 0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
  }
  return sum;
}

// Lines are split before quotes are looked at, so a quoted field must not contain a line break.
// With header set, the first line is dropped.
std::vector<std::vector<std::string>> CsvRows(const std::string& text, bool header) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  if (header) std::getline(in, line);
  while (std::getline(in, line)) rows.push_back(test::CsvFields(line));
  return rows;
}

// Before each test SetUp runs the targets once as JSON and keeps the answers as the reference. The
// test then writes the same targets in another format, reads that file with an outside program and
// compares the two.
class MapFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    NavigationData data = test::JolietData();
    // Station 0 is JOT. The odd name is set before the database is written, so the binary reads it
    // like any other name and has to escape it on output.
    data.stations[0].name = kOddName;
    test::WriteDatabase(dir_ / "navdata.sqlite", data);
    dir_.Write("targets.txt", kTargets);
    const RunOutput j = Run("\"$KALDERUN\" locate --radius 10 --format json --input targets.txt");
    // Code 1 is the expected result, because the last target cannot be read although the others
    // are answered.
    ASSERT_EQ(j.code, 1) << j.err;
    for (const json& line : test::JsonLines(j.out)) {
      // Leaving out the error keeps answer i at target i + 1 only because the failing target comes
      // last. A bad line further up would shift the later ones.
      if (!line.contains("error")) answers_.push_back(line);
    }
    ASSERT_EQ(answers_.size(), kAnswered);
  }

  // The run in `format` into out.<format>; its exit code is 1 (the last
  // target cannot be read).
  std::string Write(const std::string& format) {
    // The radius and the input are the same as in SetUp. If they differed, the file and the stored
    // answers would describe different searches.
    const RunOutput r = Run("\"$KALDERUN\" locate --radius 10 --format " + format +
                            " --input targets.txt > out." + format);
    EXPECT_EQ(r.code, 1) << r.err;
    return dir_ / ("out." + format);
  }

  RunOutput Run(const std::string& command) {
    return test::RunInFolder(dir_.Path().string(), command);
  }

  // The answer of target n (from 1; the failing target is the last).
  const json& Answer(long long n) const { return answers_.at(static_cast<std::size_t>(n - 1)); }

  kalderun::test::TempDir dir_;
  std::vector<json> answers_;
};

TEST_F(MapFormats, GeoJsonReadByOgrinfo) {
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  const std::string file = Write("geojson");
  // Whole and well-formed by itself.
  const json collection = json::parse(dir_.Read("out.geojson"));
  EXPECT_EQ(collection["type"], "FeatureCollection");

  const RunOutput r = Run("ogrinfo -ro -al -q '" + file + "'");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<OgrFeature> features = ParseOgrinfo(r.out);
  std::map<std::string, int> kinds;
  for (const OgrFeature& f : features) {
    const std::string& kind = f.fields.at("kind");
    ++kinds[kind];
    if (kind == "error") {
      EXPECT_EQ(f.fields.at("input"), "A&B <\xC3\xA9> \"q\" \xEF\xBF\xBD");
      continue;
    }
    const json& a = Answer(std::stoll(f.fields.at("target")));
    const std::vector<std::pair<double, double>> at = WktPositions(f.geometry);
    if (kind == "target") {
      ExpectSamePositions(at, {{a["lon"], a["lat"]}}, "target", kTargetTolerance);
      EXPECT_EQ(f.fields.at("input"), a["input"]);
      EXPECT_EQ(f.fields.at("label"), a["label"].is_null() ? "(null)" : a["label"]);
    } else if (kind == "cell") {
      ExpectSamePositions(at, CellRing(a["cell"]), "cell of " + a["input"].get<std::string>());
      EXPECT_GT(SignedArea(at), 0) << "ring not counter-clockwise";
      EXPECT_EQ(f.fields.at("label"), a["label"]);
      EXPECT_EQ(f.fields.at("chart_ident"), a["chart_ident"]);
    } else if (kind == "quarter") {
      EXPECT_EQ(f.fields.at("label"),
                a["label"].get<std::string>() + a["quarter"].get<std::string>());
      EXPECT_GT(SignedArea(at), 0);
    } else if (kind == "station" || kind == "radial") {
      const json* station = nullptr;
      for (const json& s : a["stations"]) {
        if (s["ident"] == f.fields.at("ident")) station = &s;
      }
      ASSERT_NE(station, nullptr) << f.fields.at("ident");
      EXPECT_EQ(std::stod(f.fields.at("distance")), (*station)["distance"].get<double>());
      if (kind == "radial") {
        ASSERT_EQ(at.size(), 2u);
        EXPECT_NEAR(at[1].first, a["lon"].get<double>(), 1e-6);
        EXPECT_NEAR(at[1].second, a["lat"].get<double>(), 1e-6);
      } else {
        EXPECT_EQ(f.fields.at("name"), (*station)["name"]);
      }
    } else if (kind == "airport") {
      // The bearings as the answer gives them, the magnetic one too.
      bool found = false;
      for (const json& ap : a["airports"]) {
        if (ap["ident"] != f.fields.at("ident")) continue;
        found = true;
        EXPECT_EQ(std::stoi(f.fields.at("bearing_true")), ap["bearing_true"].get<int>());
        EXPECT_EQ(std::stoi(f.fields.at("bearing_magnetic")), ap["bearing_magnetic"].get<int>());
      }
      EXPECT_TRUE(found) << f.fields.at("ident");
    }
  }
  EXPECT_EQ(kinds["target"], static_cast<int>(kAnswered));
  EXPECT_EQ(kinds["cell"], 4);     // two targets are on no chart
  EXPECT_EQ(kinds["quarter"], 3);  // DET 309 names its whole cell
  EXPECT_EQ(kinds["station"], kinds["radial"]);
  EXPECT_EQ(kinds["station"], static_cast<int>(3 * kAnswered));
  EXPECT_GT(kinds["airport"], 0);
  EXPECT_EQ(kinds["error"], 1);
}

TEST_F(MapFormats, KmlReadByOgrinfoAndGpsbabel) {
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  KALDERUN_REQUIRE_PROGRAM("gpsbabel");
  const std::string file = Write("kml");
  const RunOutput r = Run("ogrinfo -ro -al -q '" + file + "'");
  ASSERT_EQ(r.code, 0) << r.err;
  std::set<std::string> folders;
  int cells = 0;
  bool oddName = false;
  for (const OgrFeature& f : ParseOgrinfo(r.out)) {
    folders.insert(f.layer);
    const std::string& kind = f.fields.at("kind");
    const json& a = Answer(std::stoll(f.fields.at("target")));
    EXPECT_EQ(f.layer, a["input"]) << "a feature outside its target's folder";
    if (kind == "cell") {
      ++cells;
      EXPECT_EQ(f.fields.at("Name"), a["label"]);
      ExpectSamePositions(WktPositions(f.geometry), CellRing(a["cell"]), "KML cell");
      const auto style = f.fields.find("Style");  // GDAL's LIBKML driver shows it
      if (style != f.fields.end()) {
        EXPECT_EQ(style->second, "@cell");
      }
    }
    if (kind == "station" && f.fields.at("ident") == "JOT") {
      oddName = true;
      EXPECT_EQ(f.fields.at("Name"), "JOT");
      EXPECT_EQ(f.fields.at("description"), kOddName);
    }
    if (kind == "target") {
      ExpectSamePositions(WktPositions(f.geometry), {{a["lon"], a["lat"]}}, "KML target",
                          kTargetTolerance);
    }
  }
  EXPECT_EQ(cells, 4);
  EXPECT_TRUE(oddName);
  // A folder of features for each target answered.
  EXPECT_EQ(folders.size(), kAnswered);

  const RunOutput b = Run("gpsbabel -i kml -f '" + file + "' -o unicsv -F -");
  ASSERT_EQ(b.code, 0) << b.err;
  const std::vector<std::vector<std::string>> rows = CsvRows(b.out, true);
  int targets = 0;
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 4u);
    if (row[3].rfind("target ", 0) != 0) continue;
    const json& a = Answer(std::stoll(row[3].substr(7)));
    ++targets;
    EXPECT_NEAR(std::stod(row[1]), a["lat"].get<double>(), 1e-6);
    EXPECT_NEAR(std::stod(row[2]), a["lon"].get<double>(), 1e-6);
  }
  EXPECT_EQ(targets, static_cast<int>(kAnswered));
}

// The waypoints of an avionics file: name -> lat, lon.
using Waypoints = std::map<std::string, std::pair<double, double>>;

// Positions here are latitude first, the reverse of the WKT pairs. With the stem 309 the names are
// 309NW, 309NE, 309SE, 309SW and 309CT. The last is the middle of the cell: edges at 41.75 and
// 41.5 put it at latitude 41.625.
void ExpectCornersNamed(const Waypoints& waypoints, const std::string& stem, const json& cell) {
  const double n = cell["north"], s = cell["south"], w = cell["west"], e = cell["east"];
  const std::pair<const char*, std::pair<double, double>> corners[] = {
      {"NW", {n, w}},
      {"NE", {n, e}},
      {"SE", {s, e}},
      {"SW", {s, w}},
      {"CT", {(n + s) / 2, (w + e) / 2}}};
  for (const auto& [corner, at] : corners) {
    const auto found = waypoints.find(stem + corner);
    ASSERT_NE(found, waypoints.end()) << stem << corner;
    EXPECT_NEAR(found->second.first, at.first, 1e-9) << stem << corner;
    EXPECT_NEAR(found->second.second, at.second, 1e-9) << stem << corner;
  }
}

// The names every avionics file of the run gives, checked against the rule,
// against the JSON answer, and among themselves.
void ExpectRunWaypoints(const std::vector<std::string>& order, const Waypoints& waypoints,
                        const std::vector<json>& answers) {
  // The list keeps repeated names and the map does not, so equal sizes mean that each name was
  // used once.
  EXPECT_EQ(order.size(), waypoints.size()) << "a name stands for two waypoints";
  for (const std::string& name : order) EXPECT_TRUE(ValidWaypointName(name)) << name;
  // The order is fixed: a target's own point, then the corners clockwise from the north-west, then
  // the centre, then the next target.
  const std::vector<std::string> firstTargets = {"309T",  "309NW", "309NE", "309SE",
                                                 "309SW", "309CT", "306T",  "306NW"};
  // Must hold before the comparison below, which takes the first eight names by iterator.
  ASSERT_GE(order.size(), firstTargets.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 8), firstTargets);
  ExpectCornersNamed(waypoints, "309", answers[0]["cell"]);
  ExpectCornersNamed(waypoints, "306", answers[1]["cell"]);
  // The second target of ORD 309, and DET 309 whose names are taken.
  EXPECT_TRUE(waypoints.contains("309T2"));
  // DET 309 would also give names beginning with 309, which ORD 309 already has. Its points
  // therefore get numbered names that begin with Z.
  EXPECT_EQ(answers[3]["label"], "DET 309");
  EXPECT_TRUE(waypoints.contains("Z0001"));
  // Looks for a target by position and not by name, so it also covers targets whose point has a
  // substitute name. Each answer needs some waypoint within the rounding of the JSON position in
  // both coordinates.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    bool found = false;
    for (const auto& [name, at] : waypoints) {
      found = found || (std::abs(at.first - answers[i]["lat"].get<double>()) <= kTargetTolerance &&
                        std::abs(at.second - answers[i]["lon"].get<double>()) <= kTargetTolerance);
    }
    EXPECT_TRUE(found) << "no waypoint at target " << answers[i]["input"];
  }
  EXPECT_TRUE(waypoints.contains("T05"));  // on no chart
}

TEST_F(MapFormats, GpxValidReadByGpsbabelAndOgrinfo) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  KALDERUN_REQUIRE_PROGRAM("gpsbabel");
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  const std::string file = Write("gpx");
  const RunOutput valid =
      Run("xmllint --noout --nonet --schema '" KALDERUN_GPX_SCHEMA "' '" + file + "'");
  EXPECT_EQ(valid.code, 0) << valid.err;

  const RunOutput w = Run("gpsbabel -i gpx -f '" + file + "' -o unicsv -F -");
  ASSERT_EQ(w.code, 0) << w.err;
  std::vector<std::string> order;
  Waypoints waypoints;
  for (const auto& row : CsvRows(w.out, true)) {
    ASSERT_GE(row.size(), 4u);
    order.push_back(row[3]);
    // gpsbabel's CSV has six decimals; the corners are exact in them.
    double lon = std::stod(row[2]);
    if (lon == -180) lon = 180;  // written as the same meridian's other name
    waypoints[row[3]] = {std::stod(row[1]), lon};
  }
  // ogrinfo gives the full precision of the target positions.
  const RunOutput o = Run("ogrinfo -ro -q '" + file + "' waypoints");
  ASSERT_EQ(o.code, 0) << o.err;
  for (const OgrFeature& f : ParseOgrinfo(o.out)) {
    const auto at = WktPositions(f.geometry);
    ASSERT_EQ(at.size(), 1u);
    waypoints[f.fields.at("name")] = {at[0].second, at[0].first == -180 ? 180 : at[0].first};
  }
  ExpectRunWaypoints(order, waypoints, answers_);

  // The routes: each cell once, from its north-west corner around and back.
  const RunOutput rte = Run("gpsbabel -r -i gpx -f '" + file + "' -o unicsv -F -");
  ASSERT_EQ(rte.code, 0) << rte.err;
  std::vector<std::string> points;
  for (const auto& row : CsvRows(rte.out, true)) points.push_back(row.at(3));
  const std::vector<std::string> expected = {"309NW", "309NE", "309SE", "309SW", "309NW",
                                             "306NW", "306NE", "306SE", "306SW", "306NW",
                                             "Z0001", "Z0002", "Z0003", "Z0004", "Z0001"};
  EXPECT_EQ(points, expected);
}

// A flight plan's table and route, read with its namespace.
struct FlightPlan {
  bool wellFormed = false;
  std::vector<std::string> ids, lats, lons, types, comments;
  std::vector<std::string> route, routeName, index, created;
};

FlightPlan ReadFlightPlan(const std::string& text) {
  FlightPlan plan;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "out.fpl", nullptr,
                                XML_PARSE_NONET);
  if (doc == nullptr) return plan;
  plan.wellFormed = true;
  xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
  xmlXPathRegisterNs(xpath, BAD_CAST "fp",
                     BAD_CAST "http://www8.garmin.com/xmlschemas/FlightPlan/v1");
  const auto texts = [&](const char* path) { return kalderun::test::NodeTexts(xpath, path); };
  plan.ids = texts("/fp:flight-plan/fp:waypoint-table/fp:waypoint/fp:identifier");
  plan.lats = texts("/fp:flight-plan/fp:waypoint-table/fp:waypoint/fp:lat");
  plan.lons = texts("/fp:flight-plan/fp:waypoint-table/fp:waypoint/fp:lon");
  plan.types = texts("/fp:flight-plan/fp:waypoint-table/fp:waypoint/fp:type");
  plan.comments = texts("/fp:flight-plan/fp:waypoint-table/fp:waypoint/fp:comment");
  plan.route = texts("/fp:flight-plan/fp:route/fp:route-point/fp:waypoint-identifier");
  plan.routeName = texts("/fp:flight-plan/fp:route/fp:route-name");
  plan.index = texts("/fp:flight-plan/fp:route/fp:flight-plan-index");
  plan.created = texts("/fp:flight-plan/fp:created");
  xmlXPathFreeContext(xpath);
  xmlFreeDoc(doc);
  return plan;
}

TEST_F(MapFormats, FlightPlanRoutePointsNameTableWaypoints) {
  Write("fpl");
  const FlightPlan plan = ReadFlightPlan(dir_.Read("out.fpl"));
  ASSERT_TRUE(plan.wellFormed);
  const std::vector<std::string>&ids = plan.ids, &lats = plan.lats, &lons = plan.lons,
        &types = plan.types, &comments = plan.comments, &route = plan.route,
        &routeName = plan.routeName;
  ASSERT_EQ(ids.size(), lats.size());
  ASSERT_EQ(ids.size(), lons.size());
  ASSERT_EQ(ids.size(), comments.size());
  Waypoints waypoints;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(types[i], "USER WAYPOINT");
    // Comments are held to 25 characters, and the next check to capitals, digits and spaces.
    EXPECT_LE(comments[i].size(), 25u) << comments[i];
    EXPECT_EQ(comments[i].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "),
              std::string::npos)
        << comments[i];
    const double lon = std::stod(lons[i]);
    waypoints[ids[i]] = {std::stod(lats[i]), lon == -180 ? 180 : lon};
  }
  ExpectRunWaypoints(ids, waypoints, answers_);
  // Index 1 is the first corner, because the target's own point 309T comes before it.
  EXPECT_EQ(comments[1], "ORD 309 NW CORNER");
  // Three cells times five points, as in the GPX routes, but here joined in one route.
  ASSERT_EQ(route.size(), 15u);
  for (const std::string& point : route) EXPECT_TRUE(waypoints.contains(point)) << point;
  EXPECT_EQ(route[0], "309NW");
  EXPECT_EQ(route[4], "309NW");
  EXPECT_EQ(routeName, std::vector<std::string>{"3 CELLS"});
}

TEST_F(MapFormats, ForeFlightSameNamesAsGpx) {
  Write("foreflight");
  Write("gpx");
  // This format has no header line, so the first row is already a waypoint: name, description,
  // latitude, longitude.
  const std::vector<std::vector<std::string>> rows = CsvRows(dir_.Read("out.foreflight"), false);
  std::vector<std::string> order;
  Waypoints waypoints;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    order.push_back(row[0]);
    waypoints[row[0]] = {std::stod(row[2]), std::stod(row[3])};
  }
  ExpectRunWaypoints(order, waypoints, answers_);
  EXPECT_EQ(rows[0][1], "target 1 in ORD 309B: 41.6667 -87.8333");
  // Targets 1 and 2 take six rows each, a point with four corners and a centre. Target 3 lies in
  // the first cell again and adds only its own point, which comes to row 12.
  EXPECT_EQ(rows[12][1], "target 3 in ORD 309B: 41.70 -87.80");
  // The GPX of the same run names the same points the same way.
  const std::string gpx = dir_.Read("out.gpx");
  for (const std::string& name : order) {
    EXPECT_NE(gpx.find("<name>" + name + "</name>"), std::string::npos) << name;
  }
}

TEST_F(MapFormats, EveryDocumentIsWholeWithoutTargets) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  // A flight plan needs a waypoint: with none, none is written.
  const RunOutput none = Run("\"$KALDERUN\" locate --format fpl < /dev/null");
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "");
  for (const char* format : {"kml", "gpx"}) {
    const std::string name = std::string("empty.") + format;
    const RunOutput r = Run(std::string("\"$KALDERUN\" locate --format ") + format +
                            " < /dev/null > " + name + " && xmllint --noout " + name);
    EXPECT_EQ(r.code, 0) << format << ": " << r.err << dir_.Read(name);
  }
  const RunOutput r = Run("\"$KALDERUN\" locate --format geojson < /dev/null");
  EXPECT_EQ(json::parse(r.out)["features"].size(), 0u) << r.out;
  const RunOutput f = Run("\"$KALDERUN\" locate --format foreflight < /dev/null");
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.out, "");
}

// kalderun cells and kalderun pattern in the same formats, read back by the
// same programs and compared with the commands' own JSON answers.
class SearchMapFormats : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteDatabase(dir_ / "navdata.sqlite", test::JolietData()); }

  RunOutput Run(const std::string& command) {
    return test::RunInFolder(dir_.Path().string(), command);
  }

  // `kalderun ARGS --format FORMAT` into out.FORMAT; the file's path.
  std::string Write(const std::string& args, const std::string& format) {
    const RunOutput r = Run("\"$KALDERUN\" " + args + " --format " + format + " > out." + format);
    // Success is required here, unlike in the MapFormats fixture, since no argument of these
    // searches is meant to fail.
    EXPECT_EQ(r.code, 0) << args << " --format " << format << ": " << r.err;
    return dir_ / ("out." + format);
  }

  std::vector<json> JsonAnswer(const std::string& args) {
    const RunOutput r = Run("\"$KALDERUN\" " + args + " --format json");
    EXPECT_EQ(r.code, 0) << r.err;
    return test::JsonLines(r.out);
  }

  std::vector<OgrFeature> Ogr(const std::string& file) {
    const RunOutput r = Run("ogrinfo -ro -al -q '" + file + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    return ParseOgrinfo(r.out);
  }

  // The rows of gpsbabel's CSV of a file: "-r" for the routes.
  std::vector<std::vector<std::string>> Babel(const std::string& format, const std::string& file,
                                              const char* what = "") {
    // With the default empty text gpsbabel gives waypoints; "-r" makes it give the route points in
    // the same columns.
    const RunOutput r = Run(std::string("gpsbabel ") + what + " -i " + format + " -f '" + file +
                            "' -o unicsv -F -");
    EXPECT_EQ(r.code, 0) << r.err;
    return CsvRows(r.out, true);
  }

  kalderun::test::TempDir dir_;
};

// A small circle, as whole cells and as quarters (the words go to bash -c
// inside single quotes).
const char* const kCircles[] = {"cells --radius 5 \"41.6 -87.9\"",
                                "cells --radius 5 \"41.6 -87.9\" --quarters"};

// The cell's label as the map formats give it: with its quarter.
std::string FullLabel(const json& cell) {
  // For whole cells the quarter is null and the label stands alone; with --quarters ORD 309 and B
  // give ORD 309B.
  return cell["label"].get<std::string>() +
         (cell["quarter"].is_null() ? std::string() : cell["quarter"].get<std::string>());
}

// The great-circle distance in NM on the classic sphere (60 NM a degree).
double SphereNm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRad = M_PI / 180;
  // The haversine formula, which stays accurate over a few miles. For two points one degree of
  // latitude apart this is sin² 0.5°, and the return line gives 2 × 0.5 × 60 = 60 NM.
  const double a = std::pow(std::sin((lat2 - lat1) * kRad / 2), 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) *
                       std::pow(std::sin((lon2 - lon1) * kRad / 2), 2);
  return 2 * std::asin(std::sqrt(a)) / kRad * 60;
}

TEST_F(SearchMapFormats, CellsAsMapLayersReadByOgrinfo) {
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  for (const std::string args : kCircles) {
    std::vector<json> cells = JsonAnswer(args);
    ASSERT_GE(cells.size(), 3u) << args;
    const json summary = cells.back()["summary"];
    cells.pop_back();
    for (const char* format : {"geojson", "kml"}) {
      const std::string what = args + " " + format;
      std::size_t seen = 0, areas = 0;
      for (const OgrFeature& f : Ogr(Write(args, format))) {
        const std::vector<std::pair<double, double>> at = WktPositions(f.geometry);
        if (f.fields.at("kind") == "area") {
          ++areas;
          EXPECT_EQ(std::stoul(f.fields.at("cells")), cells.size()) << what;
          EXPECT_EQ(std::stod(f.fields.at("area")), summary["area"].get<double>()) << what;
          ASSERT_GT(at.size(), 100u) << what;
          EXPECT_EQ(at.front(), at.back()) << what << ": the circle's ring is not closed";
          EXPECT_GT(SignedArea(at), 0) << what;
          for (const auto& [lon, lat] : at) EXPECT_NEAR(SphereNm(41.6, -87.9, lat, lon), 5, 1e-6);
          continue;
        }
        ASSERT_EQ(f.fields.at("kind"), "cell") << what;
        const json& c = cells.at(std::stoul(f.fields.at("number")) - 1);
        ++seen;
        ExpectSamePositions(at, CellRing(c["cell"]), what + " " + FullLabel(c));
        EXPECT_GT(SignedArea(at), 0) << what;
        EXPECT_EQ(f.fields.at(format == std::string("kml") ? "Name" : "label"), FullLabel(c));
        EXPECT_EQ(f.fields.at("chart_ident"), c["chart_ident"]);
        EXPECT_EQ(std::stoi(f.fields.at("grid")), c["grid"].get<int>());
        EXPECT_EQ(std::stod(f.fields.at("coverage")), c["coverage"].get<double>()) << what;
        EXPECT_EQ(std::stod(f.fields.at("distance")), c["distance"].get<double>()) << what;
      }
      EXPECT_EQ(seen, cells.size()) << what;
      EXPECT_EQ(areas, 1u) << what;
    }
  }
}

TEST_F(SearchMapFormats, CellsAsWaypointsRoutedAroundEachCell) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  KALDERUN_REQUIRE_PROGRAM("gpsbabel");
  for (const std::string args : kCircles) {
    std::vector<json> cells = JsonAnswer(args);
    cells.pop_back();
    const std::string gpx = Write(args, "gpx");
    const RunOutput valid =
        Run("xmllint --noout --nonet --schema '" KALDERUN_GPX_SCHEMA "' '" + gpx + "'");
    EXPECT_EQ(valid.code, 0) << valid.err;
    std::vector<std::string> order;
    Waypoints gpxPoints;
    for (const auto& row : Babel("gpx", gpx)) {
      order.push_back(row.at(3));
      gpxPoints[row.at(3)] = {std::stod(row.at(1)), std::stod(row.at(2))};
    }
    EXPECT_EQ(order.size(), gpxPoints.size()) << args << ": a name stands for two waypoints";
    for (const std::string& name : order) EXPECT_TRUE(ValidWaypointName(name)) << name;

    // Each cell's route from its north-west corner around and back, in the
    // answer's order; its points are the waypoints of those names.
    const auto routes = Babel("gpx", gpx, "-r");
    ASSERT_EQ(routes.size(), 5 * cells.size()) << args;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const json& box = cells[i]["cell"];
      const double n = box["north"], s = box["south"], w = box["west"], e = box["east"];
      const std::pair<double, double> corners[] = {{n, w}, {n, e}, {s, e}, {s, w}, {n, w}};
      for (std::size_t k = 0; k < 5; ++k) {
        const auto& row = routes[5 * i + k];
        const std::string what = args + " " + FullLabel(cells[i]) + " point " + std::to_string(k);
        EXPECT_NEAR(std::stod(row.at(1)), corners[k].first, 5.1e-7) << what;
        EXPECT_NEAR(std::stod(row.at(2)), corners[k].second, 5.1e-7) << what;
        ASSERT_TRUE(gpxPoints.contains(row.at(3))) << what;
        EXPECT_NEAR(gpxPoints[row.at(3)].first, corners[k].first, 5.1e-7) << what;
      }
    }

    // The flight plan: the same names, exact corners, the route through them.
    Write(args, "fpl");
    const FlightPlan plan = ReadFlightPlan(dir_.Read("out.fpl"));
    ASSERT_TRUE(plan.wellFormed) << args;
    EXPECT_EQ(plan.ids, order) << args;
    Waypoints table;
    for (std::size_t i = 0; i < plan.ids.size(); ++i) {
      table[plan.ids[i]] = {std::stod(plan.lats[i]), std::stod(plan.lons[i])};
    }
    ASSERT_EQ(plan.route.size(), 5 * cells.size());
    for (std::size_t i = 0; i < plan.route.size(); ++i) {
      ASSERT_TRUE(table.contains(plan.route[i])) << plan.route[i];
      EXPECT_EQ(plan.route[i], routes[i].at(3));
      EXPECT_NEAR(table[plan.route[i]].first, std::stod(routes[i].at(1)), 5.1e-7);
    }
    const json& first = cells[0]["cell"];
    EXPECT_EQ(table[plan.route[0]],
              std::make_pair(first["north"].get<double>(), first["west"].get<double>()));
    EXPECT_EQ(table[plan.route[2]],
              std::make_pair(first["south"].get<double>(), first["east"].get<double>()));

    // ForeFlight's list: the same names and positions as the flight plan's.
    Write(args, "foreflight");
    const auto rows = CsvRows(dir_.Read("out.foreflight"), false);
    ASSERT_EQ(rows.size(), order.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at(0), order[i]);
      EXPECT_EQ(std::make_pair(std::stod(rows[i].at(2)), std::stod(rows[i].at(3))),
                table[order[i]]);
    }
  }
}

TEST_F(SearchMapFormats, PatternsWaypointByWaypointInEveryFormat) {
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  KALDERUN_REQUIRE_PROGRAM("gpsbabel");
  const std::pair<const char*, const char*> patterns[] = {
      {"pattern parallel \"ORD 309\" --spacing 2 --start se", "PARALLEL ORD 309"},
      {"pattern square \"41.5 -87.3\" --spacing 1.5 --legs 9 --first 045", "SQUARE 415 873"},
      {"pattern sector JOT270015 --radius 2", "SECTOR JOT270015"},
  };
  for (const auto& [args, routeName] : patterns) {
    const json waypoints = JsonAnswer(args).at(0)["waypoints"];
    ASSERT_GE(waypoints.size(), 10u) << args;
    std::vector<std::pair<double, double>> track;  // lon, lat
    for (const json& w : waypoints) track.emplace_back(w["lon"], w["lat"]);
    const auto expectPoint = [&](std::size_t i, const std::string& name,
                                 const std::vector<std::pair<double, double>>& at,
                                 const std::string& what) {
      ASSERT_LT(i, waypoints.size()) << what;
      EXPECT_EQ(name, waypoints[i]["name"]) << what;
      ExpectSamePositions(at, {track[i]}, what + " " + name, 1e-12);
    };

    for (const char* format : {"geojson", "kml"}) {
      const std::string what = std::string(args) + " " + format;
      std::size_t points = 0, tracks = 0;
      for (const OgrFeature& f : Ogr(Write(args, format))) {
        const std::vector<std::pair<double, double>> at = WktPositions(f.geometry);
        if (f.fields.at("kind") == "track") {
          ++tracks;
          ExpectSamePositions(at, track, what + " track", 1e-12);
          continue;
        }
        ASSERT_EQ(f.fields.at("kind"), "waypoint") << what;
        const std::string& name = f.fields.at(format == std::string("kml") ? "Name" : "name");
        expectPoint(std::stoul(f.fields.at("seq")) - 1, name, at, what);
        EXPECT_EQ(std::stoul(f.fields.at("seq")), ++points) << what << ": not in flight order";
      }
      EXPECT_EQ(points, waypoints.size()) << what;
      EXPECT_EQ(tracks, 1u) << what;
    }
    // gpsbabel reads the KML's points, in flight order.
    const auto rows = Babel("kml", dir_ / "out.kml");
    ASSERT_EQ(rows.size(), waypoints.size()) << args;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at(3), waypoints[i]["name"]);
      EXPECT_NEAR(std::stod(rows[i].at(1)), waypoints[i]["lat"].get<double>(), 5.1e-7);
      EXPECT_NEAR(std::stod(rows[i].at(2)), waypoints[i]["lon"].get<double>(), 5.1e-7);
    }

    // The flight plan's table holds the points, its route flies them in order.
    Write(args, "fpl");
    const FlightPlan plan = ReadFlightPlan(dir_.Read("out.fpl"));
    ASSERT_TRUE(plan.wellFormed) << args;
    ASSERT_EQ(plan.ids.size(), waypoints.size()) << args;
    for (std::size_t i = 0; i < plan.ids.size(); ++i) {
      expectPoint(i, plan.ids[i], {{std::stod(plan.lons[i]), std::stod(plan.lats[i])}},
                  std::string(args) + " fpl");
      EXPECT_EQ(plan.route.at(i), plan.ids[i]);
    }
    EXPECT_EQ(plan.route.size(), waypoints.size());
    EXPECT_EQ(plan.routeName, std::vector<std::string>{routeName});

    Write(args, "foreflight");
    const auto list = CsvRows(dir_.Read("out.foreflight"), false);
    ASSERT_EQ(list.size(), waypoints.size()) << args;
    for (std::size_t i = 0; i < list.size(); ++i) {
      expectPoint(i, list[i].at(0), {{std::stod(list[i].at(3)), std::stod(list[i].at(2))}},
                  std::string(args) + " foreflight");
    }
  }
}

// The flight plans every command writes, through the published limits'
// schema: as one file, or split with --output into numbered plans each
// valid, each starting where the last one ended; on standard output a
// plan over the limits is refused (exit 2) with nothing written.
class FlightPlanLimits : public SearchMapFormats {
 protected:
  // The files of `kalderun ARGS --format FORMAT --output DIR`, as it lists them.
  std::vector<std::string> Parts(const std::string& args, const std::string& format,
                                 const std::string& folder) {
    const RunOutput r =
        Run("\"$KALDERUN\" " + args + " --format " + format + " --output " + folder);
    EXPECT_EQ(r.code, 0) << args << ": " << r.err;
    std::vector<std::string> paths;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) paths.push_back(line);
    return paths;
  }

  void ExpectValid(const std::string& file, const char* schema) {
    const RunOutput valid =
        Run(std::string("xmllint --noout --nonet --schema '") + schema + "' '" + file + "'");
    EXPECT_EQ(valid.code, 0) << file << ": " << valid.err;
  }

  // Plans read in turn: each valid and whole, indexed in turn; their routes
  // joined where one ends and the next begins. The joined route.
  std::vector<std::string> JoinedRoute(const std::vector<std::string>& paths,
                                       std::set<std::string>* names = nullptr) {
    std::vector<std::string> route;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      ExpectValid(dir_ / paths[i], KALDERUN_FPL_SCHEMA);
      const FlightPlan plan = ReadFlightPlan(dir_.Read(paths[i]));
      EXPECT_TRUE(plan.wellFormed) << paths[i];
      EXPECT_EQ(plan.created.size(), 1u) << paths[i];
      if (names) names->insert(plan.ids.begin(), plan.ids.end());
      if (plan.route.empty()) continue;
      EXPECT_EQ(plan.index, std::vector<std::string>{std::to_string(i + 1)}) << paths[i];
      if (paths.size() > 1) {
        EXPECT_NE(plan.routeName.at(0).find("PART " + std::to_string(i + 1)), std::string::npos)
            << plan.routeName.at(0);
      }
      if (!route.empty()) {
        EXPECT_EQ(plan.route.front(), route.back())
            << paths[i] << " does not start where " << paths[i - 1] << " ends";
        route.pop_back();
      }
      route.insert(route.end(), plan.route.begin(), plan.route.end());
    }
    return route;
  }
};

TEST_F(FlightPlanLimits, EveryCommandsFlightPlanValidates) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  dir_.Write("targets.txt", kTargets);
  const char* const commands[] = {
      "locate --radius 10 --input targets.txt",
      "locate JOT270015",
      "cells --radius 5 \"41.6 -87.9\"",
      "cells --radius 5 \"41.6 -87.9\" --quarters",
      "cells --route \"41.5 -88.2; JOT; 41.9 -87.6\" --width 3",
      "pattern parallel \"ORD 309\" --spacing 0.12 --legs ns",
      "pattern square \"41.5 -87.3\" --spacing 1.5 --legs 100 --first 045 --left",
      "pattern sector JOT270015 --radius 2",
  };
  for (const std::string args : commands) {
    const RunOutput r = Run("\"$KALDERUN\" " + args + " --format fpl > plan.fpl");
    EXPECT_LE(r.code, 1) << args << ": " << r.err;
    ExpectValid(dir_ / "plan.fpl", KALDERUN_FPL_SCHEMA);
    const FlightPlan plan = ReadFlightPlan(dir_.Read("plan.fpl"));
    ASSERT_EQ(plan.created.size(), 1u) << args;
    EXPECT_EQ(plan.created[0].back(), 'Z') << args;
    EXPECT_EQ(plan.index, std::vector<std::string>{"1"}) << args;
  }
}

TEST_F(FlightPlanLimits, SeventyMileCircleSplitsIntoPlansThatJoin) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  KALDERUN_REQUIRE_PROGRAM("gpsbabel");
  const std::string circle = "cells --radius 70 \"41.878113 -87.629799\"";
  // On standard output: refused, nothing written, the way out named.
  const RunOutput refused = Run("\"$KALDERUN\" " + circle + " --format fpl");
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("300 route points"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--output"), std::string::npos) << refused.err;

  const std::vector<std::string> paths = Parts(circle, "fpl", "plans");
  ASSERT_EQ(paths, (std::vector<std::string>{"plans/001-cells.fpl", "plans/002-cells.fpl"}));
  // Joined, the plans fly the route the GPX gives around each cell in turn.
  const std::vector<std::string> route = JoinedRoute(paths);
  const std::string gpx = Write(circle, "gpx");
  ExpectValid(gpx, KALDERUN_GPX_SCHEMA);
  std::vector<std::string> whole;
  for (const auto& row : Babel("gpx", gpx, "-r")) whole.push_back(row.at(3));
  EXPECT_GT(whole.size(), 500u);
  EXPECT_EQ(route, whole);
}

// Four sorties over overlapping cells, each a circle's cells and a pattern,
// loaded into one unit: every name has its sortie before it, is at most 6
// capitals and digits with a letter, and no two points share one.
TEST_F(FlightPlanLimits, SortiesLoadedTogetherShareNoName) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  std::map<std::string, std::string> owner;  // name -> the file that has it
  const std::pair<const char*, const char*> sorties[] = {
      {"A", "41.6 -87.9"}, {"A1", "41.65 -87.85"}, {"7", "41.55 -87.95"}, {"7b", "41.6 -87.8"}};
  for (const auto& [sortie, centre] : sorties) {
    std::string prefix = sortie;
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& args :
         {std::string("cells --radius 12 \"") + centre + "\"",
          std::string("pattern square \"") + centre + "\" --spacing 1 --legs 12"}) {
      const std::string file = "sortie-" + prefix + (args[0] == 'c' ? "-cells" : "-pattern");
      for (const char* format : {"fpl", "gpx"}) {
        const RunOutput r = Run("\"$KALDERUN\" " + args + " --sortie " + sortie + " --format " +
                                format + " > " + file + "." + format);
        ASSERT_EQ(r.code, 0) << args << ": " << r.err;
        ExpectValid(dir_ / (file + "." + format),
                    format == std::string("fpl") ? KALDERUN_FPL_SCHEMA : KALDERUN_GPX_SCHEMA);
      }
      const FlightPlan plan = ReadFlightPlan(dir_.Read(file + ".fpl"));
      ASSERT_GT(plan.ids.size(), 12u) << file;
      for (const std::string& id : plan.ids) {
        EXPECT_EQ(id.rfind(prefix, 0), 0u) << id << " in " << file;
        EXPECT_LE(id.size(), 6u) << id;
        EXPECT_NE(id.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", prefix.size()), std::string::npos)
            << id;
        // Within a sortie its circle and its pattern are separate files
        // and may name one point alike only if they are one point; across
        // sorties never.
        const auto [at, fresh] = owner.emplace(id, file);
        if (!fresh) {
          EXPECT_EQ(at->second.substr(0, 8 + prefix.size()), file.substr(0, 8 + prefix.size()))
              << id << " in " << file << " and " << at->second;
        }
      }
    }
  }
  EXPECT_GT(owner.size(), 200u);
}

// "2027-01-03T13:30Z" and ogrinfo's "2027/01/03 13:30:00" alike: the digits
// to the minute.
std::string Minute(const std::string& time) {
  std::string digits;
  for (char c : time) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits.substr(0, 12);
}

// A pattern flown from a base at a time: every map and avionics format
// gives the base, the transit legs and each point's time as the CSV answer
// of the same run has them (its rows: the base, the points, the base).
TEST_F(FlightPlanLimits, PatternFromABaseInEveryFormat) {
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  const std::string args =
      "pattern square \"41.6 -87.9\" --spacing 2 --legs 6 --speed 120 --from KJOT --depart 13:30"
      " --date 2027-01-03 --sortie A1";
  Write(args, "csv");
  // seq,name,description,lat,lon,lat_dm,lon_dm,course_true,course_magnetic,distance,
  // time_minutes,time
  const auto rows = CsvRows(dir_.Read("out.csv"), true);
  ASSERT_EQ(rows.size(), 9u);
  ASSERT_EQ(rows.front().at(1), "KJOT");
  ASSERT_EQ(rows.back().at(1), "KJOT");
  const json answer = JsonAnswer(args).at(0);
  const auto at = [&](std::size_t row) {
    return std::make_pair(std::stod(rows[row].at(4)), std::stod(rows[row].at(3)));
  };
  const std::size_t last = rows.size() - 1;

  for (const char* format : {"geojson", "kml"}) {
    const std::string what = format;
    std::size_t bases = 0, transits = 0, waypoints = 0;
    for (const OgrFeature& f : Ogr(Write(args, format))) {
      const std::string& kind = f.fields.at("kind");
      const auto named = f.fields.find(what == "kml" ? "Name" : "name");
      const std::string name = named == f.fields.end() ? "" : named->second;
      if (kind == "base") {
        ++bases;
        EXPECT_EQ(name, "A1BASE") << what;
        EXPECT_EQ(f.fields.at("ident"), "KJOT") << what;
        EXPECT_EQ(Minute(f.fields.at("time")), Minute(rows[0].at(11))) << what;
        ExpectSamePositions(WktPositions(f.geometry), {at(0)}, what + " base");
      } else if (kind == "waypoint") {
        const std::size_t seq = std::stoul(f.fields.at("seq"));
        ++waypoints;
        EXPECT_EQ(name, rows.at(seq).at(1)) << what;
        EXPECT_EQ(Minute(f.fields.at("time")), Minute(rows[seq].at(11))) << what << " " << name;
      } else if (kind == "transit") {
        // Out from the base's row, back from the last point's.
        const bool out = transits++ == 0;
        const std::size_t from = out ? 0 : last - 1;
        EXPECT_EQ(f.fields.at("from"), out ? "KJOT" : rows[from].at(1)) << what;
        EXPECT_EQ(f.fields.at("to"), out ? rows[1].at(1) : "KJOT") << what;
        for (const auto& [field, column] : {std::pair<const char*, std::size_t>{"course_true", 7},
                                            {"course_magnetic", 8},
                                            {"distance", 9},
                                            {"time_minutes", 10}}) {
          EXPECT_EQ(std::stod(f.fields.at(field)), std::stod(rows[from].at(column)))
              << what << " " << field;
        }
        ExpectSamePositions(WktPositions(f.geometry), {at(from), at(from + 1)}, what + " transit");
      } else {
        ASSERT_EQ(kind, "track") << what;
        EXPECT_EQ(std::stod(f.fields.at("declination")), answer["declination"].get<double>());
        EXPECT_EQ(f.fields.at("magnetic_model"), "WMM-2025") << what;
        for (const char* sun : {"sunrise", "sunset", "civil_twilight_end"}) {
          EXPECT_EQ(Minute(f.fields.at(sun)), Minute(answer[sun])) << what << " " << sun;
        }
      }
    }
    EXPECT_EQ(bases, 1u) << what;
    EXPECT_EQ(transits, 2u) << what;
    EXPECT_EQ(waypoints, rows.size() - 2) << what;
  }

  // GPX: the base once as a waypoint; the route from it and back, each
  // point with its time.
  const std::string gpx = Write(args, "gpx");
  ExpectValid(gpx, KALDERUN_GPX_SCHEMA);
  const RunOutput points = Run("ogrinfo -ro -q '" + gpx + "' route_points waypoints");
  ASSERT_EQ(points.code, 0) << points.err;
  std::size_t routed = 0, baseWaypoints = 0;
  for (const OgrFeature& f : ParseOgrinfo(points.out)) {
    if (f.layer == "waypoints") {
      baseWaypoints += f.fields.at("name") == "A1BASE";
      continue;
    }
    ASSERT_LT(routed, rows.size());
    const std::size_t row = routed++;
    EXPECT_EQ(f.fields.at("name"),
              row == 0 || row == last ? std::string("A1BASE") : rows[row].at(1));
    EXPECT_EQ(Minute(f.fields.at("time")), Minute(rows[row].at(11))) << row;
    ExpectSamePositions(WktPositions(f.geometry), {at(row)}, "gpx route point");
  }
  EXPECT_EQ(routed, rows.size());
  EXPECT_EQ(baseWaypoints, 1u);

  // The flight plan: the base a user waypoint of the table, once, and the
  // route's first and last point.
  const std::string fpl = Write(args, "fpl");
  ExpectValid(fpl, KALDERUN_FPL_SCHEMA);
  const FlightPlan plan = ReadFlightPlan(dir_.Read("out.fpl"));
  ASSERT_EQ(plan.ids.size(), rows.size() - 1);
  EXPECT_EQ(plan.ids.front(), "A1BASE");
  EXPECT_EQ(plan.types.front(), "USER WAYPOINT");
  EXPECT_EQ(plan.comments.front(), "AIRPORT KJOT");
  ASSERT_EQ(plan.route.size(), rows.size());
  EXPECT_EQ(plan.route.front(), "A1BASE");
  EXPECT_EQ(plan.route.back(), "A1BASE");

  // ForeFlight: the base once, first.
  Write(args, "foreflight");
  const auto list = CsvRows(dir_.Read("out.foreflight"), false);
  ASSERT_EQ(list.size(), rows.size() - 1);
  EXPECT_EQ(list.front().at(0), "A1BASE");
  ExpectSamePositions({{std::stod(list[0].at(3)), std::stod(list[0].at(2))}}, {at(0)},
                      "foreflight base");
}

TEST_F(FlightPlanLimits, ManyTargetsSplitByRouteAndByTable) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  // 80 targets in cells of their own (400 route points), and 3100 in one
  // cell (a table of 3106 waypoints, a route of 5).
  std::string spread, crowded;
  for (int i = 0; i < 80; ++i) {
    const int row = i / 10, column = i % 10;
    spread +=
        std::to_string(41.1 + 0.25 * row) + " " + std::to_string(-88.9 + 0.25 * column) + "\n";
  }
  for (int i = 0; i < 3100; ++i) {
    crowded += "41.6" + std::to_string(1000 + i) + " -87.81\n";
  }
  dir_.Write("spread.txt", spread);
  dir_.Write("crowded.txt", crowded);
  for (const char* input : {"spread.txt", "crowded.txt"}) {
    const std::string args = std::string("locate --stations 1 --input ") + input;
    const RunOutput refused = Run("\"$KALDERUN\" " + args + " --format fpl");
    EXPECT_EQ(refused.code, 2) << input;
    EXPECT_EQ(refused.out, "") << input;
    EXPECT_NE(refused.err.find("--output"), std::string::npos) << refused.err;

    const std::vector<std::string> paths = Parts(args, "fpl", std::string("out-") + input);
    EXPECT_EQ(paths.size(), 2u) << input;
    std::set<std::string> names;
    const std::vector<std::string> route = JoinedRoute(paths, &names);
    // Every target's waypoint is in some plan, and every cell flown around.
    std::size_t targets = 0;
    for (const std::string& name : names) {
      targets += name.find('T') != std::string::npos && !name.ends_with("CT");
    }
    EXPECT_EQ(targets, input == std::string("spread.txt") ? 80u : 3100u) << input;
    EXPECT_EQ(route.size(), input == std::string("spread.txt") ? 400u : 5u) << input;
  }
}

}  // namespace
}  // namespace kalderun::locate

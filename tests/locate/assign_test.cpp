// kalderun assign as a whole, run over a small database: its refusals, its
// JSON against kalderun cells' answer for the same area (the same cells,
// each in one sub-area, the same summary), the map formats read back by
// ogrinfo, and the package per aircraft of --output, whose flight plans and
// GPX files validate against their schemas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "locate_fixtures.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using nlohmann::json;
using test::RunOutput;

class AssignTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteDatabase(dir_ / "navdata.sqlite", test::JolietData()); }

  RunOutput Run(const std::string& command) {
    return test::RunInFolder(dir_.Path().string(), command);
  }
  RunOutput Kalderun(const std::string& args) {
    return Run("\"$KALDERUN\" " + args + " --data navdata.sqlite");
  }
  std::vector<json> Json(const std::string& args) {
    const RunOutput r = Kalderun(args + " --format json");
    EXPECT_EQ(r.code, 0) << args << ": " << r.err;
    return test::JsonLines(r.out);
  }

  kalderun::test::TempDir dir_;
};

std::string FullLabel(const json& cell) {
  return cell["label"].get<std::string>() +
         (cell["quarter"].is_null() ? std::string() : cell["quarter"].get<std::string>());
}

TEST_F(AssignTest, BadCommandLinesExitTwoWithTheReason) {
  const struct {
    std::string args;
    const char* reason;
  } cases[] = {
      {"--radius 20 JOT", "--aircraft is needed"},
      {"--aircraft 0 --radius 20 JOT", "1 to 26"},
      {"--aircraft 27 --radius 20 JOT", "1 to 26"},
      {"--aircraft 2.5 --radius 20 JOT", "1 to 26"},
      {"--aircraft 3", "no area"},
      {"--aircraft 3 --radius 20 JOT --speed 90", "--speed needs --spacing"},
      {"--aircraft 3 --radius 20 JOT --from KJOT", "--from needs --spacing"},
      {"--aircraft 3 --radius 20 JOT --spacing 2 --depart 14:00", "--depart needs --speed"},
      {"--aircraft 3 --radius 20 JOT --spacing 2 --speed 90 --depart 25:00", "HH:MM"},
      {"--aircraft 3 --radius 20 JOT --sortie B", "--sortie is not an option of assign"},
      {"--aircraft 3 --radius 20 JOT --format json --output out", "--output"},
      {"--aircraft 3 --radius 20 JOT --spacing 0", "greater than 0"},
      // Refused once the area's cells are known: a sub-area each at least.
      {"--aircraft 5 --radius 3 \"41.625 -88.125\"", "1 cell for 5 aircraft"},
      // A spacing wider than a sub-area.
      {"--aircraft 2 --radius 10 JOT --spacing 40", "sub-area"},
  };
  for (const auto& c : cases) {
    const RunOutput r = Kalderun("assign " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("Usage: kalderun assign"), std::string::npos) << c.args;
  }
}

// The sub-areas hold the cells of kalderun cells' answer, each once; their
// search areas add up to the area within; the summary is cells' with the
// split's own; each sub-area's cells are its own neighbours.
TEST_F(AssignTest, JsonHoldsEveryCellOnceWithCellsSummary) {
  const struct {
    std::string area;
    int aircraft;
  } cases[] = {
      {"--radius 30 JOT", 4},
      {"--radius 12 \"41.6 -87.9\" --quarters", 3},
      {"--route \"41.5 -88.6; JOT; 41.3 -87.2\" --width 6 --quarters", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    std::vector<json> cells = Json("cells " + c.area);
    ASSERT_GT(cells.size(), 2u);
    const json cellsSummary = cells.back()["summary"];
    cells.pop_back();
    std::map<std::string, json> byLabel;
    for (const json& cell : cells) byLabel[FullLabel(cell)] = cell;

    std::vector<json> lines =
        Json("assign --aircraft " + std::to_string(c.aircraft) + " " + c.area);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.aircraft) + 1);
    const json summary = lines.back()["summary"];
    lines.pop_back();
    for (const auto& [key, value] : cellsSummary.items()) {
      EXPECT_EQ(summary[key], value) << key;
    }
    EXPECT_EQ(summary["aircraft"], c.aircraft);
    EXPECT_TRUE(summary["balanced"].get<bool>()) << summary.dump();
    EXPECT_TRUE(summary["imbalance"].is_null());
    std::set<std::string> seen;
    double total = 0, lastDistance = -1;
    for (std::size_t s = 0; s < lines.size(); ++s) {
      const json& sub = lines[s];
      EXPECT_EQ(sub["subarea"], std::string(1, static_cast<char>('A' + s)));
      EXPECT_EQ(sub["cell_count"].get<std::size_t>(), sub["cells"].size());
      EXPECT_TRUE(sub["pattern"].is_null());
      total += sub["area"].get<double>();
      EXPECT_LE(std::fabs(sub["departure"].get<double>()), 0.10) << sub.dump();
      // From the datum outward, or along the route.
      EXPECT_GE(sub["distance"].get<double>(), lastDistance);
      lastDistance = sub["distance"].get<double>();
      for (const json& label : sub["cells"]) {
        EXPECT_TRUE(byLabel.contains(label)) << label << " is not a cell of the area";
        EXPECT_TRUE(seen.insert(label.get<std::string>()).second) << label << " twice";
      }
    }
    EXPECT_EQ(seen.size(), byLabel.size());
    EXPECT_NEAR(total, cellsSummary["area_within"].get<double>(), 0.05 * c.aircraft + 0.1);
  }
}

// Fourteen whole cells of a corridor, most of them partly inside, allow no
// split for three within 10 % (the best is 20 % off): the answer says the
// spread and why, and warns of it.
TEST_F(AssignTest, SaysTheSpreadWhenTheCellsAllowNoEvenSplit) {
  const std::string args =
      "assign --aircraft 3 --route \"41.5 -88.6; JOT; 41.3 -87.2\" --width 6 --format json";
  const RunOutput r = Kalderun(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  const json summary = lines.back()["summary"];
  EXPECT_FALSE(summary["balanced"].get<bool>());
  EXPECT_EQ(summary["imbalance"],
            "no split within 10 % of the mean exists (every split was tried)");
  double lowest = 1, highest = -1;
  for (std::size_t s = 0; s < 3; ++s) {
    lowest = std::min(lowest, lines[s]["departure"].get<double>());
    highest = std::max(highest, lines[s]["departure"].get<double>());
  }
  EXPECT_EQ(summary["lowest"].get<double>(), lowest);
  EXPECT_EQ(summary["highest"].get<double>(), highest);
  EXPECT_GT(highest, 0.10);
  EXPECT_LT(highest, 0.25);
  EXPECT_NE(r.err.find("warning: search areas from -"), std::string::npos) << r.err;
}

// With --spacing each sub-area's parallel track, its waypoints named after
// its letter, from the base and back; every waypoint within its cells;
// with --depart each point's time, from the take-off to the landing.
TEST_F(AssignTest, EachSubAreaFliesItsOwnTrackUnderItsLetter) {
  std::vector<json> lines = Json(
      "assign --aircraft 3 --radius 15 JOT --spacing 2 --speed 90 --from KJOT --depart 14:00 "
      "--date 2027-01-03");
  ASSERT_EQ(lines.size(), 4u);
  std::vector<json> cells = Json("cells --radius 15 JOT");
  cells.pop_back();
  std::map<std::string, json> byLabel;
  for (const json& cell : cells) byLabel[FullLabel(cell)] = cell;
  std::set<std::string> names;
  for (std::size_t s = 0; s < 3; ++s) {
    const json& sub = lines[s];
    const std::string letter = sub["subarea"];
    const json& p = sub["pattern"];
    ASSERT_TRUE(p.is_object()) << sub.dump();
    EXPECT_EQ(p["sortie"], letter);
    EXPECT_EQ(p["base"], "KJOT");
    const json& points = p["points"];
    ASSERT_GE(points.size(), 4u);
    EXPECT_EQ(points.front()["name"], "KJOT");
    EXPECT_EQ(points.back()["name"], "KJOT");
    EXPECT_EQ(p["depart"], "2027-01-03T14:00Z");
    EXPECT_EQ(points.front()["time"], p["depart"]);
    EXPECT_EQ(points.back()["time"], p["land"]);
    for (std::size_t i = 1; i < points.size(); ++i) {
      EXPECT_GE(points[i]["time"].get<std::string>(), points[i - 1]["time"].get<std::string>());
    }
    double legs = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const json& w = points[i];
      const std::string name = w["name"];
      EXPECT_EQ(name.substr(0, 1), letter) << name;
      EXPECT_TRUE(names.insert(name).second) << name << " named twice";
      // Inside one of the sub-area's cells.
      bool inside = false;
      for (const json& label : sub["cells"]) {
        const json& box = byLabel.at(label)["cell"];
        inside = inside || (w["lat"] <= box["north"] && w["lat"] >= box["south"] &&
                            w["lon"] >= box["west"] && w["lon"] <= box["east"]);
      }
      EXPECT_TRUE(inside) << name << " lies outside sub-area " << letter;
      if (i + 2 < points.size()) legs += points[i]["leg"]["distance"].get<double>();
    }
    EXPECT_NEAR(legs, p["track_distance"].get<double>(), 0.01 * static_cast<double>(points.size()));
    EXPECT_NEAR(p["time_minutes"].get<double>(), p["track_distance"].get<double>() / 90 * 60, 0.1);
  }
}

// A layer per sub-area: KML Folders that ogrinfo reads as layers of their
// own, each with its cells; GeoJSON's features carrying their sub-area.
TEST_F(AssignTest, MapFormatsHoldALayerPerSubArea) {
  KALDERUN_REQUIRE_PROGRAM("ogrinfo");
  const std::string args = "assign --aircraft 4 --radius 20 JOT";
  std::vector<json> lines = Json(args);
  lines.pop_back();
  std::map<std::string, std::set<std::string>> expected;
  for (const json& sub : lines) {
    for (const json& label : sub["cells"]) expected[sub["subarea"]].insert(label);
  }
  ASSERT_EQ(expected.size(), 4u);
  ASSERT_EQ(Kalderun(args + " --format kml > out.kml").code, 0);
  const RunOutput layers = Run("ogrinfo -ro -q out.kml");
  ASSERT_EQ(layers.code, 0) << layers.err;
  for (const auto& [letter, labels] : expected) {
    const RunOutput layer = Run("ogrinfo -ro -q out.kml " + letter);
    ASSERT_EQ(layer.code, 0) << letter << ": " << layers.out << layer.err;
    std::set<std::string> got;
    std::istringstream in(layer.out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("Name (String) = ");
      if (at != std::string::npos) got.insert(line.substr(at + 16));
    }
    got.erase(letter);  // the layer's own point
    EXPECT_EQ(got, labels) << letter;
  }

  ASSERT_EQ(Kalderun(args + " --format geojson > out.geojson").code, 0);
  const json collection = json::parse(dir_.Read("out.geojson"));
  std::map<std::string, std::set<std::string>> fromGeoJson;
  std::size_t points = 0;
  for (const json& f : collection["features"]) {
    const json& p = f["properties"];
    if (p["kind"] == "subarea") ++points;
    if (p["kind"] == "cell") fromGeoJson[p["subarea"]].insert(p["label"].get<std::string>());
  }
  EXPECT_EQ(points, 4u);
  EXPECT_EQ(fromGeoJson, expected);
}

// --output: the area's page, then a folder per aircraft with its sheet, its
// flight plan and its GPX, both valid against their schemas and named
// after the aircraft's letter.
TEST_F(AssignTest, OutputIsAPackagePerAircraft) {
  KALDERUN_REQUIRE_PROGRAM("xmllint");
  const RunOutput r = Kalderun(
      "assign --aircraft 3 --radius 15 JOT --spacing 2 --speed 90 --from KJOT --format pdf "
      "--output sorties");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sorties/000-area.pdf")) << r.out;
  for (const std::string letter : {"A", "B", "C"}) {
    const std::string folder = dir_ / ("sorties/" + letter);
    EXPECT_TRUE(std::filesystem::exists(folder + "/001-" + letter + ".pdf")) << r.out;
    for (const auto& [extension, schema] :
         {std::pair{"fpl", KALDERUN_FPL_SCHEMA}, std::pair{"gpx", KALDERUN_GPX_SCHEMA}}) {
      const std::string file = folder + "/001-" + letter + "-subarea." + extension;
      ASSERT_TRUE(std::filesystem::exists(file)) << file << " not in " << r.out;
      const RunOutput valid =
          Run(std::string("xmllint --noout --nonet --schema '") + schema + "' '" + file + "'");
      EXPECT_EQ(valid.code, 0) << file << ": " << valid.err;
      const std::string text =
          dir_.Read("sorties/" + letter + "/001-" + letter + "-subarea." + extension);
      EXPECT_NE(text.find(">" + letter + "P01<"), std::string::npos) << file;
      EXPECT_NE(text.find(">" + letter + "BASE<"), std::string::npos) << file;
      for (const std::string other : {"A", "B", "C"}) {
        if (other != letter) {
          EXPECT_EQ(text.find(">" + other + "P01<"), std::string::npos) << file;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kalderun::locate

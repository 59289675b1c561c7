// Waypoint names: the forms a crew reads, the limits every avionics format
// takes, one name per point and no name twice in a file.
#include "calc/waypoint_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kalderun {
namespace {

// Each row breaks one rule or sits at its edge. ZZZZZ shows that letters alone will do, so AB is
// refused for its length, while 309 and 12345 have a fitting length but no letter. The last row is
// four bytes long, which would fit, and is refused for its two bytes outside ASCII.
TEST(ValidWaypointName, Limits) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"309NW", true},  {"T01", true},    {"ZZZZZ", true},  {"A00", true},
      {"AB", false},    {"309", false},   {"12345", false}, {"309NWX", false},
      {"309nw", false}, {"309 N", false}, {"", false},      {"\xC3\x89T1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidWaypointName(c.name), c.valid) << c.name;
}

TEST(WaypointNamer, CellPoints) {
  // The third member is the quarter; 0 asks for the whole cell.
  const WaypointCell ord309{"ORD", 309, 0};
  const struct {
    WaypointCell cell;
    CellPoint point;
    const char* name;
    const char* description;
  } cases[] = {
      {ord309, CellPoint::kNorthWest, "309NW", "ORD 309 north-west corner"},
      {ord309, CellPoint::kNorthEast, "309NE", "ORD 309 north-east corner"},
      {ord309, CellPoint::kSouthEast, "309SE", "ORD 309 south-east corner"},
      {ord309, CellPoint::kSouthWest, "309SW", "ORD 309 south-west corner"},
      {ord309, CellPoint::kCentre, "309CT", "ORD 309 centre"},
      {ord309, CellPoint::kNorth, "309N", "ORD 309 middle of the north edge"},
      {ord309, CellPoint::kWest, "309W", "ORD 309 middle of the west edge"},
      {{"SEA", 5, 0}, CellPoint::kNorthWest, "005NW", "SEA 005 north-west corner"},
      {{"ORD", 310, 'B'}, CellPoint::kCentre, "310B", "ORD 310B centre"},
      {{"ORD", 310, 'C'}, CellPoint::kCentre, "310C", "ORD 310C centre"},
      // A quarter's corners are its cell's corners, mid-edges and centre.
      {{"ORD", 311, 'A'}, CellPoint::kNorthWest, "311NW", "ORD 311A north-west corner"},
      {{"ORD", 311, 'A'}, CellPoint::kNorthEast, "311N", "ORD 311A north-east corner"},
      {{"ORD", 311, 'A'}, CellPoint::kSouthEast, "311CT", "ORD 311A south-east corner"},
      {{"ORD", 311, 'A'}, CellPoint::kSouthWest, "311W", "ORD 311A south-west corner"},
      {{"ORD", 311, 'D'}, CellPoint::kNorthWest, "311CT", "ORD 311D north-west corner"},
      {{"ORD", 311, 'D'}, CellPoint::kNorthEast, "311E", "ORD 311D north-east corner"},
      {{"ORD", 311, 'D'}, CellPoint::kSouthEast, "311SE", "ORD 311D south-east corner"},
      {{"ORD", 311, 'D'}, CellPoint::kSouthWest, "311S", "ORD 311D south-west corner"},
      {{"ORD", 311, 'B'}, CellPoint::kSouthWest, "311CT", "ORD 311B south-west corner"},
      {{"ORD", 311, 'C'}, CellPoint::kNorthEast, "311CT", "ORD 311C north-east corner"},
  };
  // One namer serves every row, so rows that mean the same point must get the same name back:
  // 311CT comes from the inner corners of all four quarters. If those counted as separate points,
  // the second would clash and be given a Z name.
  WaypointNamer namer;
  for (const auto& c : cases) {
    const std::optional<WaypointName> name = namer.Cell(c.cell, c.point);
    ASSERT_TRUE(name) << c.description;
    EXPECT_EQ(name->name, c.name) << c.description;
    // The description follows the cell and point asked for, even where the name was first given
    // through another quarter.
    EXPECT_EQ(name->description, c.description);
  }
}

TEST(WaypointNamer, SamePointSameNameOtherPointOtherName) {
  WaypointNamer namer;
  const auto first = namer.Cell({"ORD", 309, 0}, CellPoint::kNorthWest);
  const auto again = namer.Cell({"ORD", 309, 0}, CellPoint::kNorthWest);
  // Quarter A is the north-west one, so its north-west corner is the whole cell's and must not
  // count as a fresh point.
  const auto viaQuarter = namer.Cell({"ORD", 309, 'A'}, CellPoint::kNorthWest);
  ASSERT_TRUE(first && again && viaQuarter);
  EXPECT_TRUE(first->fresh);
  EXPECT_FALSE(again->fresh);
  EXPECT_FALSE(viaQuarter->fresh);
  EXPECT_EQ(again->name, "309NW");
  EXPECT_EQ(viaQuarter->name, "309NW");

  // The same cell number on another chart: another point, so another name,
  // and the same one when it is asked for again.
  const auto other = namer.Cell({"DET", 309, 0}, CellPoint::kNorthWest);
  const auto otherAgain = namer.Cell({"DET", 309, 0}, CellPoint::kNorthWest);
  ASSERT_TRUE(other && otherAgain);
  EXPECT_EQ(other->name, "Z0001");
  EXPECT_TRUE(other->fresh);
  EXPECT_EQ(otherAgain->name, "Z0001");
  EXPECT_EQ(other->description, "DET 309 north-west corner");

  // A cell number has to fit three digits. Outside 0 to 999 there is no name at all, not even a Z
  // one.
  EXPECT_FALSE(namer.Cell({"ORD", 1000, 0}, CellPoint::kCentre));
  EXPECT_FALSE(namer.Cell({"ORD", -1, 0}, CellPoint::kCentre));
}

TEST(WaypointNamer, Targets) {
  WaypointNamer namer;
  const WaypointCell ord309b{"ORD", 309, 'B'};
  std::vector<std::string> names;
  // The tenth name cannot be 309T10, which has six characters, so from there the names drop the
  // cell and use the target number alone.
  for (int n = 1; n <= 11; ++n) names.push_back(namer.Target(n, ord309b)->name);
  const std::vector<std::string> expected = {"309T",  "309T2", "309T3", "309T4", "309T5", "309T6",
                                             "309T7", "309T8", "309T9", "T10",   "T11"};
  EXPECT_EQ(names, expected);
  // Asking for target 1 again must not use up a Z name: Z0001 is still the next one further down.
  // The quarter shows only in the description.
  EXPECT_EQ(namer.Target(1, ord309b)->description, "target 1 in ORD 309B");

  const auto offChart = namer.Target(12, std::nullopt);
  EXPECT_EQ(offChart->name, "T12");
  EXPECT_EQ(offChart->description, "target 12, on no chart");
  EXPECT_EQ(namer.Target(9999, std::nullopt)->name, "T9999");
  // Past four digits, and a number given twice: the next free Z name.
  EXPECT_EQ(namer.Target(10000, std::nullopt)->name, "Z0001");
  // T12 went to the earlier call. Unlike a cell's corner, a target asked for again is not taken to
  // be the same point.
  EXPECT_EQ(namer.Target(12, std::nullopt)->name, "Z0002");
}

TEST(WaypointNamer, PatternPoints) {
  WaypointNamer namer;
  EXPECT_EQ(namer.PatternPoint(0, 1)->name, "P01");
  EXPECT_EQ(namer.PatternPoint(0, 99)->name, "P99");
  EXPECT_EQ(namer.PatternPoint(0, 100)->name, "P100");
  EXPECT_EQ(namer.PatternPoint(0, 12)->description, "pattern point 12");
  // The pattern index counts from 0 but the description from 1. P01 already belongs to the first
  // pattern, so this point gets a Z name.
  const auto second = namer.PatternPoint(1, 1);
  EXPECT_EQ(second->name, "Z0001");
  EXPECT_EQ(second->description, "pattern point 1 of pattern 2");
}

TEST(WaypointNamer, RunsOutOfNamesWithoutRepeatingOne) {
  // Target 0 has no number name, so each takes the next Z name.
  WaypointNamer namer;
  std::size_t given = 0;
  std::string last;
  while (const std::optional<WaypointName> name = namer.Target(0, std::nullopt)) {
    ++given;
    last = name->name;
    // Stops the loop if the namer never runs out. The bound is 36^4 = 1,679,616, one more than the
    // names expected, as Z0000 is not given.
    ASSERT_LE(given, 36u * 36 * 36 * 36);
  }
  EXPECT_EQ(given, 36u * 36 * 36 * 36 - 1);  // Z0001..ZZZZZ
  EXPECT_EQ(last, "ZZZZZ");
  // The names of the other lists are still there; a clash has nowhere to go.
  EXPECT_EQ(namer.Cell({"ORD", 309, 0}, CellPoint::kCentre)->name, "309CT");
  EXPECT_FALSE(namer.Cell({"DET", 309, 0}, CellPoint::kCentre));
  EXPECT_EQ(namer.PatternPoint(0, 1)->name, "P01");
}

// A file of many targets over several charts, with their cells' corners and
// centres, the quarters' centres and a long pattern: every name is valid and
// no name stands for two points.
TEST(WaypointNamer, UniqueAcrossAManyPointFile) {
  WaypointNamer namer;
  std::set<std::string> seen;
  std::size_t points = 0;
  // The assertion leaves only this lambda, so one missing name does not end the loops below. Names
  // that are not fresh are checked for form but not counted, since they repeat a point already
  // seen.
  const auto add = [&](const std::optional<WaypointName>& name) {
    ASSERT_TRUE(name);
    EXPECT_TRUE(ValidWaypointName(name->name)) << name->name;
    if (!name->fresh) return;
    ++points;
    EXPECT_TRUE(seen.insert(name->name).second) << name->name << " twice";
  };
  // The same cell numbers on four charts make the corner and centre names clash on purpose.
  const char* charts[] = {"ORD", "DET", "SEA", "MIA"};
  long long target = 0;
  for (const char* chart : charts) {
    for (int grid = 0; grid < 1000; grid += 7) {
      for (char quarter : {'\0', 'A', 'B', 'C', 'D'}) {
        const WaypointCell cell{chart, grid, quarter};
        add(namer.Target(++target, cell));
        // With its quarters, a cell asks for 25 points, of which 13 differ: four corners, four
        // mid-edges, its centre and four quarter centres.
        for (CellPoint p : {CellPoint::kNorthWest, CellPoint::kNorthEast, CellPoint::kSouthEast,
                            CellPoint::kSouthWest, CellPoint::kCentre}) {
          add(namer.Cell(cell, p));
        }
      }
    }
  }
  for (int pattern = 0; pattern < 3; ++pattern) {
    for (int n = 1; n <= 300; ++n) add(namer.PatternPoint(pattern, n));
  }
  EXPECT_EQ(seen.size(), points);
  // Guards against a run that tests too little. 143 cells on 4 charts give 2,860 targets and 7,436
  // cell points; with 900 pattern points that makes 11,196.
  EXPECT_GT(points, 10000u);
}

// A sortie's prefix before every name, within 6 characters with a letter;
// after two characters the short forms. Sorties whose prefixes are a
// character and that character and another (Z and Z3 or ZZ, T and T0, 3
// and 30, P and P0) name many points of the same cells, targets and patterns, Z
// names included, and no two of their names are one.
TEST(WaypointNamer, SortiesNeverShareAName) {
  const WaypointCell ord309{"ORD", 309, 0};
  WaypointNamer one("A");
  WaypointNamer two("A1");
  EXPECT_EQ(one.Cell(ord309, CellPoint::kNorthWest)->name, "A309NW");
  EXPECT_EQ(one.Cell(ord309, CellPoint::kCentre)->name, "A309CT");
  const struct {
    CellPoint point;
    const char* name;
  } compact[] = {{CellPoint::kNorthWest, "A1309F"}, {CellPoint::kNorthEast, "A1309G"},
                 {CellPoint::kSouthEast, "A1309H"}, {CellPoint::kSouthWest, "A1309J"},
                 {CellPoint::kCentre, "A1309M"},    {CellPoint::kNorth, "A1309N"}};
  for (const auto& c : compact) EXPECT_EQ(two.Cell(ord309, c.point)->name, c.name);
  EXPECT_EQ(two.Cell({"ORD", 309, 'B'}, CellPoint::kCentre)->name, "A1309B");
  EXPECT_EQ(two.Target(1, ord309)->name, "A1309T");
  EXPECT_EQ(two.Target(2, ord309)->name, "A1T02");  // 309T2 has no room
  EXPECT_EQ(two.PatternPoint(0, 7)->name, "A1P07");
  EXPECT_TRUE(ValidSortie("Z9"));
  for (const char* bad : {"", "ABC", "a", "A-", "Ã"}) EXPECT_FALSE(ValidSortie(bad)) << bad;

  std::set<std::string> all;
  std::size_t count = 0;
  for (const char* sortie : {"Z", "Z3", "ZZ", "T", "T0", "3", "30", "P", "P0"}) {
    WaypointNamer namer(sortie);
    const auto add = [&](const std::optional<WaypointName>& name) {
      ASSERT_TRUE(name) << sortie;
      if (!name->fresh) return;
      const std::string& n = name->name;
      EXPECT_EQ(n.rfind(sortie, 0), 0u) << n;
      EXPECT_LE(n.size(), 6u) << n;
      EXPECT_NE(n.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", std::string(sortie).size()),
                std::string::npos)
          << n;
      EXPECT_TRUE(all.insert(n).second) << n << " twice";
      ++count;
    };
    // Two charts' cells with the same numbers, so that the second's take Z names.
    for (const char* chart : {"ORD", "DET"}) {
      for (int grid = 300; grid < 312; ++grid) {
        for (const CellPoint p :
             {CellPoint::kNorthWest, CellPoint::kNorthEast, CellPoint::kSouthEast,
              CellPoint::kSouthWest, CellPoint::kCentre, CellPoint::kNorth, CellPoint::kEast,
              CellPoint::kSouth, CellPoint::kWest}) {
          add(namer.Cell({chart, grid, 0}, p));
        }
        add(namer.Cell({chart, grid, 'C'}, CellPoint::kCentre));
      }
    }
    // Cell 000's quarters: Z and the Z name Z000A would read as ZZ and 000A.
    for (const char q : {'A', 'B', 'C', 'D'}) add(namer.Cell({"ORD", 0, q}, CellPoint::kCentre));
    for (long long t = 1; t <= 400; ++t) add(namer.Target(t, WaypointCell{"ORD", 305, 0}));
    for (int p = 1; p <= 120; ++p) add(namer.PatternPoint(0, p));
    for (int p = 1; p <= 30; ++p) add(namer.PatternPoint(1, p));  // Z names
  }
  EXPECT_EQ(all.size(), count);
  EXPECT_GT(count, 7000u);  // the names above were checked, not passed over as named before
}

}  // namespace
}  // namespace kalderun

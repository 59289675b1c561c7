// The split of an area's cells among aircraft, against its rules as
// properties: every cell in one sub-area, each sub-area joined through
// shared edges (by the test's own reckoning of the boxes, not the code's),
// the search areas within 10 % of their mean where the cells allow it,
// compact, and ordered from the datum outward. The areas are circles,
// corridors and polygons made from a fixed random sequence, so that the
// properties are checked on areas the code was not tuned on.
#include "calc/sub_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <set>
#include <string>

namespace kalderun {
namespace {

// True when the boxes share an edge of positive length (by comparing all
// four edges; corners alone do not count).
bool ShareEdge(const CoveredCell& a, const CoveredCell& b) {
  constexpr double kSame = 1e-9;
  const double across = std::min(a.north, b.north) - std::max(a.south, b.south);
  const double along = std::min(a.east, b.east) - std::max(a.west, b.west);
  const bool sideBySide = std::fabs(a.east - b.west) < kSame || std::fabs(b.east - a.west) < kSame;
  const bool stacked = std::fabs(a.north - b.south) < kSame || std::fabs(b.north - a.south) < kSame;
  return (sideBySide && across > kSame) || (stacked && along > kSame);
}

double Weight(const CoveredCell& c) {
  return c.area * c.coverage;
}

// The sub-area's moment of inertia about its centre over its search area
// squared, in a plane of degrees of arc: 1/(2 pi) = 0.159 for a disc, 1/6
// for a square, about 0.69 for a strip four times as long as it is wide.
double Spread(const std::vector<CoveredCell>& cells, const SubArea& sub) {
  double w = 0, x = 0, y = 0;
  const double cosLat = std::cos(sub.centre.lat * std::numbers::pi / 180);
  for (const std::size_t i : sub.cells) {
    w += Weight(cells[i]);
    x += Weight(cells[i]) * cells[i].centre.lon * cosLat;
    y += Weight(cells[i]) * cells[i].centre.lat;
  }
  x /= w;
  y /= w;
  double inertia = 0, area = 0;
  for (const std::size_t i : sub.cells) {
    const CoveredCell& c = cells[i];
    const double dx = c.centre.lon * cosLat - x, dy = c.centre.lat - y;
    // A box's own inertia beside that of its centre, in its own plane area.
    const double width = (c.east - c.west) * cosLat, height = c.north - c.south;
    const double boxArea = width * height * c.coverage;
    inertia += boxArea * (dx * dx + dy * dy + (width * width + height * height) / 12);
    area += boxArea;
  }
  return inertia / (area * area);
}

struct Checked {
  double worst = 0;         // the largest |departure|
  double leastCompact = 0;  // the largest Spread
};

// The rules every split keeps, whatever the area.
Checked ExpectRules(const std::vector<CoveredCell>& cells, const SubAreaSplit& split,
                    int aircraft) {
  Checked checked;
  EXPECT_EQ(split.subAreas.size(), static_cast<std::size_t>(aircraft));
  std::vector<int> owner(cells.size(), -1);
  double total = 0;
  for (const CoveredCell& c : cells) total += Weight(c);
  const double mean = total / aircraft;
  EXPECT_NEAR(split.mean, mean, 1e-9 * mean);
  for (std::size_t s = 0; s < split.subAreas.size(); ++s) {
    const SubArea& sub = split.subAreas[s];
    EXPECT_EQ(sub.name, static_cast<char>('A' + s));
    EXPECT_FALSE(sub.cells.empty());
    double area = 0;
    for (const std::size_t i : sub.cells) {
      if (i >= cells.size()) {
        ADD_FAILURE() << "cell " << i << " is not one of the cells";
        return checked;
      }
      EXPECT_EQ(owner[i], -1) << "cell " << i << " in two sub-areas";
      owner[i] = static_cast<int>(s);
      area += Weight(cells[i]);
    }
    EXPECT_NEAR(sub.area, area, 1e-9 * area);
    EXPECT_NEAR(sub.departure, (area - mean) / mean, 1e-9);
    checked.worst = std::max(checked.worst, std::fabs(sub.departure));
    // Joined: a search from its first cell through shared edges reaches all.
    std::vector<std::size_t> reached{sub.cells.front()};
    std::set<std::size_t> seen{sub.cells.front()};
    for (std::size_t at = 0; at < reached.size(); ++at) {
      for (const std::size_t j : sub.cells) {
        if (!seen.contains(j) && ShareEdge(cells[reached[at]], cells[j])) {
          seen.insert(j);
          reached.push_back(j);
        }
      }
    }
    EXPECT_EQ(reached.size(), sub.cells.size()) << "sub-area " << sub.name << " is not joined";
    checked.leastCompact = std::max(checked.leastCompact, Spread(cells, sub));
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_NE(owner[i], -1) << "cell " << i << " in no sub-area";
  }
  // Sub-areas that meet along an edge are drawn in other colours.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      if (owner[i] < 0 || owner[j] < 0 || owner[i] == owner[j]) continue;
      if (!ShareEdge(cells[i], cells[j])) continue;
      const SubArea& a = split.subAreas[static_cast<std::size_t>(owner[i])];
      const SubArea& b = split.subAreas[static_cast<std::size_t>(owner[j])];
      EXPECT_NE(a.colour, b.colour) << a.name << " and " << b.name << " meet";
    }
  }
  for (const SubArea& sub : split.subAreas) {
    EXPECT_GE(sub.colour, 0);
    EXPECT_LT(sub.colour, kSubAreaColours);
  }
  EXPECT_EQ(split.balanced, checked.worst <= kSubAreaTolerance + 1e-9);
  EXPECT_EQ(split.imbalance.empty(), split.balanced) << split.imbalance;
  // From the datum outward: the mean distance of the search area grows.
  if (!cells.empty() && cells.front().distance) {
    double last = -1;
    for (const SubArea& sub : split.subAreas) {
      double sum = 0, w = 0;
      for (const std::size_t i : sub.cells) {
        sum += Weight(cells[i]) * *cells[i].distance;
        w += Weight(cells[i]);
      }
      EXPECT_GE(sum / w, last - 1e-9);
      last = sum / w;
    }
  }
  return checked;
}

// A fixed sequence of numbers in [0, 1), the same on every library.
class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : engine_(seed) {}
  double Next() { return static_cast<double>(engine_()) / 4294967296.0; }
  double Between(double low, double high) { return low + (high - low) * Next(); }

 private:
  std::mt19937 engine_;
};

struct Area {
  std::string name;
  std::vector<CoveredCell> cells;
};

// Circles, corridors and star-shaped polygons over the charts' interior.
std::vector<Area> HeldBackAreas() {
  const SphereMeasure sphere(60);
  Sequence next(20270103);
  std::vector<Area> areas;
  for (int i = 0; i < 6; ++i) {
    const GeoPoint centre{next.Between(31, 46), next.Between(-118, -80)};
    const double radius = next.Between(25, 110);
    const bool quarters = i == 5;
    Result<CellsCovered> got =
        CellsOfCircle({centre, quarters ? radius / 3 : radius}, quarters, 60, sphere);
    if (got) areas.push_back({"circle " + std::to_string(i), std::move(got->cells)});
  }
  for (int i = 0; i < 5; ++i) {
    SearchCorridor corridor;
    GeoPoint at{next.Between(32, 45), next.Between(-115, -85)};
    corridor.route.push_back(at);
    const int legs = 1 + static_cast<int>(next.Next() * 3);
    for (int leg = 0; leg < legs; ++leg) {
      at = sphere.Direct(at, next.Between(0, 360), next.Between(60, 180));
      corridor.route.push_back(at);
    }
    corridor.halfWidth = next.Between(3, 20);
    Result<CellsCovered> got = CellsOfCorridor(corridor, false, 60, sphere);
    if (got) areas.push_back({"corridor " + std::to_string(i), std::move(got->cells)});
  }
  for (int i = 0; i < 5; ++i) {
    const GeoPoint centre{next.Between(32, 45), next.Between(-115, -85)};
    const int corners = 5 + static_cast<int>(next.Next() * 5);
    GeoRing ring;
    for (int k = 0; k < corners; ++k) {
      const double angle = 2 * std::numbers::pi * k / corners;
      const double reach = next.Between(0.5, 2.0);
      ring.push_back(
          {centre.lat + reach * std::sin(angle), centre.lon + reach * std::cos(angle) * 1.3});
    }
    Result<CellsCovered> got = CellsOfPolygons({{{ring}}}, false, sphere);
    if (got) areas.push_back({"polygon " + std::to_string(i), std::move(got->cells)});
  }
  return areas;
}

TEST(SubAreasTest, HeldBackAreasKeepEveryRule) {
  const std::vector<Area> areas = HeldBackAreas();
  ASSERT_EQ(areas.size(), 16u);
  int required = 0, shaped = 0;
  for (const Area& area : areas) {
    for (const int aircraft : {2, 3, 4, 5, 6, 7, 8, 20}) {
      if (aircraft == 20 && area.cells.size() < 100) continue;
      SCOPED_TRACE(area.name + ", " + std::to_string(area.cells.size()) + " cells, " +
                   std::to_string(aircraft) + " aircraft");
      const Result<SubAreaSplit> split = SplitIntoSubAreas(area.cells, aircraft);
      ASSERT_TRUE(split) << split.reason();
      const Checked checked = ExpectRules(area.cells, *split, aircraft);
      // Balanced wherever the cells are fine enough for it: none holding
      // more than a tenth of the mean.
      double heaviest = 0;
      for (const CoveredCell& c : area.cells) heaviest = std::max(heaviest, Weight(c));
      if (heaviest <= split->mean / 10) {
        ++required;
        EXPECT_TRUE(split->balanced) << split->imbalance << " (worst " << checked.worst << ")";
      }
      // Compact where the area's shape allows: no sub-area of a circle or a
      // polygon much more strung out than a strip twice as long as wide
      // (0.42), where each has eight cells or more to be shaped of (with
      // fewer, a share of light edge cells can only be a strip along the
      // edge); a corridor's are strips along it.
      if ((area.name.starts_with("circle") || area.name.starts_with("polygon")) &&
          area.cells.size() >= static_cast<std::size_t>(8 * aircraft)) {
        ++shaped;
        EXPECT_LT(checked.leastCompact, 0.45);
      }
    }
  }
  // Most of them fine enough to be held to it.
  EXPECT_GT(required, 50);
  EXPECT_GT(shaped, 40);
}

// A small lattice of cells, one degree square each, rows north to south:
// '#' a cell wholly inside the area, a digit d one d tenths inside.
std::vector<CoveredCell> Lattice(const std::vector<std::string>& rows) {
  std::vector<CoveredCell> cells;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c] == '.') continue;
      CoveredCell cell;
      cell.label = "C" + std::to_string(cells.size());
      cell.north = 40 - static_cast<double>(r);
      cell.south = cell.north - 1;
      cell.west = -100 + static_cast<double>(c);
      cell.east = cell.west + 1;
      cell.centre = {cell.north - 0.5, cell.west + 0.5};
      cell.area = 1;
      cell.coverage = rows[r][c] == '#' ? 1 : (rows[r][c] - '0') / 10.0;
      cells.push_back(cell);
    }
  }
  return cells;
}

// Small areas of uneven cells against every split tried by the test itself
// (each cell to each sub-area, the joined splits kept): wherever one of
// them comes within 10 % of the mean, the split given does too.
TEST(SubAreasTest, BalancedWheneverAnySplitOfFewCellsIs) {
  int possible = 0, impossible = 0;
  const auto check = [&](const std::vector<std::string>& rows, int aircraft) {
    const std::vector<CoveredCell> cells = Lattice(rows);
    std::string shape;
    for (const std::string& row : rows) shape += row + "/";
    SCOPED_TRACE(shape + " for " + std::to_string(aircraft));
    double total = 0;
    for (const CoveredCell& c : cells) total += Weight(c);
    const double mean = total / aircraft;
    bool any = false;
    std::vector<int> owner(cells.size(), 0);
    std::size_t ways = 1;
    for (std::size_t i = 1; i < cells.size(); ++i) ways *= static_cast<std::size_t>(aircraft);
    for (std::size_t way = 0; way < ways && !any; ++way) {
      std::size_t code = way;
      for (std::size_t i = 1; i < cells.size(); ++i) {
        owner[i] = static_cast<int>(code % static_cast<std::size_t>(aircraft));
        code /= static_cast<std::size_t>(aircraft);
      }
      bool even = true, joined = true;
      for (int s = 0; s < aircraft && even && joined; ++s) {
        std::vector<std::size_t> mine;
        double w = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
          if (owner[i] == s) {
            mine.push_back(i);
            w += Weight(cells[i]);
          }
        }
        even = !mine.empty() && std::fabs(w - mean) / mean <= kSubAreaTolerance + 1e-9;
        if (!even) break;
        std::vector<std::size_t> reached{mine.front()};
        std::set<std::size_t> seen{mine.front()};
        for (std::size_t at = 0; at < reached.size(); ++at) {
          for (const std::size_t j : mine) {
            if (!seen.contains(j) && ShareEdge(cells[reached[at]], cells[j])) {
              seen.insert(j);
              reached.push_back(j);
            }
          }
        }
        joined = reached.size() == mine.size();
      }
      any = even && joined;
    }
    const Result<SubAreaSplit> split = SplitIntoSubAreas(cells, aircraft);
    ASSERT_TRUE(split) << split.reason();
    ExpectRules(cells, *split, aircraft);
    if (any) {
      ++possible;
      EXPECT_TRUE(split->balanced) << split->imbalance;
    } else {
      ++impossible;
      EXPECT_FALSE(split->balanced);
    }
  };
  // Where the most compact split is just off and an even one is strung out.
  check({".3482.", "..49..", ".35...", "..2..."}, 4);
  check({".756..", ".552..", ".885..", ".54..."}, 3);
  // Cells grown at random from one on a lattice, each partly inside.
  Sequence next(31);
  for (int round = 0; round < 60; ++round) {
    const int aircraft = 2 + round % 3;
    const std::size_t size = aircraft == 2 ? 13 : aircraft == 3 ? 11 : 9;
    std::vector<std::string> rows(6, std::string(6, '.'));
    rows[2][2] = '5';
    for (std::size_t taken = 1; taken < size;) {
      const auto r = static_cast<std::size_t>(next.Next() * 6);
      const auto c = static_cast<std::size_t>(next.Next() * 6);
      const bool beside = (r > 0 && rows[r - 1][c] != '.') || (r < 5 && rows[r + 1][c] != '.') ||
                          (c > 0 && rows[r][c - 1] != '.') || (c < 5 && rows[r][c + 1] != '.');
      if (rows[r][c] != '.' || !beside) continue;
      rows[r][c] = static_cast<char>('1' + static_cast<int>(next.Next() * 9));
      ++taken;
    }
    check(rows, aircraft);
  }
  // Both kinds met.
  EXPECT_GT(possible, 10);
  EXPECT_GT(impossible, 5);
}

TEST(SubAreasTest, RefusesWhatCannotBeSplit) {
  const std::vector<CoveredCell> three = Lattice({"###"});
  // Two blocks that meet only at a corner: two parts.
  const std::vector<CoveredCell> corners = Lattice({"##..", "##..", "..##", "..##"});
  struct Case {
    const std::vector<CoveredCell>* cells;
    int aircraft;
    std::string reason;
  };
  for (const Case& k : {Case{&three, 5, "3 cells for 5 aircraft"}, Case{&three, 0, "1 to 26"},
                        Case{&three, 27, "1 to 26"}, Case{&corners, 1, "falls into 2 parts"}}) {
    const Result<SubAreaSplit> split = SplitIntoSubAreas(*k.cells, k.aircraft);
    ASSERT_FALSE(split) << k.aircraft;
    EXPECT_NE(split.reason().find(k.reason), std::string::npos) << split.reason();
  }
  // With one aircraft a part, each part is a sub-area of its own.
  const Result<SubAreaSplit> two = SplitIntoSubAreas(corners, 2);
  ASSERT_TRUE(two) << two.reason();
  ExpectRules(corners, *two, 2);
  EXPECT_EQ(two->parts, 2u);
  EXPECT_TRUE(two->balanced);
}

TEST(SubAreasTest, SaysWhyTheCellsAllowNoEvenSplit) {
  struct Case {
    std::vector<std::string> rows;
    int aircraft;
    std::string why;
  };
  for (const Case& k : {
           // Five cells for two: 3 and 2 at best, 20 % off the mean.
           Case{{"#####"}, 2, "no split within 10 %"},
           // One cell each: 7 % over the mean and 14 % under.
           Case{{"##8"}, 3, "one cell each"},
           // One whole cell against three fifths: it alone is over the mean.
           Case{{"#2", "22"}, 2, "cell C0 alone holds 125 %"},
           // Parts of 3 and 1 cells for 2 aircraft: one each.
           Case{{"###.#"}, 2, "2 parts that share no edge take 1 and 1"},
       }) {
    const std::vector<CoveredCell> cells = Lattice(k.rows);
    const Result<SubAreaSplit> split = SplitIntoSubAreas(cells, k.aircraft);
    ASSERT_TRUE(split) << split.reason();
    ExpectRules(cells, *split, k.aircraft);
    EXPECT_FALSE(split->balanced);
    EXPECT_NE(split->imbalance.find(k.why), std::string::npos) << split->imbalance;
  }
}

TEST(SubAreasTest, NeighboursShareAnEdgeEvenAcrossTheAntimeridian) {
  std::vector<CoveredCell> cells = Lattice({"##", "#."});
  CoveredCell west = cells[0];  // 179.5..180 E beside -180..-179.5
  west.west = 179.5;
  west.east = 180;
  CoveredCell east = cells[0];
  east.west = -180;
  east.east = -179.5;
  cells.push_back(west);
  cells.push_back(east);
  const std::vector<std::vector<std::size_t>> near = CellNeighbours(cells);
  const std::vector<std::vector<std::size_t>> expected = {{1, 2}, {0}, {0}, {4}, {3}};
  EXPECT_EQ(near, expected);
}

TEST(SubAreasTest, OrdersAlongTheRoute) {
  const SphereMeasure sphere(60);
  // West to east: A is at the route's start, the last at its end.
  const Result<CellsCovered> cells =
      CellsOfCorridor({{{40, -100}, {40, -96}}, 10}, false, 60, sphere);
  ASSERT_TRUE(cells);
  const Result<SubAreaSplit> split = SplitIntoSubAreas(cells->cells, 4);
  ASSERT_TRUE(split) << split.reason();
  ExpectRules(cells->cells, *split, 4);
  for (std::size_t s = 1; s < split->subAreas.size(); ++s) {
    EXPECT_GT(split->subAreas[s].centre.lon, split->subAreas[s - 1].centre.lon);
  }
  EXPECT_TRUE(split->balanced) << split->imbalance;
}

}  // namespace
}  // namespace kalderun

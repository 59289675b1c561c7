// The cells of the three kinds of area against an independent reckoning on
// the sphere: each candidate cell sampled on a fine lattice of points, each
// point tested against the area by its own distance (a circle), by a search
// along each leg for the nearest point (a corridor) or by ray casting (a
// polygon). The code under test solves each parallel exactly instead.
#include "calc/search_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "calc/grid.h"

namespace kalderun {
namespace {

constexpr double kRad = std::numbers::pi / 180;
constexpr int kSamples = 120;  // per side of a cell, by default

// Arc between two points, degrees, by the spherical law of cosines on
// vectors (not the haversine of the code).
double ArcDegrees(GeoPoint a, GeoPoint b) {
  const double ax = std::cos(a.lat * kRad) * std::cos(a.lon * kRad);
  const double ay = std::cos(a.lat * kRad) * std::sin(a.lon * kRad);
  const double az = std::sin(a.lat * kRad);
  const double bx = std::cos(b.lat * kRad) * std::cos(b.lon * kRad);
  const double by = std::cos(b.lat * kRad) * std::sin(b.lon * kRad);
  const double bz = std::sin(b.lat * kRad);
  return std::acos(std::clamp(ax * bx + ay * by + az * bz, -1.0, 1.0)) / kRad;
}

// The initial bearing from a to b, radians.
double BearingRad(GeoPoint a, GeoPoint b) {
  const double p1 = a.lat * kRad, p2 = b.lat * kRad, dl = (b.lon - a.lon) * kRad;
  return std::atan2(std::sin(dl) * std::cos(p2),
                    std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
}

// The arc from p to the leg a-b (degrees) and the arc along the leg to the
// point nearest p, by the navigator's cross-track and along-track formulas
// (bearings and distances, not the code's planes).
double NearestOnLeg(GeoPoint a, GeoPoint b, GeoPoint p, double& along) {
  const double d13 = ArcDegrees(a, p) * kRad, d12 = ArcDegrees(a, b) * kRad;
  const double turn = BearingRad(a, p) - BearingRad(a, b);
  const double xt = std::asin(std::sin(d13) * std::sin(turn));
  double at = std::acos(std::clamp(std::cos(d13) / std::cos(xt), -1.0, 1.0));
  if (std::cos(turn) < 0) at = -at;
  if (at <= 0) {
    along = 0;
    return d13 / kRad;
  }
  if (at >= d12) {
    along = d12 / kRad;
    return ArcDegrees(b, p);
  }
  along = at / kRad;
  return std::fabs(xt) / kRad;
}

struct Sampled {
  double coverage = 0;
  bool touched = false;
};

// The share of a cell inside, weighted by the cosine of latitude (the area
// element), from points at the centres of a kSamples x kSamples lattice,
// plus the cell's edges for whether it is touched at all.
Sampled Sample(const CoveredCell& cell, const std::function<bool(GeoPoint)>& inside, int n) {
  Sampled s;
  double in = 0, all = 0;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const GeoPoint p{cell.south + (cell.north - cell.south) * i / n,
                       cell.west + (cell.east - cell.west) * j / n};
      if (inside(p)) s.touched = true;
    }
  }
  for (int i = 0; i < n; ++i) {
    const double lat = cell.south + (cell.north - cell.south) * (i + 0.5) / n;
    for (int j = 0; j < n; ++j) {
      const GeoPoint p{lat, cell.west + (cell.east - cell.west) * (j + 0.5) / n};
      const double w = std::cos(lat * kRad);
      all += w;
      if (inside(p)) in += w;
    }
  }
  s.coverage = in / all;
  return s;
}

// Every lattice cell of a box, on a chart, as a CoveredCell to sample.
std::vector<CoveredCell> LatticeCells(double south, double north, double west, double east,
                                      double step) {
  std::vector<CoveredCell> cells;
  for (double lat = std::floor(south / step) * step; lat < north; lat += step) {
    for (double lon = std::floor(west / step) * step; lon < east; lon += step) {
      CoveredCell c;
      c.south = lat;
      c.north = lat + step;
      c.west = lon;
      c.east = lon + step;
      c.centre = {lat + step / 2, lon + step / 2};
      if (FindGrid(c.centre.lat, c.centre.lon)) cells.push_back(c);
    }
  }
  return cells;
}

std::string Key(const CoveredCell& c) {
  return std::to_string(c.south) + "," + std::to_string(c.west);
}

// Compares the listed cells with the sampled ones: every cell a sample
// finds inside is listed with the sampled coverage; a listed cell that no
// sample found has next to nothing inside.
void ExpectAgrees(const CellsCovered& got, const std::vector<CoveredCell>& lattice,
                  const std::function<bool(GeoPoint)>& inside, double step,
                  int samples = kSamples) {
  std::map<std::string, const CoveredCell*> listed;
  for (const CoveredCell& c : got.cells) {
    EXPECT_DOUBLE_EQ(c.north - c.south, step);
    listed[Key(c)] = &c;
  }
  int seen = 0;
  for (const CoveredCell& cell : lattice) {
    const Sampled s = Sample(cell, inside, samples);
    const auto it = listed.find(Key(cell));
    if (!s.touched) {
      if (it != listed.end()) {
        EXPECT_LT(it->second->coverage, 0.005) << it->second->label;
        listed.erase(it);
      }
      continue;
    }
    ++seen;
    ASSERT_NE(it, listed.end()) << "cell at " << Key(cell) << " (sampled coverage " << s.coverage
                                << ") is not listed";
    EXPECT_NEAR(it->second->coverage, s.coverage, 0.006) << it->second->label;
    listed.erase(it);
  }
  EXPECT_TRUE(listed.empty()) << listed.size() << " listed cells outside the lattice";
  EXPECT_GT(seen, 4);
}

// The labels, by the first chart holding the cell's centre.
void ExpectLabels(const CellsCovered& got) {
  for (const CoveredCell& c : got.cells) {
    const std::optional<GridLocation> where = FindGrid(c.centre.lat, c.centre.lon);
    ASSERT_TRUE(where);
    EXPECT_EQ(c.label, where->gridLabel);
    EXPECT_EQ(c.chart, where->chart - 1);
  }
}

TEST(SearchAreaTest, CircleCellsCoverageAndDistancesAgreeWithSampling) {
  const SphereMeasure sphere(60);
  struct Case {
    GeoPoint centre;
    double radius;
    bool quarters;
  };
  // Inside one chart, across chart edges (CHICAGO / DETROIT at 85 W, the
  // GREEN BAY overlap at 44 N), far north, and quarter cells.
  for (const Case& k : {Case{{41.5, -88}, 20, false}, Case{{44.1, -85.1}, 33, false},
                        Case{{47.9, -122.3}, 12.5, false}, Case{{41.6, -87.7}, 7, true}}) {
    SCOPED_TRACE(std::to_string(k.centre.lat) + " " + std::to_string(k.centre.lon));
    const Result<CellsCovered> got = CellsOfCircle({k.centre, k.radius}, k.quarters, 60, sphere);
    ASSERT_TRUE(got) << got.reason();
    const double arc = k.radius / 60;
    const auto inside = [&](GeoPoint p) { return ArcDegrees(k.centre, p) <= arc; };
    const double step = k.quarters ? 0.125 : 0.25;
    const double across = arc / std::cos((std::fabs(k.centre.lat) + arc) * kRad);
    ExpectAgrees(*got,
                 LatticeCells(k.centre.lat - arc - step, k.centre.lat + arc + step,
                              k.centre.lon - across - step, k.centre.lon + across + step, step),
                 inside, step);
    ExpectLabels(*got);
    // Nearest first, each distance the arc to the cell's centre.
    for (std::size_t i = 0; i < got->cells.size(); ++i) {
      const CoveredCell& c = got->cells[i];
      ASSERT_TRUE(c.distance);
      EXPECT_NEAR(*c.distance, ArcDegrees(k.centre, c.centre) * 60, 1e-6);
      if (i > 0) {
        EXPECT_LE(*got->cells[i - 1].distance, *c.distance);
      }
      EXPECT_EQ(c.quarter != 0, k.quarters);
    }
  }
}

// The share of a cell within a circle, from the circle's exact width
// along each of many parallels (the law of cosines solved for the
// longitude), weighted by the cosine of latitude.
double CircleShare(const CoveredCell& cell, GeoPoint centre, double arc) {
  constexpr int kStrips = 20000;
  double in = 0, all = 0;
  for (int i = 0; i < kStrips; ++i) {
    const double lat = cell.south + (cell.north - cell.south) * (i + 0.5) / kStrips;
    const double c = (std::cos(arc * kRad) - std::sin(centre.lat * kRad) * std::sin(lat * kRad)) /
                     (std::cos(centre.lat * kRad) * std::cos(lat * kRad));
    double width = 0;
    if (c <= -1) {
      width = cell.east - cell.west;
    } else if (c < 1) {
      const double half = std::acos(c) / kRad;
      width = std::max(
          0.0, std::min(cell.east, centre.lon + half) - std::max(cell.west, centre.lon - half));
    }
    in += std::cos(lat * kRad) * width;
    all += std::cos(lat * kRad) * (cell.east - cell.west);
  }
  return in / all;
}

// The coverage is the share to well within its printed hundredth, also
// where the circle's northern or southern point lies inside a cell (its
// width there grows as a square root) or its side runs along a cell's.
TEST(SearchAreaTest, CircleCoverageIsTheShareToWithinATenThousandth) {
  const SphereMeasure sphere(60);
  const std::pair<GeoPoint, double> circles[] = {
      {{44.839610102848965, -85.13239853664741}, 24.586265707665056},
      {{41.52, -87.31}, 12},
      {{36.1, -97.6}, 3.3},
      {{33.4, -112.2}, 47},
      {{40.0, -90.0}, 15},  // centred on a corner of four cells
  };
  int cells = 0;
  for (const auto& [centre, radius] : circles) {
    const Result<CellsCovered> got = CellsOfCircle({centre, radius}, false, 60, sphere);
    ASSERT_TRUE(got) << got.reason();
    for (const CoveredCell& c : got->cells) {
      EXPECT_NEAR(c.coverage, CircleShare(c, centre, radius / 60), 1e-4)
          << c.label << " of " << centre.lat << " " << centre.lon << " " << radius;
      if (c.coverage < 1) ++cells;
    }
  }
  EXPECT_GT(cells, 50);  // cells the outline crosses
}

// An outline along a cell's edges or through its corner does not touch
// the neighbouring cells; a sliver inside one does, however thin.
TEST(SearchAreaTest, ASharedEdgeOrCornerIsNoTouch) {
  const SphereMeasure sphere(60);
  const auto box = [](double north, double south, double west, double east) {
    return std::vector<GeoRing>{{{south, west}, {south, east}, {north, east}, {north, west}}};
  };
  const auto labels = [&](std::vector<std::vector<GeoRing>> polygons, bool quarters) {
    std::vector<std::string> listed;
    const Result<CellsCovered> got = CellsOfPolygons({std::move(polygons)}, quarters, sphere);
    EXPECT_TRUE(got) << got.reason();
    if (got) {
      for (const CoveredCell& c : got->cells) {
        listed.push_back(c.label + (c.quarter != 0 ? std::string(1, c.quarter) : "") + " " +
                         (c.coverage > 0.995 ? "1"
                          : c.coverage > 0   ? "part"
                                             : "0"));
      }
    }
    return listed;
  };
  using Labels = std::vector<std::string>;
  // ORD 309 exactly, then ORD 309 and 310, then two cells meeting at a
  // corner, then quarter B of ORD 309.
  EXPECT_EQ(labels({box(41.75, 41.5, -88, -87.75)}, false), Labels{"ORD 309 1"});
  EXPECT_EQ(labels({box(41.75, 41.5, -88, -87.5)}, false), (Labels{"ORD 309 1", "ORD 310 1"}));
  EXPECT_EQ(labels({box(41.75, 41.5, -88, -87.75), box(42, 41.75, -87.75, -87.5)}, false),
            (Labels{"ORD 278 1", "ORD 309 1"}));
  EXPECT_EQ(labels({box(41.75, 41.625, -87.875, -87.75)}, true), Labels{"ORD 309B 1"});
  // A thousandth of a degree over the north edge: ORD 277 is touched.
  EXPECT_EQ(labels({box(41.751, 41.5, -88, -87.75)}, false), (Labels{"ORD 277 part", "ORD 309 1"}));
}

TEST(SearchAreaTest, CircleAreaSumsToTheCapWhenAllIsOnCharts) {
  const SphereMeasure sphere(60);
  const Result<CellsCovered> got = CellsOfCircle({{40.5, -95}, 30}, false, 60, sphere);
  ASSERT_TRUE(got);
  // A spherical cap of radius r: 2 pi R^2 (1 - cos(r / R)).
  const double r = 60 / kRad;
  const double cap = 2 * std::numbers::pi * r * r * (1 - std::cos(30.0 / r));
  EXPECT_NEAR(got->areaCovered, cap, cap * 0.002);
  EXPECT_EQ(got->offChart, 0);
  // A cell wholly inside covers all of itself.
  EXPECT_EQ(got->cells.front().coverage, 1.0);
}

TEST(SearchAreaTest, CorridorCellsAndDistancesAlongTheRouteAgreeWithSampling) {
  const SphereMeasure sphere(60);
  const std::vector<GeoPoint> route{{41.5, -88}, {41.51, -88.0}, {41.2, -87.5}, {41.3, -86.6}};
  const double width = 3;
  const Result<CellsCovered> got = CellsOfCorridor({route, width}, false, 60, sphere);
  ASSERT_TRUE(got) << got.reason();
  const auto nearest = [&](GeoPoint p, double& along) {
    double best = 1e9, before = 0;
    for (std::size_t i = 1; i < route.size(); ++i) {
      const double legArc = ArcDegrees(route[i - 1], route[i]);
      if (legArc < 1e-9) continue;
      double at = 0;
      const double arc = NearestOnLeg(route[i - 1], route[i], p, at);
      if (arc < best) {
        best = arc;
        along = before + at * 60;
      }
      before += legArc * 60;
    }
    return best;
  };
  const auto inside = [&](GeoPoint p) {
    double along = 0;
    return nearest(p, along) <= width / 60;
  };
  ExpectAgrees(*got, LatticeCells(40.9, 41.8, -88.4, -86.2, 0.25), inside, 0.25, 80);
  ExpectLabels(*got);
  for (std::size_t i = 0; i < got->cells.size(); ++i) {
    const CoveredCell& c = got->cells[i];
    double along = 0;
    nearest(c.centre, along);
    EXPECT_NEAR(*c.distance, along, 1e-4) << c.label;
    if (i > 0) {
      EXPECT_LE(*got->cells[i - 1].distance, *c.distance);
    }
  }
}

// A route that doubles back on itself in long legs, each across several
// cells: the cells, their coverage and the distance along the route to the
// nearest leg, as sampling each cell and a search along every leg give them.
TEST(SearchAreaTest, ARouteOfManyLongLegsAgreesWithSampling) {
  const SphereMeasure sphere(60);
  const std::vector<GeoPoint> route{{41.0, -88.6}, {41.9, -88.5},  {41.1, -88.1}, {41.8, -87.9},
                                    {41.2, -87.6}, {41.75, -87.2}, {41.3, -86.9}, {41.9, -86.6}};
  const double width = 4;
  for (bool quarters : {false, true}) {
    SCOPED_TRACE(quarters ? "quarters" : "cells");
    const Result<CellsCovered> got = CellsOfCorridor({route, width}, quarters, 60, sphere);
    ASSERT_TRUE(got) << got.reason();
    const auto nearest = [&](GeoPoint p, double& along) {
      double best = 1e9, before = 0;
      for (std::size_t i = 1; i < route.size(); ++i) {
        double at = 0;
        const double arc = NearestOnLeg(route[i - 1], route[i], p, at);
        if (arc < best) {
          best = arc;
          along = before + at * 60;
        }
        before += ArcDegrees(route[i - 1], route[i]) * 60;
      }
      return best;
    };
    const double step = quarters ? 0.125 : 0.25;
    ExpectAgrees(
        *got, LatticeCells(40.75, 42.25, -88.9, -86.3, step),
        [&](GeoPoint p) {
          double along = 0;
          return nearest(p, along) <= width / 60;
        },
        step, quarters ? 30 : 60);
    for (const CoveredCell& c : got->cells) {
      double along = 0;
      nearest(c.centre, along);
      EXPECT_NEAR(*c.distance, along, 1e-4) << c.label << c.quarter;
    }
  }
}

// Ray casting, even-odd over the rings of each polygon, any polygon.
bool InPolygons(const SearchPolygons& area, GeoPoint p) {
  for (const auto& polygon : area.polygons) {
    bool in = false;
    for (const GeoRing& ring : polygon) {
      for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const GeoPoint a = ring[i], b = ring[j];
        if ((a.lat > p.lat) != (b.lat > p.lat) &&
            p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon) {
          in = !in;
        }
      }
    }
    if (in) return true;
  }
  return false;
}

TEST(SearchAreaTest, PolygonsWithAHoleAgreeWithRayCasting) {
  const SphereMeasure sphere(60);
  SearchPolygons area;
  // A concave outline with a hole, and a triangle apart (a MultiPolygon).
  area.polygons.push_back(
      {{{41.0, -88.6}, {41.9, -88.4}, {41.3, -88.0}, {41.8, -87.4}, {40.9, -87.5}, {41.0, -88.6}},
       {{41.2, -88.1}, {41.35, -87.8}, {41.15, -87.7}}});
  area.polygons.push_back({{{42.3, -86.9}, {42.6, -86.75}, {42.2, -86.5}}});
  for (bool quarters : {false, true}) {
    const Result<CellsCovered> got = CellsOfPolygons(area, quarters, sphere);
    ASSERT_TRUE(got) << got.reason();
    const double step = quarters ? 0.125 : 0.25;
    ExpectAgrees(
        *got, LatticeCells(40.75, 42.75, -88.75, -86.25, step),
        [&](GeoPoint p) { return InPolygons(area, p); }, step);
    ExpectLabels(*got);
    EXPECT_TRUE(std::is_sorted(got->cells.begin(), got->cells.end(),
                               [](const CoveredCell& a, const CoveredCell& b) {
                                 return std::tie(a.label, a.quarter) < std::tie(b.label, b.quarter);
                               }));
    for (const CoveredCell& c : got->cells) EXPECT_FALSE(c.distance);
  }
}

// A comb of many teeth, each across several cells, so that every parallel
// meets dozens of edges: each cell's coverage as the teeth give it in
// closed form, whole cells and quarters.
TEST(SearchAreaTest, ACombOfManyEdgesGivesEachCellItsShare) {
  const SphereMeasure sphere(60);
  // A bar from 40.9 to 41.05 N, and 40 teeth up to 42.6 N, 0.05 degrees
  // wide and 0.1 apart, from 88.49 W.
  constexpr int kTeeth = 40;
  constexpr double kBar = 40.9, kRoot = 41.05, kTip = 42.6, kWest = -88.49;
  const auto toothWest = [&](int k) { return kWest + 0.1 * k; };
  const double east = toothWest(kTeeth - 1) + 0.05;
  GeoRing ring{{kBar, kWest}, {kBar, east}};
  for (int k = kTeeth - 1; k >= 0; --k) {
    ring.push_back({kRoot, toothWest(k) + 0.05});
    ring.push_back({kTip, toothWest(k) + 0.05});
    ring.push_back({kTip, toothWest(k)});
    ring.push_back({kRoot, toothWest(k)});
  }
  ring.back().lat = kBar;  // the first tooth's west side runs down the bar's
  SearchPolygons area;
  area.polygons.push_back({ring});
  // The width within [west, east] of the cell along a parallel at `lat`.
  const auto width = [&](double lat, double west, double eastEdge) {
    const auto overlap = [&](double from, double to) {
      return std::max(0.0, std::min(to, eastEdge) - std::max(from, west));
    };
    if (lat < kBar || lat > kTip) return 0.0;
    if (lat < kRoot) return overlap(kWest, east);
    double sum = 0;
    for (int k = 0; k < kTeeth; ++k) sum += overlap(toothWest(k), toothWest(k) + 0.05);
    return sum;
  };
  for (bool quarters : {false, true}) {
    SCOPED_TRACE(quarters ? "quarters" : "cells");
    const Result<CellsCovered> got = CellsOfPolygons(area, quarters, sphere);
    ASSERT_TRUE(got) << got.reason();
    std::size_t listed = 0;
    for (const CoveredCell& c : got->cells) {
      // The width is constant between the bar, the root and the tip: the
      // share weighted by the cosine of latitude in closed form.
      double inside = 0;
      const double cuts[] = {c.south, kBar, kRoot, kTip, c.north};
      for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        const double lo = std::max(c.south, cuts[i]), hi = std::min(c.north, cuts[i + 1]);
        if (hi <= lo) continue;
        inside +=
            width((lo + hi) / 2, c.west, c.east) * (std::sin(hi * kRad) - std::sin(lo * kRad));
      }
      const double share =
          inside / ((c.east - c.west) * (std::sin(c.north * kRad) - std::sin(c.south * kRad)));
      EXPECT_NEAR(c.coverage, share, 1e-5) << c.label << c.quarter;
      listed += share > 0 ? 1 : 0;
    }
    // Every cell with some of the comb in it is listed.
    const double step = quarters ? 0.125 : 0.25;
    std::size_t within = 0;
    for (double south = 40.75; south < kTip; south += step) {
      for (double west = -88.5; west < east; west += step) {
        const double lat = std::max(south, kBar) + 1e-6;
        within += lat < south + step && width(lat, west, west + step) > 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(listed, within);
  }
}

// A rectangle on a cell's edges, or inside them by any small amount, is
// that cell alone, with the share of it that the rectangle holds: a side or
// a corner that falls on a line the cells are looked at along is crossed
// once, not twice and not along its length.
TEST(SearchAreaTest, OutlinesOnOrJustInsideACellsEdges) {
  const SphereMeasure sphere(60);
  struct Cell {
    bool quarters;
    const char* label;
    double north, south, west, east;
  };
  const Cell cells[] = {{false, "ORD 309", 41.75, 41.5, -88, -87.75},
                        {true, "ORD 309B", 41.75, 41.625, -87.875, -87.75}};
  const auto share = [](double north, double south, double west, double east) {
    return (std::sin(north * kRad) - std::sin(south * kRad)) * (east - west);
  };
  for (const Cell& c : cells) {
    for (const double inset : {0.0, 1e-12, 1e-10, 1e-9, 2e-9, 1e-8, 1e-6, 1e-3}) {
      SCOPED_TRACE(::testing::Message() << c.label << " inset " << inset);
      const double north = c.north - inset, south = c.south + inset;
      const double west = c.west + inset, east = c.east - inset;
      SearchPolygons area;
      area.polygons.push_back({{{south, west}, {north, west}, {north, east}, {south, east}}});
      const Result<CellsCovered> got = CellsOfPolygons(area, c.quarters, sphere);
      ASSERT_TRUE(got) << got.reason();
      std::vector<std::string> labels;
      for (const CoveredCell& cell : got->cells) {
        labels.push_back(cell.label + (cell.quarter != 0 ? std::string(1, cell.quarter) : ""));
      }
      ASSERT_EQ(labels, std::vector<std::string>{c.label});
      EXPECT_NEAR(got->cells.front().coverage,
                  share(north, south, west, east) / share(c.north, c.south, c.west, c.east), 1e-4);
    }
  }
  // A triangle in ORD 341 whose apex reaches ORD 309's south edge, or passes
  // it by no more than the 1e-9 degree inside the edges along which a cell
  // is looked at: the apex on that line is crossed once, so ORD 309 is not
  // touched.
  for (const double inset : {0.0, 1e-12, 1e-10, 1e-9}) {
    SCOPED_TRACE(::testing::Message() << "apex " << inset);
    SearchPolygons area;
    area.polygons.push_back({{{41.3, -87.95}, {41.3, -87.8}, {41.5 + inset, -87.9}}});
    const Result<CellsCovered> got = CellsOfPolygons(area, false, sphere);
    ASSERT_TRUE(got) << got.reason();
    std::vector<std::string> labels;
    for (const CoveredCell& cell : got->cells) labels.push_back(cell.label);
    EXPECT_EQ(labels, std::vector<std::string>{"ORD 341"});
  }
}

TEST(SearchAreaTest, ACellUnderTwoChartsIsListedOnceByTheFirstChart) {
  const SphereMeasure sphere(60);
  // GREEN BAY (chart 20) overlaps CHICAGO (21) north of 44 N.
  const Result<CellsCovered> got = CellsOfCircle({{44.0, -88.0}, 10}, false, 60, sphere);
  ASSERT_TRUE(got);
  std::map<std::string, int> seen;
  for (const CoveredCell& c : got->cells) {
    ++seen[Key(c)];
    if (c.south >= 44) {
      EXPECT_EQ(c.label.substr(0, 3), "GRB") << c.label;
    }
  }
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key;
}

TEST(SearchAreaTest, OffChartCellsAreCountedNotListed) {
  const SphereMeasure sphere(60);
  // Off the Florida Keys, below MIAMI's south edge at 24 N.
  const Result<CellsCovered> got = CellsOfCircle({{24.0, -81.0}, 20}, false, 60, sphere);
  ASSERT_TRUE(got);
  EXPECT_GT(got->offChart, 0);
  for (const CoveredCell& c : got->cells) EXPECT_GE(c.south, 24.0);
}

TEST(SearchAreaTest, AreasThatAreNoneAreRefused) {
  const SphereMeasure sphere(60);
  const struct {
    Result<CellsCovered> got;
    const char* reason;
  } cases[] = {
      {CellsOfCircle({{41, -88}, 0}, false, 60, sphere), "the radius must be greater than 0"},
      {CellsOfCircle({{41, -88}, -3}, false, 60, sphere), "the radius must be greater than 0"},
      {CellsOfCircle({{41, -88}, 6000}, false, 60, sphere),
       "the radius reaches a quarter of the earth"},
      {CellsOfCorridor({{{41, -88}}, 3}, false, 60, sphere),
       "a route needs at least two waypoints"},
      {CellsOfCorridor({{{41, -88}, {42, -87}}, 0}, false, 60, sphere),
       "the width must be greater than 0"},
      {CellsOfCorridor({{{10, -88}, {-10, 92}}, 3}, false, 60, sphere),
       "leg 1 of the route joins two opposite points"},
      {CellsOfPolygons({{{{{41, -88}, {42, -87}}}}}, false, sphere),
       "a polygon ring has fewer than three points"},
      {CellsOfPolygons({}, false, sphere), "no polygon"},
      {CellsOfCircle({{41, -88}, 5000}, true, 60, sphere), "the area is too large"},
      {CellsOfPolygons({{{GeoRing(kMostPolygonPoints + 1, GeoPoint{41, -88})}}}, false, sphere),
       "the area has 20001 points, more than 20000"},
      {CellsOfCorridor({std::vector<GeoPoint>(kMostRouteWaypoints + 1, GeoPoint{41, -88}), 3},
                       false, 60, sphere),
       "the route has 1001 waypoints, more than 1000"},
  };
  for (const auto& c : cases) {
    if (c.got) {
      ADD_FAILURE() << "accepted; wanted the refusal " << c.reason;
      continue;
    }
    EXPECT_EQ(c.got.reason().rfind(c.reason, 0), 0u) << c.got.reason();
  }
}

}  // namespace
}  // namespace kalderun

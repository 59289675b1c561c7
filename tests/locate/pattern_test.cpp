// The three patterns waypoint by waypoint against the rules reckoned apart:
// the parallel track's positions from the cell's edges in closed form, the
// square's and the sector's by GeographicLib's geodesics on the same sphere
// (and on WGS84).
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <numbers>

#include "calc/grid.h"
#include "calc/search_pattern.h"
#include "locate/earth.h"

namespace kalderun::locate {
namespace {

constexpr double kRad = std::numbers::pi / 180;
constexpr double kExact = 1e-9;  // degrees; the bar is 1e-6

const GeographicLib::Geodesic& Sphere() {
  static const GeographicLib::Geodesic kSphere(60 * 1852 * 180 / std::numbers::pi, 0);
  return kSphere;
}

GeoPoint Direct(const GeographicLib::Geodesic& g, GeoPoint from, double course, double nm) {
  GeoPoint to;
  g.Direct(from.lat, from.lon, course, nm * 1852, to.lat, to.lon);
  return to;
}

// Within kExact degrees of arc each way (near a pole a longitude's
// difference counts as the arc it makes there).
void ExpectAt(const GeoPoint& got, double lat, double lon, const std::string& what) {
  EXPECT_NEAR(got.lat, lat, kExact) << what;
  EXPECT_NEAR(std::remainder(got.lon - lon, 360) * std::cos(lat * kRad), 0, kExact)
      << what << ": " << got.lon << " for " << lon;
}

// ORD 309: 41.75 to 41.5 N, 88 to 87.75 W.
constexpr GeoBox kOrd309{41.75, 41.5, -88, -87.75};

TEST(PatternTest, ParallelEastWestLegsFromEachCorner) {
  const SphereMeasure sphere(60);
  // 15 NM north to south: 8 legs of 1.875 NM for a spacing of 2.
  for (const Corner start :
       {Corner::kNorthWest, Corner::kNorthEast, Corner::kSouthWest, Corner::kSouthEast}) {
    const Result<SearchPattern> p = ParallelTrack(kOrd309, 2, true, start, sphere);
    ASSERT_TRUE(p) << p.reason();
    ASSERT_EQ(p->waypoints.size(), 16u);
    EXPECT_NEAR(*p->spacingUsed, 1.875, 1e-12);
    const bool north = start == Corner::kNorthWest || start == Corner::kNorthEast;
    const bool west = start == Corner::kNorthWest || start == Corner::kSouthWest;
    for (std::size_t leg = 0; leg < 8; ++leg) {
      const double lat = north ? 41.75 - (static_cast<double>(leg) + 0.5) * 1.875 / 60
                               : 41.5 + (static_cast<double>(leg) + 0.5) * 1.875 / 60;
      // Half the spacing along the parallel: 0.9375 NM = 0.9375 / (60 cos lat) degrees.
      const double inset = 0.9375 / (60 * std::cos(lat * kRad));
      const bool eastward = (leg % 2 == 0) == west;
      const double from = eastward ? -88 + inset : -87.75 - inset;
      const double to = eastward ? -87.75 - inset : -88 + inset;
      ExpectAt(p->waypoints[2 * leg], lat, from, "leg " + std::to_string(leg) + " start");
      ExpectAt(p->waypoints[2 * leg + 1], lat, to, "leg " + std::to_string(leg) + " end");
    }
    // The legs join the waypoints in order; the track is their sum.
    double sum = 0;
    for (std::size_t i = 0; i < p->legs.size(); ++i) {
      EXPECT_EQ(p->legs[i].from, static_cast<int>(i));
      EXPECT_EQ(p->legs[i].to, static_cast<int>(i + 1));
      sum += p->legs[i].distance;
    }
    EXPECT_NEAR(p->trackDistance, sum, 1e-9);
    // The crossover between legs is about the spacing used, north or south
    // (its ends' insets differ a little with the latitude).
    EXPECT_NEAR(p->legs[1].distance, 1.875, 1e-3);
    EXPECT_NEAR(std::remainder(p->legs[1].course - (north ? 180 : 0), 360), 0, 0.05);
  }
}

TEST(PatternTest, ParallelNorthSouthLegsAndQuarterCells) {
  const SphereMeasure sphere(60);
  // The widest parallel of the cell is its south edge, 41.5 N:
  // 15 cos 41.5 = 11.234 NM, so 6 legs for a spacing of 2.
  const Result<SearchPattern> p = ParallelTrack(kOrd309, 2, false, Corner::kNorthEast, sphere);
  ASSERT_TRUE(p) << p.reason();
  const double extent = 15 * std::cos(41.5 * kRad);
  EXPECT_NEAR(*p->spacingUsed, extent / 6, 1e-12);
  ASSERT_EQ(p->waypoints.size(), 12u);
  const double half = extent / 6 / 2 / 60;
  for (std::size_t leg = 0; leg < 6; ++leg) {
    const double lon = -87.75 - (static_cast<double>(leg) + 0.5) * 0.25 / 6;
    const bool southward = leg % 2 == 0;
    ExpectAt(p->waypoints[2 * leg], southward ? 41.75 - half : 41.5 + half, lon, "start");
    ExpectAt(p->waypoints[2 * leg + 1], southward ? 41.5 + half : 41.75 - half, lon, "end");
  }
  // Quarter B of ORD 309 with a 1.5 NM spacing: 7.5 NM is 5 legs exactly.
  const Result<SearchPattern> q =
      ParallelTrack({41.75, 41.625, -87.875, -87.75}, 1.5, true, Corner::kNorthWest, sphere);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->waypoints.size(), 10u);
  EXPECT_NEAR(*q->spacingUsed, 1.5, 1e-12);
  ExpectAt(q->waypoints.front(), 41.75 - 0.75 / 60,
           -87.875 + 0.75 / (60 * std::cos((41.75 - 0.75 / 60) * kRad)), "quarter start");
}

// A spacing that divides the cell's 15 NM (or a quarter's 7.5) into two
// legs or more is the spacing used, however the extent's last bits fall: no
// leg is added for a quotient a rounding away from a whole number.
TEST(PatternTest, SpacingsThatDivideTheCellAreUsedAsGiven) {
  const SphereMeasure sphere(60);
  const auto cell = [](const char* chart, int number, char quarter) {
    for (const SectionalChart& c : kSectionalCharts) {
      if (std::string_view(c.ident) != chart) continue;
      const CellEdges e = QuarterEdges(*GridNumberEdges(c, number), quarter);
      return GeoBox{e.north, e.south, e.west, e.east};
    }
    return GeoBox{};
  };
  const struct {
    const char* label;
    GeoBox box;
    double extent;
  } cells[] = {
      {"MIA 100", cell("MIA", 100, 0), 15},
      {"ORD 309", kOrd309, 15},
      {"SEA 005", cell("SEA", 5, 0), 15},
      {"MIA 100B", cell("MIA", 100, 'B'), 7.5},
  };
  for (const auto& c : cells) {
    for (const double spacing : {0.25, 0.3, 0.5, 0.75, 1.0, 1.25, 1.5, 2.5, 3.0, 3.75, 5.0, 7.5}) {
      const double legs = c.extent / spacing;
      if (legs != std::round(legs) || legs < 2) continue;
      const Result<SearchPattern> p =
          ParallelTrack(c.box, spacing, true, Corner::kNorthWest, sphere);
      ASSERT_TRUE(p) << c.label << " " << spacing << ": " << p.reason();
      EXPECT_NEAR(*p->spacingUsed, spacing, 1e-9) << c.label << " " << spacing;
      EXPECT_EQ(p->waypoints.size(), 2 * static_cast<std::size_t>(legs))
          << c.label << " " << spacing;
    }
  }
}

// The length of a degree of longitude along the parallel at `lat` on
// WGS84, nautical miles: the parallel's radius a cos(lat) / w.
double Wgs84ParallelNm(double lat) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  const double e2 = g.Flattening() * (2 - g.Flattening());
  const double s = std::sin(lat * kRad);
  return g.EquatorialRadius() * std::cos(lat * kRad) / std::sqrt(1 - e2 * s * s) * kRad / 1852;
}

// An L of three cells: ORD 309, the cell east of it and the one south of
// it. 30 NM north to south; the north half two cells wide, the south one.
const SweepArea kEll{
    {{41.75, 41.5, -88, -87.75}, {41.75, 41.5, -87.75, -87.5}, {41.5, 41.25, -88, -87.75}}, {}};

// East-west legs over the L: 12 legs of 2.5 NM on the sphere (the meridian
// arc on WGS84), each across the cells of its parallel less half the
// spacing at either end, from the north-west corner and turning at
// alternate ends.
TEST(PatternTest, ParallelOverCellsLegsSpanTheirParallel) {
  const EarthModel wgs84Model{kNauticalMiles, true};
  const std::unique_ptr<EarthMeasure> wgs84 = MeasureOf(wgs84Model);
  const SphereMeasure sphere(60);
  for (const bool onWgs84 : {false, true}) {
    const EarthMeasure& earth = onWgs84 ? *wgs84 : static_cast<const EarthMeasure&>(sphere);
    const Result<SearchPattern> p =
        ParallelTrack(kEll, {2.5, true, Corner::kNorthWest, false}, earth);
    ASSERT_TRUE(p) << p.reason();
    double extent = 30;
    if (onWgs84) GeographicLib::Geodesic::WGS84().Inverse(41.25, -88, 41.75, -88, extent);
    if (onWgs84) extent /= 1852;
    const double used = extent / 12;
    EXPECT_NEAR(*p->spacingUsed, used, 1e-9);
    ASSERT_EQ(p->waypoints.size(), 24u);
    for (std::size_t leg = 0; leg < 12; ++leg) {
      const double along = (static_cast<double>(leg) + 0.5) * used;
      const double lat =
          onWgs84 ? Direct(GeographicLib::Geodesic::WGS84(), {41.75, -88}, 180, along).lat
                  : 41.75 - along / 60;
      const double perDegree = onWgs84 ? Wgs84ParallelNm(lat) : 60 * std::cos(lat * kRad);
      const double inset = used / 2 / perDegree;
      const double east = (lat > 41.5 ? -87.5 : -87.75) - inset;
      const double west = -88 + inset;
      const bool eastward = leg % 2 == 0;
      const std::string what = (onWgs84 ? "wgs84 leg " : "sphere leg ") + std::to_string(leg);
      ExpectAt(p->waypoints[2 * leg], lat, eastward ? west : east, what + " start");
      ExpectAt(p->waypoints[2 * leg + 1], lat, eastward ? east : west, what + " end");
    }
  }
}

// North-south legs over the L from its north-east corner: the extent is
// its width on its southern edge, 41.25 N; east of 87.75 W the legs span
// the north half only.
TEST(PatternTest, ParallelOverCellsNorthSouthLegs) {
  const SphereMeasure sphere(60);
  const Result<SearchPattern> p =
      ParallelTrack(kEll, {3, false, Corner::kNorthEast, false}, sphere);
  ASSERT_TRUE(p) << p.reason();
  const double extent = 30 * std::cos(41.25 * kRad);  // 22.56 NM: 8 legs
  const double used = extent / 8;
  EXPECT_NEAR(*p->spacingUsed, used, 1e-12);
  ASSERT_EQ(p->waypoints.size(), 16u);
  for (std::size_t leg = 0; leg < 8; ++leg) {
    const double lon = -87.5 - (static_cast<double>(leg) + 0.5) * 0.5 / 8;
    const double north = 41.75 - used / 2 / 60;
    const double south = (lon > -87.75 ? 41.5 : 41.25) + used / 2 / 60;
    const bool southward = leg % 2 == 0;
    const std::string what = "leg " + std::to_string(leg);
    ExpectAt(p->waypoints[2 * leg], southward ? north : south, lon, what + " start");
    ExpectAt(p->waypoints[2 * leg + 1], southward ? south : north, lon, what + " end");
  }
}

// A polygon: the legs are clipped to its slanted edges and split around its
// hole, and a leg left shorter than a tenth of the spacing by its insets
// near a tip is one waypoint at its middle. The triangle's right angle is at 41 N 88 W, its
// hypotenuse from 41.5 N 88 W to 41 N 87 W: along the parallel at lat it ends at 88 - 2 (41.5 -
// lat) W. The hole spans 41.1 to 41.2 N, 87.5 to 87.4 W.
TEST(PatternTest, ParallelOverAPolygonClipsSplitsAndKeepsTips) {
  const SphereMeasure sphere(60);
  SweepArea area;
  area.polygons.polygons = {{{{41, -88}, {41, -87}, {41.5, -88}},
                             {{41.1, -87.5}, {41.2, -87.5}, {41.2, -87.4}, {41.1, -87.4}}}};
  const Result<SearchPattern> p = ParallelTrack(area, {2, true, Corner::kNorthWest, false}, sphere);
  ASSERT_TRUE(p) << p.reason();
  // 30 NM: 15 legs of 2 NM, 41.5 N less 1, 3, 5 ... minutes.
  EXPECT_NEAR(*p->spacingUsed, 2, 1e-12);
  std::vector<GeoPoint> expected;
  for (int leg = 0; leg < 15; ++leg) {
    const double lat = 41.5 - (2 * leg + 1) / 60.0;
    const double inset = 1 / (60 * std::cos(lat * kRad));
    const double east = -88 + 2 * (41.5 - lat);
    std::vector<std::pair<double, double>> pieces{{-88, east}};
    if (lat > 41.1 && lat < 41.2) pieces = {{-88, -87.5}, {-87.4, east}};
    if (leg % 2 == 1) {
      std::reverse(pieces.begin(), pieces.end());
      for (auto& [a, b] : pieces) std::swap(a, b);
    }
    for (const auto& [a, b] : pieces) {
      const double sign = a < b ? 1 : -1;
      // A piece shorter than a tenth of the spacing after its insets: its middle.
      if (std::fabs(b - a) - 2 * inset < 0.1 * 2 / (60 * std::cos(lat * kRad))) {
        expected.push_back({lat, (a + b) / 2});
      } else {
        expected.push_back({lat, a + sign * inset});
        expected.push_back({lat, b - sign * inset});
      }
    }
  }
  // The first leg, 1 minute below the tip, is 1.5 NM long: its middle only;
  // so is the piece east of the hole 19 minutes below it.
  EXPECT_NEAR(expected.front().lon, -88 + 1.0 / 60, 1e-12);
  ASSERT_EQ(p->waypoints.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ExpectAt(p->waypoints[i], expected[i].lat, expected[i].lon, "waypoint " + std::to_string(i));
  }
}

// Whole minutes: east-west legs on whole minutes of latitude, at the
// spacing asked rounded down to whole minutes, the first nearest half of it
// inside the start edge and, where the last leaves more than half of it,
// one more nearest half of it inside the far edge. ORD 309 is 41 30' to
// 41 45' N; its quarter B 41 37.5' to 41 45'.
TEST(PatternTest, WholeMinuteLegsLieOnWholeMinutes) {
  const EarthModel wgs84Model{kNauticalMiles, true};
  const std::unique_ptr<EarthMeasure> wgs84 = MeasureOf(wgs84Model);
  const SphereMeasure sphere(60);
  const GeoBox quarterB{41.75, 41.625, -87.875, -87.75};
  const GeoBox quarterC{41.625, 41.5, -88, -87.875};
  const struct {
    GeoBox box;
    double spacing;
    Corner start;
    int minutes;
    std::vector<int> legs;  // minutes past 41 N
  } cases[] = {
      {kOrd309, 2, Corner::kNorthWest, 2, {44, 42, 40, 38, 36, 34, 32, 31}},
      {kOrd309, 2.6, Corner::kNorthEast, 2, {44, 42, 40, 38, 36, 34, 32, 31}},
      {kOrd309, 3, Corner::kSouthWest, 3, {31, 34, 37, 40, 43, 44}},
      {kOrd309, 5, Corner::kNorthWest, 5, {43, 38, 33, 32}},
      {quarterB, 2, Corner::kNorthWest, 2, {44, 42, 40, 38}},
      {quarterC, 2, Corner::kNorthWest, 2, {37, 35, 33, 31}},
      {quarterC, 2, Corner::kSouthEast, 2, {31, 33, 35, 37}},
  };
  for (const bool onWgs84 : {false, true}) {
    const EarthMeasure& earth = onWgs84 ? *wgs84 : static_cast<const EarthMeasure&>(sphere);
    for (const auto& c : cases) {
      const std::string what = std::to_string(c.spacing) + (onWgs84 ? " wgs84" : " sphere");
      const Result<SearchPattern> p =
          ParallelTrack(SweepArea{{c.box}, {}}, {c.spacing, true, c.start, true}, earth);
      ASSERT_TRUE(p) << what << ": " << p.reason();
      ASSERT_EQ(p->spacingMinutes, c.minutes) << what;
      ASSERT_EQ(p->waypoints.size(), 2 * c.legs.size()) << what;
      for (std::size_t i = 0; i < p->waypoints.size(); ++i) {
        EXPECT_EQ(p->waypoints[i].lat * 60, 41 * 60 + c.legs[i / 2]) << what << " point " << i;
      }
      // The spacing used is that many minutes of the meridian.
      double minute = 1;
      const double middle = (c.box.north + c.box.south) / 2;
      if (onWgs84) {
        GeographicLib::Geodesic::WGS84().Inverse(middle - 1.0 / 120, -88, middle + 1.0 / 120, -88,
                                                 minute);
        minute /= 1852;
      }
      EXPECT_NEAR(*p->spacingUsed, c.minutes * minute, 1e-9) << what;
    }
  }
  const struct {
    Result<SearchPattern> got;
    const char* reason;
  } refused[] = {
      {ParallelTrack(SweepArea{{kOrd309}, {}}, {0.9, true, Corner::kNorthWest, true}, sphere),
       "at least one minute"},
      {ParallelTrack(SweepArea{{kOrd309}, {}}, {2, false, Corner::kNorthWest, true}, sphere),
       "east-west legs"},
      {ParallelTrack(SweepArea{{quarterB}, {}}, {7.6, true, Corner::kNorthWest, true}, sphere),
       "larger than the cell"},
      {ParallelTrack(SweepArea{}, {2, true, Corner::kNorthWest, false}, sphere), "empty"},
      {ParallelTrack(kEll, {31, true, Corner::kNorthWest, false}, sphere), "larger than the area"},
  };
  for (const auto& c : refused) {
    ASSERT_FALSE(c.got) << c.reason;
    EXPECT_NE(c.got.reason().find(c.reason), std::string::npos) << c.got.reason();
  }
}

// Each leg on its course and of its length, at a datum on the charts and
// at either pole (where a course is taken from the datum's meridian).
TEST(PatternTest, ExpandingSquareLegByLeg) {
  const SphereMeasure sphere(60);
  for (const auto& [datum, left] :
       {std::pair{GeoPoint{41.5, -87.3}, false}, std::pair{GeoPoint{41.5, -87.3}, true},
        std::pair{GeoPoint{90, 0}, false}, std::pair{GeoPoint{-90, 10}, true}}) {
    const Result<SearchPattern> p = ExpandingSquare(datum, 1.5, 9, 45, left, sphere);
    ASSERT_TRUE(p) << p.reason();
    ASSERT_EQ(p->waypoints.size(), 10u);
    ExpectAt(p->waypoints[0], datum.lat, datum.lon, "datum");
    GeoPoint at = datum;
    double track = 0;
    for (std::size_t k = 0; k < 9; ++k) {
      const double course = 45 + (left ? -90.0 : 90.0) * static_cast<double>(k);
      const std::size_t spacings = k / 2 + 1;  // 1, 1, 2, 2, 3, 3 ...
      const double length = static_cast<double>(spacings) * 1.5;
      at = Direct(Sphere(), at, course, length);
      ExpectAt(p->waypoints[k + 1], at.lat, at.lon, "leg " + std::to_string(k));
      EXPECT_NEAR(p->legs[k].distance, length, 1e-9);
      EXPECT_NEAR(std::remainder(p->legs[k].course - course, 360), 0, 1e-7);
      track += length;
    }
    EXPECT_NEAR(p->trackDistance, track, 1e-8);
  }
}

TEST(PatternTest, SectorPointsInFlightOrder) {
  const SphereMeasure sphere(60);
  const GeoPoint datum{41.5, -87.3};
  const Result<SearchPattern> p = SectorSearch(datum, 2, 360, sphere);
  ASSERT_TRUE(p) << p.reason();
  ASSERT_EQ(p->waypoints.size(), 10u);
  ASSERT_EQ(p->legs.size(), 9u);
  const double bearings[] = {0, 60, 240, 300, 120, 180};
  const std::size_t places[] = {1, 2, 4, 5, 7, 8};
  for (std::size_t i = 0; i < 6; ++i) {
    const GeoPoint at = Direct(Sphere(), datum, bearings[i], 2);
    ExpectAt(p->waypoints[places[i]], at.lat, at.lon, "bearing " + std::to_string(bearings[i]));
  }
  for (std::size_t i : {0u, 3u, 6u, 9u}) ExpectAt(p->waypoints[i], datum.lat, datum.lon, "datum");
  // Equilateral triangles: every leg is the radius, each turn 120 right.
  for (const PatternLeg& leg : p->legs) EXPECT_NEAR(leg.distance, 2, 1e-6);
  for (std::size_t i = 1; i < p->legs.size(); ++i) {
    const double turn = std::remainder(p->legs[i].course - p->legs[i - 1].course, 360);
    // Through the datum the track goes straight on.
    if (i % 3 == 0) {
      EXPECT_NEAR(turn, 0, 0.1) << i;
    } else {
      EXPECT_NEAR(turn, 120, 0.1) << i;
    }
  }
}

TEST(PatternTest, Wgs84UsesGeographicLibsGeodesics) {
  const EarthModel model{kNauticalMiles, true};
  const std::unique_ptr<EarthMeasure> wgs84 = MeasureOf(model);
  const GeoPoint datum{41.5, -87.3};
  const Result<SearchPattern> p = ExpandingSquare(datum, 1.5, 6, 360, false, *wgs84);
  ASSERT_TRUE(p);
  GeoPoint at = datum;
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t spacings = k / 2 + 1;
    at = Direct(GeographicLib::Geodesic::WGS84(), at, 90.0 * static_cast<double>(k),
                static_cast<double>(spacings) * 1.5);
    ExpectAt(p->waypoints[k + 1], at.lat, at.lon, "leg " + std::to_string(k));
  }
  // A parallel track's crossover on WGS84 is the meridian arc of the spacing used.
  const Result<SearchPattern> q = ParallelTrack(kOrd309, 2, true, Corner::kNorthWest, *wgs84);
  ASSERT_TRUE(q);
  double s12 = 0;
  GeographicLib::Geodesic::WGS84().Inverse(41.5, -88, 41.75, -88, s12);
  EXPECT_NEAR(*q->spacingUsed, s12 / 1852 / 8, 1e-9);
}

TEST(PatternTest, BadParametersAreRefusedWithAReason) {
  const SphereMeasure sphere(60);
  const GeoPoint datum{41.5, -87.3};
  const struct {
    Result<SearchPattern> got;
    const char* reason;
  } cases[] = {
      {ParallelTrack(kOrd309, 0, true, Corner::kNorthWest, sphere), "greater than 0"},
      {ParallelTrack(kOrd309, -1, true, Corner::kNorthWest, sphere), "greater than 0"},
      {ParallelTrack(kOrd309, 16, true, Corner::kNorthWest, sphere), "larger than the cell"},
      {ParallelTrack(kOrd309, 12, false, Corner::kNorthWest, sphere), "larger than the cell"},
      {ParallelTrack(kOrd309, 0.1, true, Corner::kNorthWest, sphere), "more than 100"},
      {ExpandingSquare(datum, 1, 101, 360, false, sphere), "1 to 100"},
      {ExpandingSquare(datum, 1, 0, 360, false, sphere), "1 to 100"},
      {ExpandingSquare(datum, 0, 9, 360, false, sphere), "greater than 0"},
      {ExpandingSquare(datum, 1, 9, 361, false, sphere), "0 to 360"},
      {ExpandingSquare(datum, 1000, 30, 360, false, sphere), "over 100 NM"},
      {ExpandingSquare(datum, 2.01, 99, 360, false, sphere), "over 100 NM"},
      {SectorSearch(datum, 50.5, 360, sphere), "over 50 NM"},
      {SectorSearch(datum, 0, 360, sphere), "greater than 0"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.got) << c.reason;
    EXPECT_NE(c.got.reason().find(c.reason), std::string::npos) << c.got.reason();
  }
  // 50 NM is allowed; in kilometres the bound is still 50 NM (92.6 km).
  EXPECT_TRUE(SectorSearch(datum, 50, 360, sphere));
  const SphereMeasure km(111.125);
  EXPECT_TRUE(SectorSearch(datum, 92, 360, km));
  EXPECT_FALSE(SectorSearch(datum, 93, 360, km));
  // 100 legs is the most, a longest leg of 100 NM (185.2 km) too, and a
  // spacing that divides the cell exactly is n legs.
  EXPECT_TRUE(ExpandingSquare(datum, 1, 100, 360, false, sphere));
  EXPECT_TRUE(ExpandingSquare(datum, 2, 100, 360, false, sphere));
  EXPECT_TRUE(ExpandingSquare(datum, 37, 9, 360, false, km));
  EXPECT_FALSE(ExpandingSquare(datum, 37.1, 9, 360, false, km));
  const Result<SearchPattern> exact = ParallelTrack(kOrd309, 1.5, true, Corner::kNorthWest, sphere);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->waypoints.size(), 20u);
}

}  // namespace
}  // namespace kalderun::locate

// The creeping line and the track line waypoint by waypoint: on the sphere
// against positions reckoned here in closed form with vectors (great
// circles as planes through the centre), on WGS84 against GeographicLib's
// geodesics.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <array>
#include <cmath>
#include <numbers>

#include "calc/search_pattern.h"
#include "locate/earth.h"

namespace kalderun::locate {
namespace {

constexpr double kRad = std::numbers::pi / 180;
constexpr double kRadiusNm = 60 / kRad;  // the classic sphere: 60 NM a degree
constexpr double kExact = 1e-9;          // degrees

using Vec = std::array<double, 3>;

Vec operator*(double k, const Vec& v) {
  return {k * v[0], k * v[1], k * v[2]};
}
Vec operator+(const Vec& a, const Vec& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
double Dot(const Vec& a, const Vec& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Unit(const Vec& v) {
  return (1 / std::sqrt(Dot(v, v))) * v;
}
Vec ToVec(GeoPoint p) {
  return {std::cos(p.lat * kRad) * std::cos(p.lon * kRad),
          std::cos(p.lat * kRad) * std::sin(p.lon * kRad), std::sin(p.lat * kRad)};
}
GeoPoint ToPoint(const Vec& v) {
  return {std::atan2(v[2], std::hypot(v[0], v[1])) / kRad, std::atan2(v[1], v[0]) / kRad};
}
// The unit vector at p pointing along the true course.
Vec Heading(const Vec& p, double course) {
  const Vec east = Unit(Cross({0, 0, 1}, p));
  const Vec north = Cross(p, east);
  return std::cos(course * kRad) * north + std::sin(course * kRad) * east;
}
// The true course of the direction d at p.
double CourseOf(const Vec& p, const Vec& d) {
  const Vec east = Unit(Cross({0, 0, 1}, p));
  const Vec north = Cross(p, east);
  return std::atan2(Dot(d, east), Dot(d, north)) / kRad;
}
// Along the great circle from p heading d, s radians.
Vec Along(const Vec& p, const Vec& d, double s) {
  return std::cos(s) * p + std::sin(s) * d;
}

void ExpectAt(const GeoPoint& got, const GeoPoint& want, const std::string& what) {
  EXPECT_NEAR(got.lat, want.lat, kExact) << what;
  EXPECT_NEAR(std::remainder(got.lon - want.lon, 360) * std::cos(want.lat * kRad), 0, kExact)
      << what << ": " << got.lon << " for " << want.lon;
}

// ORD 309: 41.75 to 41.5 N, 88 to 87.75 W.
constexpr GeoBox kOrd309{41.75, 41.5, -88, -87.75};
const SweepArea kOrd309Area{{kOrd309}, {}};

// The creeping line over ORD 309 on an oblique axis, on the sphere: the
// axis is the great circle through the cell's middle on the course; the
// corners' places along it (atan2 of the along and the radial parts) give
// the extent; each leg is the great circle square to the axis at its place,
// from where it crosses the cell's edges (parallels: the height of the
// circle; meridians: the circle meeting the meridian's plane) less half
// the spacing at each end.
TEST(PatternLinesTest, CreepingLineOnAnObliqueAxisOnTheSphere) {
  const SphereMeasure sphere(60);
  for (const auto& [axis, left] :
       {std::pair{45.0, true}, std::pair{300.0, false}, std::pair{160.0, true}}) {
    const std::string what = "axis " + std::to_string(axis) + (left ? " left" : " right");
    const Result<SearchPattern> p = CreepingLine(kOrd309Area, {2, axis, left, false}, sphere);
    ASSERT_TRUE(p) << what << ": " << p.reason();
    const Vec c = ToVec({41.625, -87.875});
    const Vec u = Heading(c, axis);
    const Vec pole = Cross(c, u);  // the axis's plane
    double lowest = 1e9, highest = -1e9;
    for (const GeoPoint corner : {GeoPoint{41.75, -88}, GeoPoint{41.75, -87.75},
                                  GeoPoint{41.5, -88}, GeoPoint{41.5, -87.75}}) {
      const Vec v = ToVec(corner);
      const Vec inPlane = Unit(v + (-Dot(v, pole)) * pole);
      const double a = std::atan2(Dot(inPlane, u), Dot(inPlane, c)) * kRadiusNm;
      lowest = std::min(lowest, a);
      highest = std::max(highest, a);
    }
    const double extent = highest - lowest;
    const auto n = static_cast<std::size_t>(std::ceil(extent / 2));
    const double used = extent / static_cast<double>(n);
    EXPECT_NEAR(*p->spacingUsed, used, 1e-9) << what;
    std::vector<GeoPoint> expected;
    for (std::size_t i = 0; i < n; ++i) {
      const double s = (lowest + (static_cast<double>(i) + 0.5) * used) / kRadiusNm;
      const Vec foot = Along(c, u, s);
      const Vec ahead = std::cos(s) * u + (-std::sin(s)) * c;  // the axis's heading there
      const Vec right = Cross(ahead, foot);
      // Every crossing of the leg's circle with an edge, within the edge.
      std::vector<double> crossings;
      for (const double lat : {41.75, 41.5}) {
        const double r = std::hypot(foot[2], right[2]);
        const double psi = std::atan2(right[2], foot[2]);
        const double q = std::sin(lat * kRad) / r;
        if (std::fabs(q) > 1) continue;
        for (const double t : {psi + std::acos(q), psi - std::acos(q)}) {
          const double tt = std::remainder(t, 2 * std::numbers::pi);
          const GeoPoint at = ToPoint(Along(foot, right, tt));
          if (std::fabs(tt) < 1 && at.lon >= -88 && at.lon <= -87.75) crossings.push_back(tt);
        }
      }
      for (const double lon : {-88.0, -87.75}) {
        const Vec m{-std::sin(lon * kRad), std::cos(lon * kRad), 0};
        const double t = std::atan(-Dot(foot, m) / Dot(right, m));
        const GeoPoint at = ToPoint(Along(foot, right, t));
        if (at.lat >= 41.5 && at.lat <= 41.75) crossings.push_back(t);
      }
      ASSERT_GE(crossings.size(), 2u) << what;
      const double from = *std::min_element(crossings.begin(), crossings.end());
      const double to = *std::max_element(crossings.begin(), crossings.end());
      const double inset = used / 2 / kRadiusNm;
      const bool rightward = (i % 2 == 0) == left;
      // Shorter than a tenth of the spacing after its insets: its middle.
      if (to - from - 2 * inset < 0.1 * used / kRadiusNm) {
        expected.push_back(ToPoint(Along(foot, right, (from + to) / 2)));
        continue;
      }
      const double first = rightward ? from + inset : to - inset;
      const double second = rightward ? to - inset : from + inset;
      expected.push_back(ToPoint(Along(foot, right, first)));
      expected.push_back(ToPoint(Along(foot, right, second)));
    }
    ASSERT_EQ(p->waypoints.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ExpectAt(p->waypoints[i], expected[i], what + " waypoint " + std::to_string(i));
    }
  }
}

// On WGS84 the same construction by GeographicLib: the axis a geodesic
// line, its course where each leg leaves it azi2; the corners' places
// along it found by halving; each leg's ends on the geodesic square to the
// axis, half the spacing inside an edge of the cell.
TEST(PatternLinesTest, CreepingLineOnAnObliqueAxisOnWgs84) {
  const EarthModel model{kNauticalMiles, true};
  const std::unique_ptr<EarthMeasure> wgs84 = MeasureOf(model);
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  // At 30 degrees even the corners' legs are longer than their insets.
  const double axis = 30;
  const Result<SearchPattern> p = CreepingLine(kOrd309Area, {2, axis, true, false}, *wgs84);
  ASSERT_TRUE(p) << p.reason();
  const GeographicLib::GeodesicLine line = g.Line(41.625, -87.875, axis);
  const auto footOf = [&](double metres, double& azi) {
    GeoPoint f;
    line.Position(metres, f.lat, f.lon, azi);
    return f;
  };
  // The place along the axis where the geodesic to the point is square to it.
  const auto placeOf = [&](GeoPoint corner) {
    double lo = -60000, hi = 60000;
    for (int k = 0; k < 100; ++k) {
      const double mid = (lo + hi) / 2;
      double azi = 0, s12 = 0, azi1 = 0, azi2 = 0;
      const GeoPoint f = footOf(mid, azi);
      g.Inverse(f.lat, f.lon, corner.lat, corner.lon, s12, azi1, azi2);
      (s12 * std::cos((azi1 - azi) * kRad) > 0 ? lo : hi) = mid;
    }
    return lo / 1852;
  };
  double lowest = 1e9, highest = -1e9;
  for (const GeoPoint corner : {GeoPoint{41.75, -88}, GeoPoint{41.75, -87.75}, GeoPoint{41.5, -88},
                                GeoPoint{41.5, -87.75}}) {
    lowest = std::min(lowest, placeOf(corner));
    highest = std::max(highest, placeOf(corner));
  }
  const double extent = highest - lowest;
  const auto n = static_cast<std::size_t>(std::ceil(extent / 2));
  const double used = extent / static_cast<double>(n);
  EXPECT_NEAR(*p->spacingUsed, used, 1e-7);
  ASSERT_EQ(p->waypoints.size(), 2 * n);
  const auto onEdge = [](double lat, double lon) {
    const double tol = 1e-8;
    const bool latEdge = std::fabs(lat - 41.75) < tol || std::fabs(lat - 41.5) < tol;
    const bool lonEdge = std::fabs(lon + 88) < tol || std::fabs(lon + 87.75) < tol;
    return (latEdge && lon > -88 - tol && lon < -87.75 + tol) ||
           (lonEdge && lat > 41.5 - tol && lat < 41.75 + tol);
  };
  for (std::size_t i = 0; i < n; ++i) {
    double azi = 0;
    const GeoPoint foot = footOf((lowest + (static_cast<double>(i) + 0.5) * used) * 1852, azi);
    const bool rightward = i % 2 == 0;
    for (std::size_t end = 0; end < 2; ++end) {
      const GeoPoint w = p->waypoints[2 * i + end];
      const std::string what = "leg " + std::to_string(i) + " end " + std::to_string(end);
      double s12 = 0, azi1 = 0, azi2 = 0;
      g.Inverse(foot.lat, foot.lon, w.lat, w.lon, s12, azi1, azi2);
      // On the geodesic square to the axis ...
      const double off = std::remainder(azi1 - azi, 360);
      EXPECT_NEAR(std::fabs(off), 90, 1e-6) << what;
      // ... half the spacing inside an edge, outward: left for the first
      // end of a rightward leg.
      const bool outwardRight = (end == 1) == rightward;
      const double signedS = (off > 0 ? s12 : -s12) + (outwardRight ? 1 : -1) * used / 2 * 1852;
      GeoPoint edge;
      g.Direct(foot.lat, foot.lon, azi + 90, signedS, edge.lat, edge.lon);
      EXPECT_TRUE(onEdge(edge.lat, edge.lon)) << what << ": " << edge.lat << " " << edge.lon;
    }
  }
}

// On an axis of 0, 90, 180 or 270 the legs run along parallels or
// meridians from the end behind the axis, the first from its left (or
// right): its course is the axis + 90 (- 90), and the legs advance along
// the axis by the spacing used.
TEST(PatternLinesTest, CreepingLineOnCardinalAxesAdvancesFromBehind) {
  const SphereMeasure sphere(60);
  for (const double axis : {0.0, 90.0, 180.0, 270.0, 360.0}) {
    for (const bool left : {true, false}) {
      const std::string what = std::to_string(axis) + (left ? " left" : " right");
      const Result<SearchPattern> p = CreepingLine(kOrd309Area, {2, axis, left, false}, sphere);
      ASSERT_TRUE(p) << what << ": " << p.reason();
      const double across =
          axis == 0 || axis == 180 || axis == 360 ? 15 : 15 * std::cos(41.5 * kRad);
      const double used = across / std::ceil(across / 2);
      EXPECT_NEAR(*p->spacingUsed, used, 1e-12) << what;
      EXPECT_NEAR(std::remainder(p->legs[0].course - (axis + (left ? 90 : -90)), 360), 0, 0.2)
          << what;
      // The first leg half the spacing used inside the edge behind the axis.
      const GeoPoint first = p->waypoints[0];
      const double behind = axis == 0 || axis == 360 ? (first.lat - 41.5) * 60
                            : axis == 180            ? (41.75 - first.lat) * 60
                            : axis == 90             ? (first.lon + 88) * 60 * std::cos(41.5 * kRad)
                                         : (-87.75 - first.lon) * 60 * std::cos(41.5 * kRad);
      EXPECT_NEAR(behind, used / 2, 1e-9) << what;
      // Each leg's start a spacing further along the axis than the last's
      // (measured along the axis: latitude, or longitude at the widest parallel).
      for (std::size_t k = 2; k + 1 < p->waypoints.size(); k += 2) {
        const GeoPoint a = p->waypoints[k - 2], b = p->waypoints[k];
        const double step = axis == 0 || axis == 360 ? (b.lat - a.lat) * 60
                            : axis == 180            ? (a.lat - b.lat) * 60
                            : axis == 90             ? (b.lon - a.lon) * 60 * std::cos(41.5 * kRad)
                                                     : (a.lon - b.lon) * 60 * std::cos(41.5 * kRad);
        EXPECT_NEAR(step, used, 1e-9) << what << " leg " << k / 2;
      }
    }
  }
}

// A polygon with a hole on an oblique axis: every piece's ends lie half the
// spacing inside the area's edge along the leg, and the legs through the
// hole are in two pieces.
TEST(PatternLinesTest, CreepingLineOverAPolygonWithAHole) {
  const SphereMeasure sphere(60);
  SweepArea area;
  // A square of 0.5 degree with a hole of 0.2 in its middle.
  const GeoRing outer{{41, -88}, {41, -87.5}, {41.5, -87.5}, {41.5, -88}};
  const GeoRing hole{{41.15, -87.85}, {41.35, -87.85}, {41.35, -87.65}, {41.15, -87.65}};
  area.polygons.polygons = {{outer, hole}};
  const Result<SearchPattern> p = CreepingLine(area, {2, 30, true, false}, sphere);
  ASSERT_TRUE(p) << p.reason();
  const double half = *p->spacingUsed / 2;
  const auto onBoundary = [&](GeoPoint q) {
    const double tol = 1e-8;
    const auto inside = [&](double a, double lo, double hi) {
      return a > lo - tol && a < hi + tol;
    };
    const auto near = [&](double a, double b) { return std::fabs(a - b) < tol; };
    return ((near(q.lat, 41) || near(q.lat, 41.5)) && inside(q.lon, -88, -87.5)) ||
           ((near(q.lon, -88) || near(q.lon, -87.5)) && inside(q.lat, 41, 41.5)) ||
           ((near(q.lat, 41.15) || near(q.lat, 41.35)) && inside(q.lon, -87.85, -87.65)) ||
           ((near(q.lon, -87.85) || near(q.lon, -87.65)) && inside(q.lat, 41.15, 41.35));
  };
  // Each leg (between waypoints on the course square to the axis, 120 or
  // 300) has its ends half the spacing inside the edge: a further half
  // spacing beyond each end along the leg is on an edge.
  std::size_t pieces = 0;
  for (const PatternLeg& leg : p->legs) {
    const double off = std::remainder(leg.course - 30, 360);
    if (std::fabs(std::fabs(off) - 90) > 1) continue;  // a crossover
    const GeoPoint from = p->waypoints[static_cast<std::size_t>(leg.from)];
    const GeoPoint to = p->waypoints[static_cast<std::size_t>(leg.to)];
    const GeoLeg back = sphere.Inverse(to, from);
    if (leg.distance > 2 * half + 0.5) {
      // A piece, or a gap across the hole: a piece's outward ends are on the edge.
      const bool gap = !onBoundary(sphere.Direct(from, leg.course, -half)) &&
                       onBoundary(sphere.Direct(from, leg.course, half));
      if (gap) continue;
      ++pieces;
      EXPECT_TRUE(onBoundary(sphere.Direct(from, WrapCourse(leg.course + 180), half)))
          << "leg from " << leg.from;
      EXPECT_TRUE(onBoundary(sphere.Direct(to, WrapCourse(back.course + 180), half)))
          << "leg to " << leg.to;
    }
  }
  // 30 NM across the hole's 12: more pieces than legs.
  EXPECT_GT(pieces, static_cast<std::size_t>(std::ceil(30 / *p->spacingUsed)));
}

// Track line on the sphere: the route's points, and those of the lines S
// and 2S to either side, abeam its ends and on the bisectors of its turns
// at offset / cos(half the turn); the passes 0, +S, -S, +2S, -2S in turn,
// and with --return the route back.
TEST(PatternLinesTest, TrackLineOffsetsAndEndsOnTheSphere) {
  const SphereMeasure sphere(60);
  const std::vector<GeoPoint> route{{41.5, -88}, {41.6, -87.5}, {41.4, -87}};
  std::vector<Vec> v;
  for (const GeoPoint& r : route) v.push_back(ToVec(r));
  // The great circle's heading leaving a and arriving at b.
  const auto leaving = [](const Vec& a, const Vec& b) { return Unit(Cross(Cross(a, b), a)); };
  const auto arriving = [](const Vec& a, const Vec& b) { return Unit(Cross(Cross(a, b), b)); };
  // The right of the route at each point, and the stretch of the offset.
  std::vector<double> squareCourse, stretch;
  squareCourse.push_back(CourseOf(v[0], leaving(v[0], v[1])) + 90);
  stretch.push_back(1);
  const double in = CourseOf(v[1], arriving(v[0], v[1]));
  const double out = CourseOf(v[1], leaving(v[1], v[2]));
  const double turn = std::remainder(out - in, 360);
  squareCourse.push_back(in + 90 + turn / 2);
  stretch.push_back(1 / std::cos(turn / 2 * kRad));
  squareCourse.push_back(CourseOf(v[2], arriving(v[1], v[2])) + 90);
  stretch.push_back(1);
  const auto offsetPoint = [&](std::size_t i, double offset) {
    return ToPoint(Along(v[i], Heading(v[i], squareCourse[i]), offset * stretch[i] / kRadiusNm));
  };
  const double s = 1.5;
  for (const int traversals : {1, 3, 5}) {
    for (const bool returning : {false, true}) {
      const std::string what = std::to_string(traversals) + (returning ? " returning" : "");
      const Result<SearchPattern> p = TrackLine(route, s, traversals, returning, sphere);
      ASSERT_TRUE(p) << what << ": " << p.reason();
      std::vector<GeoPoint> expected;
      const double offsets[] = {0, s, -s, 2 * s, -2 * s};
      for (int k = 0; k < traversals; ++k) {
        for (std::size_t j = 0; j < 3; ++j) {
          const std::size_t i = k % 2 == 0 ? j : 2 - j;
          expected.push_back(offsetPoint(i, offsets[k]));
        }
      }
      if (returning) {
        for (const std::size_t i : {1u, 0u}) expected.push_back(route[i]);
        if (traversals > 1) expected.insert(expected.end() - 2, route[2]);
      }
      ASSERT_EQ(p->waypoints.size(), expected.size()) << what;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ExpectAt(p->waypoints[i], expected[i], what + " waypoint " + std::to_string(i));
      }
      // The end side: the route's start when returning, else its far end's.
      const GeoPoint end = p->waypoints.back();
      const GeoPoint side = returning ? route.front() : route.back();
      EXPECT_LT(sphere.Inverse(end, side).distance, 2 * s + 1e-9) << what;
    }
  }
}

// On WGS84 by GeographicLib: the courses where legs leave and arrive are
// azi1 and azi2, the offsets geodesics from the route's points.
TEST(PatternLinesTest, TrackLineOnWgs84) {
  const EarthModel model{kNauticalMiles, true};
  const std::unique_ptr<EarthMeasure> wgs84 = MeasureOf(model);
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  const std::vector<GeoPoint> route{{41.5, -88}, {41.6, -87.5}, {41.4, -87}, {41.2, -86.9}};
  const Result<SearchPattern> p = TrackLine(route, 2, 3, false, *wgs84);
  ASSERT_TRUE(p) << p.reason();
  std::vector<double> leave, arrive;
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    double s12 = 0, azi1 = 0, azi2 = 0;
    g.Inverse(route[i].lat, route[i].lon, route[i + 1].lat, route[i + 1].lon, s12, azi1, azi2);
    leave.push_back(azi1);
    arrive.push_back(azi2);
  }
  const auto offsetPoint = [&](std::size_t i, double offset) {
    double course = 0, stretch = 1;
    if (i == 0) {
      course = leave[0] + 90;
    } else if (i == route.size() - 1) {
      course = arrive[i - 1] + 90;
    } else {
      const double turn = std::remainder(leave[i] - arrive[i - 1], 360);
      course = arrive[i - 1] + 90 + turn / 2;
      stretch = 1 / std::cos(turn / 2 * kRad);
    }
    GeoPoint at;
    g.Direct(route[i].lat, route[i].lon, course, offset * stretch * 1852, at.lat, at.lon);
    return at;
  };
  std::vector<GeoPoint> expected;
  const double offsets[] = {0, 2, -2};
  for (int k = 0; k < 3; ++k) {
    for (std::size_t j = 0; j < route.size(); ++j) {
      expected.push_back(offsetPoint(k % 2 == 0 ? j : route.size() - 1 - j, offsets[k]));
    }
  }
  ASSERT_EQ(p->waypoints.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ExpectAt(p->waypoints[i], expected[i], "waypoint " + std::to_string(i));
  }
}

TEST(PatternLinesTest, BadRoutesAndAxesAreRefusedWithAReason) {
  const SphereMeasure sphere(60);
  const GeoPoint a{41.5, -88}, b{41.6, -87.5};
  const struct {
    Result<SearchPattern> got;
    const char* reason;
  } cases[] = {
      {TrackLine({a}, 1, 1, false, sphere), "two points"},
      {TrackLine({a, a}, 1, 1, false, sphere), "in one place"},
      {TrackLine({a, b}, 0, 1, false, sphere), "greater than 0"},
      {TrackLine({a, b}, 1, 2, false, sphere), "1, 3 or 5"},
      {TrackLine({a, b}, 1, 7, false, sphere), "1, 3 or 5"},
      // Out and nearly straight back: a turn of 170 degrees.
      {TrackLine({a, b, {41.51, -87.98}}, 1, 3, false, sphere), "more than 120"},
      // A leg of 0.3 NM after a right angle, with lines 2 NM off.
      {TrackLine({a, b, {41.6 - 0.005, -87.5}, {41.2, -87.6}}, 2, 3, false, sphere), "too short"},
      {TrackLine({{10, 0}, {-10, 180}}, 1, 1, false, sphere), "over 5400 NM"},
      {CreepingLine(kOrd309Area, {2, 361, true, false}, sphere), "0 to 360"},
      {CreepingLine(kOrd309Area, {2, 45, true, true}, sphere), "axis of 0 or 180"},
      {CreepingLine(kOrd309Area, {2, 90, true, true}, sphere), "axis of 0 or 180"},
      {CreepingLine(kOrd309Area, {25, 45, true, false}, sphere), "larger than the cell"},
      {CreepingLine(kOrd309Area, {0.1, 45, true, false}, sphere), "more than 100"},
      {CreepingLine(SweepArea{}, {2, 45, true, false}, sphere), "empty"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.got) << c.reason;
    EXPECT_NE(c.got.reason().find(c.reason), std::string::npos) << c.got.reason();
  }
  // A creeping line on axis 0 takes whole minutes.
  const Result<SearchPattern> minutes = CreepingLine(kOrd309Area, {2, 0, true, true}, sphere);
  ASSERT_TRUE(minutes) << minutes.reason();
  EXPECT_EQ(minutes->waypoints.front().lat * 60, 41 * 60 + 31);
}

}  // namespace
}  // namespace kalderun::locate

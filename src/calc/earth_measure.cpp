#include "calc/earth_measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kalderun {

namespace {

constexpr double kRad = std::numbers::pi / 180;

}  // namespace

double WrapLongitude(double lon) {
  double x = std::fmod(lon + 180, 360.0);
  if (x < 0) x += 360;
  return x - 180;
}

double WrapCourse(double course) {
  double x = std::fmod(course, 360.0);
  if (x < 0) x += 360;
  // fmod of a tiny negative number plus 360 may round to 360 itself.
  return x >= 360 ? 0 : x;
}

GeoLeg SphereMeasure::Inverse(GeoPoint from, GeoPoint to) const {
  const double p1 = from.lat * kRad, p2 = to.lat * kRad;
  const double dl = (to.lon - from.lon) * kRad;
  // The haversine for the arc keeps short distances exact; atan2 for the
  // course keeps it defined near the poles.
  const double sp = std::sin((p2 - p1) / 2), sl = std::sin(dl / 2);
  const double h = std::clamp(sp * sp + std::cos(p1) * std::cos(p2) * sl * sl, 0.0, 1.0);
  const double arc = 2 * std::asin(std::sqrt(h));
  GeoLeg leg;
  leg.distance = arc / kRad * unitsPerDegree_;
  if (arc > 0) {
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    leg.course = WrapCourse(std::atan2(y, x) / kRad);
  }
  return leg;
}

GeoPoint SphereMeasure::Direct(GeoPoint from, double course, double distance) const {
  const double p1 = from.lat * kRad, t = course * kRad;
  const double d = distance / unitsPerDegree_ * kRad;
  const double sinP2 = std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t);
  const double p2 = std::asin(std::clamp(sinP2, -1.0, 1.0));
  // From a pole every course is along a meridian, the course taken from
  // the meridian of from.lon as Inverse takes it: 180 - course east of it
  // from the north pole, course east of it from the south. (The general
  // form is 0 / 0 there.)
  const double dl = std::fabs(from.lat) == 90 ? (from.lat > 0 ? std::numbers::pi - t : t)
                                              : std::atan2(std::sin(t) * std::sin(d) * std::cos(p1),
                                                           std::cos(d) - std::sin(p1) * sinP2);
  return GeoPoint{p2 / kRad, WrapLongitude(from.lon + dl / kRad)};
}

double SphereMeasure::ParallelUnitsPerDegree(double lat) const {
  return unitsPerDegree_ * std::cos(lat * kRad);
}

double SphereMeasure::BoxArea(double north, double south, double west, double east) const {
  // R^2 (east - west) (sin north - sin south), R = unitsPerDegree / (pi/180).
  const double r = unitsPerDegree_ / kRad;
  return r * r * (east - west) * kRad * (std::sin(north * kRad) - std::sin(south * kRad));
}

}  // namespace kalderun

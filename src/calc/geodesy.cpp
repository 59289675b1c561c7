#include "calc/geodesy.h"

#include <cmath>

namespace kalderun {

Real DegToRad(Real x) {
  return x * kPi / 180;
}
Real RadToDeg(Real x) {
  return x * 180 / kPi;
}
std::array<Real, 3> UnitVector(Real lat, Real lon) {
  const Real phi = DegToRad(lat);
  const Real lambda = DegToRad(lon);
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}
Real Tan(Real x) {
  return std::sin(x) / std::cos(x);
}
Real Cot(Real x) {
  return std::cos(x) / std::sin(x);
}

std::optional<DistanceUnit> DistanceUnitFor(char letter) {
  for (const DistanceUnit& unit : {kNauticalMiles, kStatuteMiles, kKilometres}) {
    if (unit.letter == letter) return unit;
  }
  return std::nullopt;
}

std::string UnitLabel(const DistanceUnit& unit) {
  return unit.label;
}

namespace {

// Napier's analogies on the triangle pole - target - station: the angle at
// the pole is deltaLon (not 0), the sides from the pole are the
// co-latitudes (not equal). The distance and the angles at both ends.
struct Analogies {
  Real distance;
  Real atStation;
  Real atTarget;
};
Analogies SolveAnalogies(Real targetLat, Real stationLat, Real deltaLon, Real k) {
  const Real halfDiff = (targetLat - stationLat) / 2;
  const Real halfSum = (targetLat + stationLat) / 2;
  const Real c = Cot(DegToRad(deltaLon / 2));
  // The sine and cosine of half the difference serve twice (Tan is their
  // quotient): taken once.
  const Real sinHalfDiff = std::sin(DegToRad(halfDiff));
  const Real cosHalfDiff = std::cos(DegToRad(halfDiff));
  // Tangents of half the difference and half the sum of the angles at the
  // target and at the station.
  const Real x1 = sinHalfDiff * c / std::cos(DegToRad(halfSum));
  const Real x2 = cosHalfDiff * c / std::sin(DegToRad(halfSum));
  const Real t1 = std::atan(x1);
  const Real t2 = std::atan(x2);
  const Real atStation = t2 - t1;
  const Real atTarget = t2 + t1;
  // Tangent of half the side from target to station.
  const Real h = sinHalfDiff / cosHalfDiff * std::sin((atTarget + atStation) / 2) /
                 std::sin((atTarget - atStation) / 2);
  return {(2 * k) * RadToDeg(std::atan(h)), atStation, atTarget};
}

}  // namespace

DistanceBearing SolveDistanceBearing(Real targetLat, Real targetLon, Real stationLat,
                                     Real stationLon, Real unitsPerDegree) {
  const Real k = unitsPerDegree;
  const Real deltaLon = std::fabs(stationLon - targetLon);
  DistanceBearing result;

  // Same meridian: the cotangent below would be infinite.
  if (deltaLon == 0) {
    result.distance = std::fabs(stationLat - targetLat) * k;
    result.bearing = stationLat > targetLat ? 180 : 0;
    return result;
  }
  // Same parallel: the last division below would be by zero. The distance is
  // taken along the parallel.
  if (stationLat == targetLat) {
    result.distance = (k * deltaLon) * std::cos(DegToRad(stationLat));
    result.bearing = stationLon < targetLon ? 90 : 270;  // station west of target
    return result;
  }

  const Analogies a = SolveAnalogies(targetLat, stationLat, deltaLon, k);
  result.distance = a.distance;
  result.bearing = RadToDeg(a.atStation);
  if (stationLon > targetLon) result.bearing = 360 - result.bearing;  // station east of target
  return result;
}

TwoWaySolution SolveBothWays(Real targetLat, Real targetLon, Real stationLat, Real stationLon,
                             Real unitsPerDegree) {
  const Real deltaLon = std::fabs(stationLon - targetLon);
  if (deltaLon == 0 || stationLat == targetLat) {
    return {
        SolveDistanceBearing(targetLat, targetLon, stationLat, stationLon, unitsPerDegree),
        SolveDistanceBearing(stationLat, stationLon, targetLat, targetLon, unitsPerDegree).bearing};
  }
  // Swapped, the half difference changes sign and the half sum does not,
  // so t1 changes sign and t2 does not (sine, tangent and arc tangent are
  // odd, the cosine even): the swapped pair's angle at its station, t2 -
  // (-t1), is this one's angle at the target.
  const Analogies a = SolveAnalogies(targetLat, stationLat, deltaLon, unitsPerDegree);
  TwoWaySolution result;
  result.forward.distance = a.distance;
  result.forward.bearing = RadToDeg(a.atStation);
  if (stationLon > targetLon) result.forward.bearing = 360 - result.forward.bearing;
  result.reverseBearing = RadToDeg(a.atTarget);
  if (targetLon > stationLon) result.reverseBearing = 360 - result.reverseBearing;
  return result;
}

}  // namespace kalderun

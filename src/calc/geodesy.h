// Angle helpers and the spherical-triangle solution for the distance and
// bearing between two points on a sphere where one degree of arc is
// unitsPerDegree distance units: the classic program's earth, kept as it
// computed (its order of operations included) so that its figures stay the
// same. Longitudes here are west positive, as the DAT files write them.
// Nothing here fails or throws; outside the stated range the figures are
// not checked.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "calc/base.h"

namespace kalderun {

inline constexpr Real kPi = 3.14159265358979323846;

Real DegToRad(Real x);  // x * pi / 180, product first
Real RadToDeg(Real x);  // x * 180 / pi, product first
// The unit vector of a position in degrees (DegToRad of each): x towards
// 0 E on the equator, y towards 90 E, z towards the north pole. The
// straight line between two such vectors grows with the arc between them.
std::array<Real, 3> UnitVector(Real lat, Real lon);
// sin / cos and cos / sin of radians, as the quotient (not std::tan):
// at the poles of each the result is huge or infinite, never an error.
Real Tan(Real x);
Real Cot(Real x);

struct DistanceBearing {
  Real distance = 0;  // in the caller's unit, not negative
  Real bearing = 0;   // degrees clockwise from true north, 0..360, of the
                      // target as seen from the station
};

// Degrees, latitudes north positive in [0, 90), longitudes east positive
// within half a turn of each other (the solution takes their difference as
// the angle at the pole). Same meridian and same parallel are solved apart;
// otherwise Napier's analogies. Outside that range the answer is
// meaningless, never a failure; a front end brings a pair into it first.
DistanceBearing SolveDistanceBearing(Real targetLat, Real targetLon, Real stationLat,
                                     Real stationLon, Real unitsPerDegree);

// One solution seen from both ends: `forward` is SolveDistanceBearing
// (target, station) and `reverseBearing` the bearing of
// SolveDistanceBearing(station, target), bit for bit, at the cost of one
// solution (the analogies of the swapped pair differ only in the signs of
// odd functions of the same angles). Same range as SolveDistanceBearing.
struct TwoWaySolution {
  DistanceBearing forward;
  Real reverseBearing = 0;
};
TwoWaySolution SolveBothWays(Real targetLat, Real targetLon, Real stationLat, Real stationLon,
                             Real unitsPerDegree);

// A distance unit: its letter, how many of it make a degree of arc on the
// classic sphere (not the lengths of the units on the earth: 60 NM, 69.05
// statute miles and 111.125 km are the program's figures), its length on
// the WGS84 ellipsoid and its label.
struct DistanceUnit {
  char letter;  // N, S or K
  Real unitsPerDegree;
  double metres;      // 1852, 1609.344, 1000
  const char* label;  // "NM", "SM", "KM"
};
inline constexpr DistanceUnit kNauticalMiles{'N', 60, 1852, "NM"};
inline constexpr DistanceUnit kStatuteMiles{'S', 69.05, 1609.344, "SM"};
inline constexpr DistanceUnit kKilometres{'K', 111.125, 1000, "KM"};

// The unit of an upper-case letter N, S or K; nullopt for any other.
std::optional<DistanceUnit> DistanceUnitFor(char letter);
// The unit's label as the reports show it: its letter and M ("NM").
std::string UnitLabel(const DistanceUnit& unit);

}  // namespace kalderun

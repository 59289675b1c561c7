// Angle helpers and the spherical-triangle solution for the distance and
// bearing between two points on a sphere where one degree of arc is
// unitsPerDegree distance units: the classic program's earth, kept as it
// computed (its order of operations included) so that its figures stay the
// same. Longitudes here are west positive, as the DAT files write them.
// Nothing here fails or throws; outside the stated range the figures are
// not checked.
#pragma once

#include <optional>
#include <string>

#include "calc/base.h"

namespace kalderun {

inline constexpr Real kPi = 3.14159265358979323846;

Real DegToRad(Real x);  // x * pi / 180, product first
Real RadToDeg(Real x);  // x * 180 / pi, product first
// sin / cos and cos / sin of radians, as the quotient (not std::tan):
// at the poles of each the result is huge or infinite, never an error.
Real Tan(Real x);
Real Cot(Real x);

struct DistanceBearing {
  Real Distance = 0;  // in the caller's unit, not negative
  Real Bearing = 0;   // degrees clockwise from true north, 0..360, of the
                      // target as seen from the station
};

// Distance and bearing from the station to the target, degrees in, the
// distance in the unit of `unitsPerDegree` (60 for nautical miles).
// Made for latitudes north in [0, 90) and longitudes west positive less
// than 180 degrees apart, the classic program's charts; other positions
// give figures that are not checked (kalderun locate brings its points
// into this range first). The same meridian (distance along it, bearing 0
// or 180; one point twice gives 0, 0) and the same parallel (distance
// along the parallel, bearing 90 or 270) are solved apart; otherwise
// Napier's analogies. Never fails.
DistanceBearing SolveDistanceBearing(Real targetLat, Real targetLon, Real stationLat,
                                     Real stationLon, Real unitsPerDegree);

// A distance unit: its letter and how many of it make a degree of arc on
// the classic sphere (not the lengths of the units on the earth: 60 NM,
// 69.05 statute miles and 111.125 km are the program's figures).
struct DistanceUnit {
  char Letter;  // N, S or K
  Real UnitsPerDegree;
};
inline constexpr DistanceUnit kNauticalMiles{'N', 60};
inline constexpr DistanceUnit kStatuteMiles{'S', 69.05};
inline constexpr DistanceUnit kKilometres{'K', 111.125};

// The unit of an upper-case letter N, S or K; nullopt for any other.
std::optional<DistanceUnit> DistanceUnitFor(char letter);
// The unit's label as the reports show it: its letter and M ("NM").
std::string UnitLabel(const DistanceUnit& unit);

}  // namespace kalderun

// The search patterns a crew flies, as waypoints in flight order and the
// legs between them (what avionics without a grid database are loaded
// with). Positions in degrees, north and east positive; courses true,
// [0, 360); distances in the unit of the caller's EarthMeasure. Bad
// parameters are refused with the reason.
#pragma once

#include <optional>
#include <vector>

#include "calc/earth_measure.h"
#include "calc/result.h"

namespace kalderun {

// The most legs a pattern may have.
inline constexpr int kMostPatternLegs = 100;
// The largest sector radius, nautical miles.
inline constexpr double kMostSectorRadiusNm = 50;
// The longest leg of an expanding square, nautical miles: the square then
// lies within about 71 NM of its datum, and no leg comes near half the
// earth, where a geodesic would turn back.
inline constexpr double kMostSquareLegNm = 100;

struct PatternLeg {
  int from = 0;  // waypoint indexes
  int to = 0;
  double course = 0;    // initial true course of the geodesic from -> to
  double distance = 0;  // its length
};

struct SearchPattern {
  std::vector<GeoPoint> waypoints;
  std::vector<PatternLeg> legs;  // between each waypoint and the next
  std::optional<double> spacingUsed;
  double trackDistance = 0;  // the sum of the legs
};

enum class Corner { kNorthWest, kNorthEast, kSouthWest, kSouthEast };

// Parallel track over a box. East-west legs: n = the box's north-south
// extent / spacing, rounded up; the legs lie extent / n apart (spacingUsed),
// the first half of that inside the start corner's north or south edge;
// each runs along its parallel from half of spacingUsed inside one side
// edge (measured along the parallel) to the same inside the other,
// the first from the start corner's side, turning at alternate ends.
// North-south legs likewise along meridians; their extent is measured along
// the box's parallel nearest the equator (its widest), so that nowhere are
// they farther apart than asked. Refused: a spacing not above 0, larger
// than the extent across the legs, leaving legs of no length, or more than
// kMostPatternLegs legs.
Result<SearchPattern> ParallelTrack(const GeoBox& box, double spacing, bool eastWestLegs,
                                    Corner start, const EarthMeasure& earth);

// The checks of ExpandingSquare and SectorSearch that need no datum, so that
// a command line can be refused before anything is read: the same reasons.
Result<Done> SquareParameters(double spacing, int legs, double firstCourse,
                              const EarthMeasure& earth);
Result<Done> SectorParameters(double radius, double firstCourse, const EarthMeasure& earth);

// Expanding square from a datum: legs of 1, 1, 2, 2, 3, 3 ... spacings, the
// first on `firstCourse`, each turning 90 degrees right (or left); each leg's
// end is the direct problem from the one before. Refused: a spacing not
// above 0, legs not 1 to kMostPatternLegs, a longest leg ((legs + 1) / 2
// spacings) over kMostSquareLegNm, a course outside [0, 360].
Result<SearchPattern> ExpandingSquare(GeoPoint datum, double spacing, int legs, double firstCourse,
                                      bool left, const EarthMeasure& earth);

// Sector search: three triangles turning 120 degrees right, nine legs; the
// datum, the points at `radius` on the bearings first and first + 60, the
// datum, first + 240 and + 300, the datum, first + 120 and + 180, the datum.
// Refused: a radius not above 0 or over kMostSectorRadiusNm, a course
// outside [0, 360].
Result<SearchPattern> SectorSearch(GeoPoint datum, double radius, double firstCourse,
                                   const EarthMeasure& earth);

}  // namespace kalderun

// The search patterns a crew flies, as waypoints in flight order and the
// legs between them (what avionics without a grid database are loaded
// with). Positions in degrees, north and east positive; courses true,
// [0, 360); distances in the unit of the caller's EarthMeasure. Bad
// parameters are refused with the reason.
#pragma once

#include <optional>
#include <vector>

#include "calc/earth_measure.h"
#include "calc/grid.h"
#include "calc/result.h"
#include "calc/search_area.h"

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
  // With whole minutes: the spacing used in minutes of latitude.
  std::optional<int> spacingMinutes;
  double trackDistance = 0;  // the sum of the legs
};

enum class Corner { kNorthWest, kNorthEast, kSouthWest, kSouthEast };

// The area a sweep covers: the union of boxes (grid cells or quarters) and
// polygons (edges straight in latitude and longitude, each polygon's rings
// by the even-odd rule, as SearchPolygons). Boxes of one area may share
// edges; nothing crosses the antimeridian.
struct SweepArea {
  std::vector<GeoBox> boxes;
  SearchPolygons polygons;
};

// The area of cells or quarters (CellEdges, CoveredCell ...): their boxes.
template <HasCellEdges Cell>
SweepArea AreaOfCells(const std::vector<Cell>& cells) {
  SweepArea area;
  for (const Cell& c : cells) area.boxes.push_back({c.north, c.south, c.west, c.east});
  return area;
}

// The box around an area (kEmptyGeoBox for an empty one).
GeoBox AreaBounds(const SweepArea& area);

struct ParallelSettings {
  double spacing = 0;  // asked, the caller's unit
  bool eastWestLegs = true;
  Corner start = Corner::kNorthWest;
  // East-west legs on whole minutes of latitude (see ParallelTrack).
  bool wholeMinutes = false;
};

// Parallel track over an area. East-west legs: n = the north-south extent
// of the area's box / spacing, rounded up; the legs lie extent / n apart
// (spacingUsed), the first half of that inside the box's north or south
// edge (the start corner's). Each leg is the area's width along its
// parallel, less half of spacingUsed (measured along the parallel) at each
// end where it meets the area's edge; where a parallel crosses the area more
// than once the leg is its pieces in order, and a piece left shorter than a
// tenth of spacingUsed is one waypoint at its middle. The first leg runs from the start corner's
// side, the next back, and so on; a parallel that misses the area is no leg.
// North-south legs likewise along meridians; their extent is measured along
// the box's parallel nearest the equator (its widest), so that nowhere are
// they farther apart than asked.
//
// Whole minutes (east-west legs only): the spacing used is the spacing
// asked in minutes of latitude (a minute measured along the meridian at the
// box's middle), rounded down with 1 % to spare (2 NM is 2 minutes on WGS84
// too), spacingMinutes; the first leg lies on the whole minute nearest half
// of that inside the start edge (a tie toward the edge; never on it), the
// next ones every spacingMinutes, and where the last leaves more than half
// of it to the far edge, one more on the whole minute nearest half of it
// inside that edge.
//
// Refused: an empty area, a spacing not above 0, larger than the extent
// across the legs, leaving no leg that long, more than kMostPatternLegs
// legs; with whole minutes a spacing under one minute of latitude, or
// north-south legs.
Result<SearchPattern> ParallelTrack(const SweepArea& area, const ParallelSettings& settings,
                                    const EarthMeasure& earth);
// Over one box (a cell or a quarter): the same.
Result<SearchPattern> ParallelTrack(const GeoBox& box, double spacing, bool eastWestLegs,
                                    Corner start, const EarthMeasure& earth);

struct CreepingSettings {
  double spacing = 0;  // asked, the caller's unit
  double axis = 0;     // the true course the legs advance along, [0, 360]
  // The first leg begins on the left of the axis (looking along it) and
  // flies to its right; else the other way.
  bool startLeft = true;
  bool wholeMinutes = false;  // on an axis of 0, 180 or 360 only
};

// Creeping line over an area: legs perpendicular to the axis, advancing
// along it from the area's end behind it, the first half a spacing inside
// that end, turning at alternate ends.
//
// On an axis of 0, 90, 180, 270 or 360 it is the parallel track of the same
// area with legs across the axis, from the start corner that the axis and
// the side give (axis 0, left: east-west legs from the south-west corner),
// whole minutes as there. On any other axis: the axis is the geodesic
// through the middle of the area's box on that course; the area's extent
// along it is that of its edges' points (the vertices and, between each
// two, 15 points for an edge as long as the longer side of the area's box,
// fewer in proportion for a shorter one), each point's place along the axis being the foot of
// the geodesic through it perpendicular to the axis; n = extent / spacing,
// rounded up, legs extent / n apart (spacingUsed); each leg lies on the
// geodesic perpendicular to the axis at its place, clipped to the area (its
// crossings of the edges found to 1e-9 of the unit where a quarter of the
// spacing along the leg shows them) and less half the spacing used at each
// end, split and kept as ParallelTrack's.
//
// Refused: as ParallelTrack; an axis outside [0, 360]; whole minutes on an
// axis other than north or south.
Result<SearchPattern> CreepingLine(const SweepArea& area, const CreepingSettings& settings,
                                   const EarthMeasure& earth);

// The track line's passes: 1, 3 or 5 lines, at most.
inline constexpr int kMostTraversals = 5;

// Track line along a route, for an aircraft missing on it: `traversals`
// (1, 3 or 5) passes along lines at offsets 0, +S, -S, +2S, -2S (S the
// spacing, + to the right of the route flown from its first point) in that
// order, the first from the route's first point, each next one back from
// where the last ended, so that the flight ends at the far end; with
// `returning` one more pass along the route itself back to its first point.
// An offset line's points are abeam the route's ends (at the offset square
// to the first and the last leg) and, at each turn of the route, on the
// bisector of the turn at offset / cos(half the turn), so that its legs run
// at the offset from the route's. A pass's waypoints are its line's points;
// a point the same as the one before is left out. Refused: fewer than two
// points, two in one place, more than kMostRouteWaypoints, a leg over
// 5400 NM (a quarter of the earth), a spacing not above 0, traversals not 1, 3 or 5, a
// turn of more than 120 degrees, a leg too short for its offset lines (a
// leg of an offset line that runs backward).
Result<SearchPattern> TrackLine(const std::vector<GeoPoint>& route, double spacing, int traversals,
                                bool returning, const EarthMeasure& earth);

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

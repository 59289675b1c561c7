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
// than once the leg is its pieces in order, and a piece left with no length
// is one waypoint at its middle. The first leg runs from the start corner's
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
// across the legs, leaving no leg any length, more than kMostPatternLegs
// legs; with whole minutes a spacing under one minute of latitude, or
// north-south legs.
Result<SearchPattern> ParallelTrack(const SweepArea& area, const ParallelSettings& settings,
                                    const EarthMeasure& earth);
// Over one box (a cell or a quarter): the same.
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

// The grid cells a search area touches: a circle around a datum, a corridor
// along a route, or polygons. A cell counts when some of its area lies
// within the area; one that only meets the area along an edge or at a
// corner (to within 1e-9 degree) does not. Each is labelled by the first chart in table order that
// holds it, so a cell under two charts is listed once. Cells on no chart are counted, not listed.
//
// The outline of a circle or a corridor is drawn on the sphere on which one
// degree of arc is `unitsPerDegree` units (60 for nautical miles), the
// polygon's with straight edges in longitude and latitude; the distances and
// areas given are those of the caller's EarthMeasure. Positions in degrees,
// north and east positive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/earth_measure.h"
#include "calc/result.h"

namespace kalderun {

struct SearchCircle {
  GeoPoint centre;
  double radius = 0;  // > 0, units
};

// Every point within `halfWidth` of the route, whose legs are great circles
// (each shorter than half the earth's circumference).
struct SearchCorridor {
  std::vector<GeoPoint> route;  // at least two points
  double halfWidth = 0;         // > 0, units
};

// Polygons with edges straight in longitude and latitude (longitudes as
// written, not wrapped). Each is a list of rings, the first its outer
// boundary and the others its holes; a ring need not repeat its first point.
using GeoRing = std::vector<GeoPoint>;
struct SearchPolygons {
  std::vector<std::vector<GeoRing>> polygons;
};

struct CoveredCell {
  int chart = 0;  // index into SectionalCharts, from 0
  std::uint16_t gridNumber = 0;
  std::string label;            // "ORD 309"
  char quarter = 0;             // 'A'..'D' for a quarter cell, else 0
  double north = 0, south = 0;  // edges, degrees
  double west = 0, east = 0;    // east positive
  GeoPoint centre;
  // From the circle's centre to the cell's centre; for a corridor, along
  // the route to the point abeam the centre; none for polygons.
  std::optional<double> distance;
  // Share of the cell's area within the area, [0, 1], to about 1e-5 (the
  // width along each parallel exact, integrated adaptively).
  double coverage = 0;
  double area = 0;  // the cell's area, square units
};

struct CellsCovered {
  // Nearest first for a circle, along the route for a corridor, by label
  // (and quarter) for polygons.
  std::vector<CoveredCell> cells;
  int offChart = 0;        // cells touched that lie on no chart
  double area = 0;         // of the cells listed, square units
  double areaCovered = 0;  // of the area within them, square units
};

// The most cells an area's bounding cells may number; a larger area is
// refused (a 250 NM circle has about 2 000).
inline constexpr std::size_t kMostCandidateCells = 400000;

// The most points the polygons may have, all rings together: a search
// area drawn or traced has some hundreds; this many across the charts is
// answered within seconds.
inline constexpr std::size_t kMostPolygonPoints = 20000;

// The most waypoints a route may have: each cell meets only the legs near
// it, so this many take well under a second.
inline constexpr std::size_t kMostRouteWaypoints = 1000;

// `quarters`: the 7.5-minute quarter cells instead of the 15-minute cells.
// A radius, width or polygon that makes no area (not positive, fewer than
// three points, a leg between antipodes), a route of more than
// kMostRouteWaypoints waypoints and polygons of more than
// kMostPolygonPoints points are refused with the reason.
Result<CellsCovered> CellsOfCircle(const SearchCircle& circle, bool quarters, double unitsPerDegree,
                                   const EarthMeasure& measure);
// The check of a circle's radius or a corridor's half-width (`what`:
// "radius" or "width") that needs no position, so that a command line can be
// refused before anything is read: above 0, and short of a quarter of the
// earth on the sphere of `unitsPerDegree`.
Result<Done> AreaReach(double reach, double unitsPerDegree, const std::string& what);
Result<CellsCovered> CellsOfCorridor(const SearchCorridor& corridor, bool quarters,
                                     double unitsPerDegree, const EarthMeasure& measure);
Result<CellsCovered> CellsOfPolygons(const SearchPolygons& polygons, bool quarters,
                                     const EarthMeasure& measure);

}  // namespace kalderun

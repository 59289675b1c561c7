// The cells of a search area split among several aircraft: one sub-area
// each, every cell in exactly one, each sub-area contiguous through shared
// edges, their search areas (each cell's area times its coverage) as equal
// as the cells allow, and each compact, its cells close to its own centre.
//
// How: the aircraft are shared among the area's parts (cells joined through
// shared edges; a part never lends a sub-area to another) by the largest
// search area per aircraft, each part at least one. The cost of a split is
// the sum of each sub-area's squared departure from the mean search area
// (which counts most) and of its moment of inertia about its own centre
// (how compact it is), measured in the plane tangent at the part's centre.
// A part of few cells (at most a million ways to share them: 14 cells among
// 3 aircraft, 20 among 2) is split by trying every way, the best within the
// tolerance if any is, else the best. A larger part, from each of up to 8
// starts (fewer past 2 000 cells, one past 8 000): the sub-areas grow from
// seeds as far apart as the part allows (the first one of the part's
// farthest cells, each next the cell farthest from those chosen), the
// lightest taking the free cell nearest its seed next, re-seeded at their
// centres while that helps; then cells on the borders move to a
// neighbouring sub-area, or pass on through one, while that keeps every
// sub-area contiguous and lowers the cost; the start of least cost is
// kept. The same cells in the same order give the same split.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calc/result.h"
#include "calc/search_area.h"

namespace kalderun {

// The most aircraft: the sub-areas are named by the letters A to Z.
inline constexpr int kMostAircraft = 26;
// The colours a drawing tells the sub-areas apart by.
inline constexpr int kSubAreaColours = 8;
// The share of the mean search area each sub-area should come within.
inline constexpr double kSubAreaTolerance = 0.10;

struct SubArea {
  char name = 'A';                 // 'A', 'B', ... in the order below
  std::vector<std::size_t> cells;  // indexes into the cells given, ascending
  double area = 0;                 // search area: the sum of area x coverage
  double departure = 0;            // (area - mean) / mean
  GeoPoint centre;                 // the search area's centroid (tangent plane)
  // 0..kSubAreaColours-1, none shared by two sub-areas that meet along an
  // edge: in name order the least used of those its neighbours named before
  // it leave (the lowest of equals), so that every colour is used before
  // any twice; when its neighbours take all, its name's place modulo
  // kSubAreaColours.
  int colour = 0;
};

struct SubAreaSplit {
  // From the datum outward: by the mean of the cells' `distance` weighted by
  // their search areas (for a circle the distance from its centre, for a
  // corridor the distance along its route), nearest first; cells with no
  // distance (polygons) from the north: by centre, north to south, then west
  // to east. Ties by the lowest cell index.
  std::vector<SubArea> subAreas;
  double mean = 0;    // the mean search area, square units
  double lowest = 0;  // the least and greatest departure from it
  double highest = 0;
  bool balanced = false;  // every departure within kSubAreaTolerance
  std::size_t parts = 1;  // the area's parts, joined through shared edges
  // When not balanced, why, in one line for the operator: "cell ORD 309
  // alone holds 131 % of the mean", "one cell each, and the cells' search
  // areas differ", "the area's 3 parts that share no edge take 1, 1 and 2
  // aircraft, ...", "no split within 10 % of the mean exists (every split
  // was tried)" or "... was found"; else empty.
  std::string imbalance;
};

// Two cells are neighbours when they share an edge of positive length (to
// 1e-9 degree); corners alone do not count. Cells are boxes as
// CellsOfCircle, CellsOfCorridor and CellsOfPolygons give them, none
// twice; longitudes may meet across the antimeridian (180 and -180).
// Refused with the reason: `aircraft` outside 1..kMostAircraft, fewer cells
// than aircraft ("3 cells for 5 aircraft: ..."), and an area in more parts
// than there are aircraft, since no sub-area spans a gap.
// On areas past about 20 000 cells the moving of border cells stops after
// a bounded amount of work: the split is whole and contiguous, and may be
// less even.
Result<SubAreaSplit> SplitIntoSubAreas(const std::vector<CoveredCell>& cells, int aircraft);

// The cells' neighbours through shared edges, as SplitIntoSubAreas sees
// them: for each cell the indexes of its neighbours, ascending.
std::vector<std::vector<std::size_t>> CellNeighbours(const std::vector<CoveredCell>& cells);

// The parts of an area that its cells' neighbours (CellNeighbours) join:
// each part's cell indexes ascending, the parts in order of their lowest.
std::vector<std::vector<std::size_t>> AreaParts(const std::vector<std::vector<std::size_t>>& near);

}  // namespace kalderun

/*
 * Turns a target or a search area's cell into the named points its file still has to load. Both
 * forms of Of go through AddCorners, which asks the namer for the cell's five names, hands back
 * the new points and keeps the cell for its route. The namer and the routes last between calls, so
 * a result depends on the calls before it.
 */
#include "output/waypoint_set.h"

#include "calc/grid.h"

namespace kalderun::output {

namespace {

constexpr CellPoint kRouteCorners[] = {CellPoint::kNorthWest, CellPoint::kNorthEast,
                                       CellPoint::kSouthEast, CellPoint::kSouthWest};

}  // namespace

NamedPoint CellRoute::Corner(std::size_t i) const {
  // The corners run clockwise, so 2 takes the south and east edges; i must be below 4.
  const bool north = i < 2;
  const bool west = i == 0 || i == 3;
  return {names[i], label + " " + CellPointText(kRouteCorners[i]), north ? cell.north : cell.south,
          west ? cell.west : cell.east};
}

Result<std::vector<NamedPoint>> WaypointSet::Of(const MapTarget& target) {
  const Failure noName{"no waypoint name is left in this file (at target " +
                       std::to_string(target.number) + ")"};
  // Quarter 0 here: targets in different quarters of one cell then ask for the same corners, those
  // of the whole cell.
  std::optional<WaypointCell> cell;
  if (target.cell) cell = WaypointCell{target.cell->chartIdent, target.cell->grid, 0};
  // The target's description names its quarter too.
  std::optional<WaypointCell> quarter = cell;
  if (quarter) quarter->quarter = target.cell->quarter;
  const std::optional<WaypointName> own = namer_.Target(target.number, quarter);
  if (!own) return noName;
  std::vector<NamedPoint> points;
  points.push_back({own->name, own->description, target.lat, target.lon});
  if (!target.cell) return points;

  if (!AddCorners(*cell, target.cell->label, target.cell->cell, points)) return noName;
  return points;
}

Result<std::vector<NamedPoint>> WaypointSet::Of(const MapAreaCell& c) {
  std::vector<NamedPoint> points;
  if (!AddCorners({c.cell.chartIdent, c.cell.grid, c.cell.quarter}, c.Label(), c.Listed(),
                  points)) {
    return Failure{"no waypoint name is left in this file (at cell " + std::to_string(c.number) +
                   ", " + c.Label() + ")"};
  }
  return points;
}

bool WaypointSet::AddCorners(const WaypointCell& cell, const std::string& label, const GeoBox& b,
                             std::vector<NamedPoint>& points) {
  const GeoPoint centre = CellCentre(b);
  const struct {
    CellPoint point;
    double lat, lon;
  } corners[] = {
      {CellPoint::kNorthWest, b.north, b.west},     {CellPoint::kNorthEast, b.north, b.east},
      {CellPoint::kSouthEast, b.south, b.east},     {CellPoint::kSouthWest, b.south, b.west},
      {CellPoint::kCentre, centre.lat, centre.lon},
  };
  CellRoute route;
  route.label = label;
  route.cell = b;
  bool fresh = false;
  for (std::size_t i = 0; i < std::size(corners); ++i) {
    const std::optional<WaypointName> name = namer_.Cell(cell, corners[i].point);
    // Points may be partly filled by now; both callers return a failure in its place.
    if (!name) return false;
    fresh = fresh || name->fresh;
    // The route needs a shared corner's name even when its point is already loaded; the centre,
    // fifth, has no place in it.
    if (i < route.names.size()) route.names[i] = name->name;
    if (name->fresh)
      points.push_back({name->name, name->description, corners[i].lat, corners[i].lon});
  }
  // A cell that brought no new name is not added again, so several targets in one cell give one
  // route.
  if (fresh) routes_.push_back(std::move(route));
  return true;
}

}  // namespace kalderun::output

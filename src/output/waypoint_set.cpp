#include "output/waypoint_set.h"

namespace kalderun::output {

namespace {

constexpr CellPoint kRouteCorners[] = {CellPoint::kNorthWest, CellPoint::kNorthEast,
                                       CellPoint::kSouthEast, CellPoint::kSouthWest};

}  // namespace

NamedPoint CellRoute::Corner(std::size_t i) const {
  const bool north = i < 2;
  const bool west = i == 0 || i == 3;
  return {names[i], label + " " + CellPointText(kRouteCorners[i]), north ? cell.north : cell.south,
          west ? cell.west : cell.east};
}

std::optional<std::vector<NamedPoint>> WaypointSet::Of(const MapTarget& target, std::string& why) {
  why = "no waypoint name is left in this file (at target " + std::to_string(target.number) + ")";
  std::optional<WaypointCell> cell;
  if (target.cell) cell = WaypointCell{target.cell->chartIdent, target.cell->grid, 0};
  // The target's description names its quarter too.
  std::optional<WaypointCell> quarter = cell;
  if (quarter) quarter->quarter = target.cell->quarter;
  const std::optional<WaypointName> own = namer_.Target(target.number, quarter);
  if (!own) return std::nullopt;
  std::vector<NamedPoint> points;
  points.push_back({own->name, own->description, target.lat, target.lon});
  if (!target.cell) return points;

  const Box& b = target.cell->cell;
  const struct {
    CellPoint point;
    double lat, lon;
  } corners[] = {
      {CellPoint::kNorthWest, b.north, b.west},
      {CellPoint::kNorthEast, b.north, b.east},
      {CellPoint::kSouthEast, b.south, b.east},
      {CellPoint::kSouthWest, b.south, b.west},
      {CellPoint::kCentre, (b.north + b.south) / 2, (b.west + b.east) / 2},
  };
  CellRoute route;
  route.label = target.cell->label;
  route.cell = b;
  bool fresh = false;
  for (std::size_t i = 0; i < std::size(corners); ++i) {
    const std::optional<WaypointName> name = namer_.Cell(*cell, corners[i].point);
    if (!name) return std::nullopt;
    fresh = fresh || name->fresh;
    NamedPoint point{name->name, name->description, corners[i].lat, corners[i].lon};
    if (i < route.names.size()) route.names[i] = name->name;
    if (name->fresh) points.push_back(std::move(point));
  }
  if (fresh) routes_.push_back(std::move(route));
  return points;
}

}  // namespace kalderun::output

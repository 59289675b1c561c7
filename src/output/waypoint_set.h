// The waypoints the avionics formats load for each target, named by the
// file's one WaypointNamer, so that GPX, the flight plan and ForeFlight's
// list of one run give the same point the same name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/result.h"
#include "calc/waypoint_name.h"
#include "output/map_values.h"

namespace kalderun::output {

struct NamedPoint {
  std::string name;         // at most 5 characters, see calc/waypoint_name.h
  std::string description;  // the whole label and role
  double lat = 0, lon = 0;
};

// A cell for its route, kept small (a file may meet thousands): its label,
// edges and the names of its corners in route order (north-west,
// north-east, south-east, south-west).
struct CellRoute {
  std::string label;
  GeoBox cell;
  std::array<std::string, 4> names;
  // Corner i (0 north-west .. 3 south-west) with its description.
  NamedPoint Corner(std::size_t i) const;
};

class WaypointSet {
 public:
  // Names with the sortie's prefix (empty for none) before them.
  explicit WaypointSet(std::string sortie = {}) : namer_(std::move(sortie)) {}
  // The target, then, the first time its cell comes, the cell's corners
  // (north-west, north-east, south-east, south-west) and centre; a
  // failure, with the reason, when no name is left.
  Result<std::vector<NamedPoint>> Of(const MapTarget& target);
  // A search area's cell (or quarter) without a target: the first time it
  // comes, its corners and centre, the points shared with a cell met
  // before left out; a failure, with the reason, when no name is left.
  Result<std::vector<NamedPoint>> Of(const MapAreaCell& cell);
  // Every cell met so far, in the order met.
  const std::vector<CellRoute>& Routes() const { return routes_; }

 private:
  // Adds the fresh ones of the corners and centre of `box` (the cell's, or
  // with cell.quarter the quarter's) to `points`, and the cell to the
  // routes when any is fresh. False when no name is left.
  bool AddCorners(const WaypointCell& cell, const std::string& label, const GeoBox& box,
                  std::vector<NamedPoint>& points);

  WaypointNamer namer_;
  std::vector<CellRoute> routes_;
};

}  // namespace kalderun::output

// Reading a target: a position (every form GeographicLib's DMS decoder
// takes), a station fix (JOT270015, JOT 270/15, JOT R270 D15: identifier,
// magnetic radial, nautical miles) or a grid label (ORD 309, ORD 309B,
// ORD309 B).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "locate/locator.h"

namespace kalderun::locate {

struct Position {
  double lat = 0;  // north positive
  double lon = 0;  // east positive, [-180, 180]
};

// The cell or quarter a grid label names ("ORD 309", "ORD 309B", "ord309 b").
struct LabelledCell {
  const SectionalChart* chart = nullptr;
  int gridNumber = 0;
  std::string label;            // "ORD 309", the quarter apart
  char quarter = 0;             // 'A'..'D', or 0 for the whole cell
  double north = 0, south = 0;  // the edges of the cell or quarter, degrees
  double west = 0, east = 0;    // east positive
};
// nullopt with `why` empty when the text is not shaped as a grid label;
// nullopt with the reason in `why` when it is, but names no cell.
std::optional<LabelledCell> ReadGridLabel(std::string_view text, std::string& why);

// The position a target names, or nullopt with the reason in `why`.
// Letters may be in either case. A station fix turns the radial into a true
// bearing with the station's own magnetic variation and solves the direct
// problem on the locator's earth model; a grid label gives the centre of
// the cell or of its quarter (A north-west, B north-east, C south-west,
// D south-east).
std::optional<Position> ReadTarget(std::string_view text, const Locator& locator, std::string& why);

// A target, or a station identifier alone ("JOT": the station's position),
// as a route's waypoints are written.
std::optional<Position> ReadWaypoint(std::string_view text, const Locator& locator,
                                     std::string& why);

// A position alone: latitude and longitude separated by blanks or a comma,
// in either order when hemisphere letters say which is which. A hemisphere
// letter may stand apart from its number ("41.5 N"), and components apart
// from each other after their marks ("41° 40' N").
std::optional<Position> ReadPosition(std::string_view text, std::string& why);

}  // namespace kalderun::locate

// `kalderun cells`: the grid cells a search area touches (a circle around a
// target, a corridor along a route, the polygons of a GeoJSON or KML file),
// with each cell's share inside the area, as text, JSON Lines or CSV.
#pragma once

#include <string>
#include <vector>

namespace kalderun::locate {

// Runs the command with the words after "cells", writing to `out` and `err`
// (file descriptors). Exit codes as kalderun locate's.
int RunCells(const std::vector<std::string>& args, int out, int err);

std::string CellsHelp();
inline constexpr char kCellsUsage[] =
    "Usage: kalderun cells [OPTION]... --radius R TARGET | --route \"A; B; ...\" --width W | "
    "--area FILE   (kalderun cells --help for more)\n";

}  // namespace kalderun::locate

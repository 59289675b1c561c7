// `kalderun cells`: the grid cells a search area touches (a circle around a
// target, a corridor along a route, the polygons of a GeoJSON or KML file),
// with each cell's share inside the area, as text, JSON Lines or CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "locate/command.h"

namespace kalderun::locate {

// Runs the command with the words after "cells", writing to `out` and `err`
// (file descriptors). Exit codes as kalderun locate's.
int RunCells(const std::vector<std::string>& args, int out, int err);

// The command line read and checked as RunCells reads it (its words said
// on `out` and `err`), before any data: the answer to give from a locator.
// With `areaBytes`, --area names the area those bytes hold, and no file is
// read. Throws std::bad_alloc.
Prepared PrepareCells(const std::vector<std::string>& args, int out, int err,
                      const std::optional<std::string>& areaBytes = std::nullopt);

std::string CellsHelp();
inline constexpr char kCellsUsage[] =
    "Usage: kalderun cells [OPTION]... --radius R TARGET | --route \"A; B; ...\" --width W | "
    "--area FILE   (kalderun cells --help for more)\n";

}  // namespace kalderun::locate

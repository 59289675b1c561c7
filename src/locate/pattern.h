// `kalderun pattern`: a search pattern as waypoints in flight order and the
// legs between them: a parallel track or a creeping line over a grid cell,
// a quarter, cells listed or an area file, a track line along a route, an
// expanding square or a sector search from a datum.
#pragma once

#include <string>
#include <vector>

#include "locate/command.h"

namespace kalderun::locate {

// Runs the command with the words after "pattern", writing to `out` and
// `err` (file descriptors). Exit codes as kalderun locate's.
int RunPattern(const std::vector<std::string>& args, int out, int err);

// The command line read and checked as RunPattern reads it (its words said
// on `out` and `err`), before any data: the answer to give from a locator.
// Throws std::bad_alloc.
Prepared PreparePattern(const std::vector<std::string>& args, int out, int err);

std::string PatternHelp();
inline constexpr char kPatternUsage[] =
    "Usage: kalderun pattern parallel|creeping|trackline|square|sector [TARGET] [OPTION]...   "
    "(kalderun pattern --help for more)\n";

}  // namespace kalderun::locate

// `kalderun assign`: a search area's cells split among several aircraft,
// one contiguous sub-area each of about the same search area, named A, B,
// ... from the datum outward or along the route, each with its parallel
// track when a spacing is given; with --output a package per aircraft
// (its sheet, flight plan and GPX).
#pragma once

#include <string>
#include <vector>

namespace kalderun::locate {

// Runs the command with the words after "assign", writing to `out` and
// `err` (file descriptors). Exit codes as kalderun cells'.
int RunAssign(const std::vector<std::string>& args, int out, int err);

std::string AssignHelp();
inline constexpr char kAssignUsage[] =
    "Usage: kalderun assign --aircraft N [OPTION]... --radius R TARGET | --route \"A; B; ...\" "
    "--width W | --area FILE   (kalderun assign --help for more)\n";

}  // namespace kalderun::locate

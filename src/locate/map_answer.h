// A locate answer as the map and avionics writers take it (output/): plain
// values with the stations' and airports' records and the answer's scalar
// fields as the JSON answer gives them.
#pragma once

#include <string>

#include "calc/search_area.h"
#include "locate/output.h"
#include "output/map_values.h"

namespace kalderun::locate {

// `number` counts the targets of the run from 1. `outcome` must hold an
// answer.
output::MapTarget MapTargetOf(const Outcome& outcome, long long number,
                              const LocateSettings& settings);
output::MapFailure MapFailureOf(const Outcome& outcome, long long number);
// A search area's cell `number` (from 1), its distance and coverage as the
// JSON answer gives them.
output::MapAreaCell MapAreaCellOf(const CoveredCell& cell, long long number);

// A cell's coverage as a number of the answers: to 0.01, and below 0.005
// to two significant figures, so that a cell with area inside does not
// read as none. CoverageText: as people read it, to 0.01, "<0.01" below.
double CoverageNumber(double coverage);
std::string CoverageText(double coverage);

}  // namespace kalderun::locate

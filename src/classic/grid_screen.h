// The grid locator's screen: the chart sentence, the label and the drawing
// of the cell with the target marked, over FindGrid (calc/grid.h).
#pragma once

#include "calc/grid.h"
#include "classic/console.h"
#include "pc/platform.h"

namespace kalderun {

// Locates the target, shows chart, label and drawing (or the not-located
// message), sounds the siren, copies it all to the printer when PrintLog.
// Returns InDataBox.
bool LocateGrid(Platform& pc, const Settings& settings, const Target& target, const DataBox& box);

}  // namespace kalderun

// The nearest VOR report and the airports within the search radius: thin
// screen writers over the choices of calc/choice.h.
#pragma once

#include "calc/choice.h"
#include "classic/console.h"
#include "classic/loaders.h"
#include "pc/platform.h"

namespace kalderun {

// The three nearest stations on rows 4 to 6 from column 35, and in the
// printed record.
void ReportNearestVors(Platform& pc, const Settings& settings, const Target& target,
                       const ClassicData& data);
// The airports within SearchRadius from row 8, a page of 13 lines at a
// time, in the printed record whole, which ends with a form feed.
void ReportAirports(Platform& pc, const Settings& settings, const Target& target,
                    ClassicData& data);

}  // namespace kalderun

// One briefing page drawn on a cairo context whose unit is the point, the
// page's top-left corner at the origin.
#pragma once

#include <cairo.h>

#include "briefing/briefing_font.h"
#include "briefing/briefing_page.h"

namespace kalderun::briefing {

// The colours a reader of the picture may look for: the cell drawing's
// frame and ticks, and the target's mark inside it. No other part of a page
// uses them.
inline constexpr double kFrameRgb[3] = {0.0, 0.2, 0.6};
inline constexpr double kTargetRgb[3] = {1.0, 0.0, 0.0};

void DrawPage(cairo_t* cr, const Fonts& fonts, double width, double height, const Page& page);

}  // namespace kalderun::briefing

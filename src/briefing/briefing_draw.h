// One briefing page drawn on a cairo context whose unit is the point, the
// page's top-left corner at the origin.
#pragma once

#include <cairo.h>

#include <optional>

#include "briefing/briefing_font.h"
#include "briefing/briefing_page.h"

namespace kalderun::briefing {

// The colours a reader of the picture may look for: the cell drawing's
// frame and ticks, and the target's mark inside it. No other part of a page
// uses them.
inline constexpr double kFrameRgb[3] = {0.0, 0.2, 0.6};
inline constexpr double kTargetRgb[3] = {1.0, 0.0, 0.0};

// With `morePages` the rows of a `whole` table that do not fit, and the
// tables that found no room at all, are given back as a page to draw next;
// without it they are counted on the page.
std::optional<Page> DrawPage(cairo_t* cr, const Fonts& fonts, double width, double height,
                             const Page& page, bool morePages);

}  // namespace kalderun::briefing

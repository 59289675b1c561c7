// The briefing sheet of `kalderun locate`: one target's answer worded as a
// page for the drawing code (briefing/briefing_page.h).
#pragma once

#include <cstddef>
#include <string>

#include "briefing/briefing_page.h"
#include "locate/locator.h"
#include "locate/output.h"

namespace kalderun::locate {

// The page of a target: the cell to scale, the map around it, the corners,
// stations and airports, the data's sources and dates. A target that could
// not be read gets a page saying why, so that a printed stack has a page
// for every target.
briefing::Page SheetPage(const Outcome& outcome, const Locator& locator);

// The footer lines naming the data's sources and dates and the program.
std::vector<std::string> SheetFooter(const NavigationData& data);

// The file name of the `number`th target's sheet (from 1) in an --output
// folder: its number and label, letters and digits only ("001-ORD309B.pdf",
// "002-nochart.png"), so that no target's text can make it a path.
std::string SheetFileName(std::size_t number, const Outcome& outcome, Format format);

}  // namespace kalderun::locate

// The briefing sheet of `kalderun locate`: one target's answer worded as a
// page for the drawing code (briefing/briefing_page.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "briefing/briefing_document.h"
#include "briefing/briefing_page.h"
#include "calc/result.h"
#include "locate/locator.h"
#include "locate/options.h"
#include "locate/output.h"

namespace kalderun::locate {

// The page of a target: the cell to scale, the map around it, the corners,
// stations and airports as the answer gives them, worded by the settings it
// was answered with (unit, earth model, stations and radius asked for), and
// `footer` (SheetFooter's lines) at the foot. A target that could not be
// read gets a page saying why, so that a printed stack has a page for every
// target.
briefing::Page SheetPage(const Outcome& outcome, const LocateSettings& settings,
                         const std::vector<std::string>& footer);

// Makes a page of SheetPage speak of another point than a target: the
// points table's last row is named `row` ("Centre", "Datum"), and the
// stations table says the radials are those of `point` ("the datum").
void RenameSheetPoint(briefing::Page& page, const std::string& row, const std::string& point);

// Makes the points table of a SheetPage name another box's corners (a
// quarter's), under `title`; the target's row stays.
void SheetCorners(briefing::Page& page, const std::string& title, const GeoBox& box);

// The cells of `cells` whose inside the track passes through, in their
// order; for a track of one point, the cell that holds it.
std::vector<briefing::MapCell> CellsCrossed(const std::vector<briefing::Waypoint>& track,
                                            const std::vector<briefing::MapCell>& cells);

// The footer lines naming the data's sources and dates and the program.
std::vector<std::string> SheetFooter(const NavigationData& data);

// The name, without its extension, of the `number`th file of an --output
// folder: the number, three digits at least, a hyphen and `name`
// ("001-pattern", "002-A1-targets"). The pages' (SheetStem) and the route
// formats' parts (PartFiles) are named so.
std::string NumberedName(std::size_t number, std::string_view name);

// The name, without its extension, of a page's file in an --output folder:
// its number, three digits at least, and the letters and digits of `label`
// ("001-ORD309B", "000-area"), so that no text of the input can make it a
// path.
std::string SheetStem(std::size_t number, std::string_view label);

// The name of the `number`th target's sheet (from 1) in an --output
// folder, without its extension: SheetStem of its cell's label, or
// "nochart" ("001-ORD309B", "002-nochart").
std::string TargetSheetName(std::size_t number, const Outcome& outcome);

// The grid cells over the box, each labelled by the first chart that holds
// it (empty on none); the one whose north-west corner is (north, west) is
// `current`.
std::vector<briefing::MapCell> GridCellsOver(const GeoBox& box, double north, double west);

briefing::Paper PaperOf(const SharedOptions& options);

// Makes the --output folder when missing; a failure, with the reason, when
// it cannot be made or is no folder.
Result<Done> MakeSheetFolder(const std::string& dir);

// One page in a file of its own, written whole or not at all: the page
// goes to a new file beside `path` (TemporaryPattern, made by
// CreateNewFile, so that no file or link already there is written
// through), which is synced and renamed over `path`. On a failure the new
// file is removed and whatever was at `path` stays as it was.
Result<Done> WriteSheetFile(const std::string& path, const SharedOptions& options,
                            const briefing::Page& page);

}  // namespace kalderun::locate

// The briefing sheet of `kalderun locate`: one target's answer worded as a
// page for the drawing code (briefing/briefing_page.h).
#pragma once

#include <cstddef>
#include <string>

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

// The footer lines naming the data's sources and dates and the program.
std::vector<std::string> SheetFooter(const NavigationData& data);

// The file name of the `number`th target's sheet (from 1) in an --output
// folder: its number and label, letters and digits only ("001-ORD309B.pdf",
// "002-nochart.png"), so that no target's text can make it a path.
std::string SheetFileName(std::size_t number, const Outcome& outcome, Format format);

// The grid cells over the box, each labelled by the first chart that holds
// it (empty on none); the one whose north-west corner is (north, west) is
// `current`.
std::vector<briefing::MapCell> GridCellsOver(const briefing::GeoBox& box, double north,
                                             double west);

briefing::PageFormat PageFormatOf(Format format);
briefing::Paper PaperOf(const SharedOptions& options);

// Makes the --output folder when missing; false, with the reason, when it
// cannot be made or is no folder.
bool MakeSheetFolder(const std::string& dir, std::string& why);

// One page in a file of its own.
Result<Done> WriteSheetFile(const std::string& path, const SharedOptions& options,
                            const briefing::Page& page);

// A command's pages: on standard output all of them as a PDF, or the first
// as SVG or PNG (the rest said on `err`); with --output a file each, named
// names[i] and the format's extension, the paths written to `out`. The exit
// code: `code` when all went well.
int WritePages(const SharedOptions& options, const std::vector<briefing::Page>& pages,
               const std::vector<std::string>& names, int out, int err, const std::string& command,
               int code);

// "pdf", "svg" or "png".
const char* SheetExtension(Format format);

}  // namespace kalderun::locate

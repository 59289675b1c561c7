// A search area as the commands that answer over one take it (kalderun
// cells, and any other that joins the area's options): read from the
// options into its geometry in calc's points, its cells found, and the
// frame its answers are written in (how the area is named, measured and
// summed).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "briefing/briefing_page.h"
#include "calc/calendar.h"
#include "calc/search_area.h"
#include "locate/command.h"
#include "locate/fields.h"
#include "locate/formats.h"
#include "locate/locator.h"
#include "locate/options.h"
#include "output/map_values.h"

namespace kalderun::locate {

enum class AreaKind { kCircle, kCorridor, kPolygons };

// "circle", "corridor", "polygon".
const char* AreaKindName(AreaKind kind);

// An area as read: a circle round a target, a corridor along a route, or
// the polygons of a file, with the outline it is drawn by.
struct Area {
  AreaKind kind = AreaKind::kCircle;
  std::string input;  // as given: the circle's centre, the route, the file's path
  std::optional<SearchCircle> circle;
  std::optional<SearchCorridor> corridor;
  std::vector<std::string> waypoints;  // the corridor's, as written, in order
  std::optional<SearchPolygons> polygons;
  // The outline drawn: a circle's 120 points on the sphere of the unit
  // (where its cells are found), or the polygons' rings; none for a
  // corridor, drawn by its route and half-width.
  std::vector<GeoRing> outlines;
};

// The area's input as its messages name it, before it is read.
std::string AreaInput(const AreaOptions& options, const std::vector<std::string>& words);

// Reads the area the options name (the circle's centre from `words`, each
// a target or a station identifier). A failure, with the reason and its
// exit code: a target, a waypoint or a file's contents that cannot be read
// (kExitTargetFailed); a file that cannot be opened or read (kExitUsage).
CommandResult<Area> ReadArea(const AreaOptions& options, const std::vector<std::string>& words,
                             const EarthModel& model, const Locator& locator);

// The area's cells, or its quarter cells. A failure, with the reason and
// its code: an area the parameters make impossible (kExitUsage), polygons
// that cannot be measured (kExitTargetFailed, the path before the reason).
CommandResult<CellsCovered> CellsOfArea(const Area& area, bool quarters, const EarthModel& model);

// The frame of an area's answer: the area, how it was measured and on
// which day the declinations are taken.
struct AreaFrame {
  const Area& area;
  const EarthModel& model;
  bool quarters;
  CalendarDate date;  // of the magnetic model
};

// The area as the text and the sheet name it: "circle JOT270015", "corridor
// 3 NM wide, 1.5 each side, along A; B", "polygon area.geojson".
std::string AreaName(const AreaFrame& frame);

// "12 cells, 187.5 square NM, 100.1 square NM of it within the area".
std::string CountsText(const AreaFrame& frame, const CellsCovered& cells);

// The summary's fields, listed once: the JSON summary record holds them
// all, the map formats' area those marked for the map.
struct SummaryField {
  std::string_view key;
  bool onMap;
  FieldValue (*take)(const AreaFrame& frame, const CellsCovered& cells);
};
extern const std::array<SummaryField, 11> kSummaryFields;

// The area as the map and avionics formats take it: its outline (a
// circle's ring, the polygons) or a corridor's line, named and described,
// with the summary's fields and the circle's radius or the corridor's
// half-width.
output::MapArea MapAreaOf(const AreaFrame& frame, const CellsCovered& cells);

// Says a failure of ReadArea or CellsOfArea as COMMAND's, with the area's
// input: a target or file that cannot be read (exit code 1) is the answer's
// failure, and its error record goes to `out` in `format`; an area the
// parameters make impossible (2) is a bad command line, `usage` after it.
// The exit code.
int AreaFailed(std::string_view command, std::string_view usage, const OutputFormat& format,
               const std::string& input, const CommandFailure& failure, int out, int err);

// The warning of the cells that lie on no chart, when there are any.
void WarnOfCellsOffChart(std::string_view command, const CellsCovered& cells, int err);

// The area's page: every cell labelled and shaded by its coverage, the area
// drawn over them (a corridor as wide as it is, its waypoints numbered),
// the table of cells, and `footer`.
briefing::Page AreaPage(const AreaFrame& frame, const CellsCovered& cells,
                        const std::vector<std::string>& footer);

}  // namespace kalderun::locate

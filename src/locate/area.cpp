/*
 * Turns the area options into one search area, finds its grid cells and words the answers about
 * them. ReadArea fills an Area with one geometry (circle, corridor or polygons), CellsOfArea
 * chooses the search by which one is set, and the functions after it only read those results to
 * build text, summary fields, map data and the sheet page. An AreaFrame borrows its area and model
 * by reference, so both must outlive every use of the frame. Failures come back as a reason with
 * an exit code, which AreaFailed turns into messages and an error record.
 */
#include "locate/area.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "calc/magnetic.h"
#include "locate/earth.h"
#include "locate/figures.h"
#include "locate/map_answer.h"
#include "locate/output.h"
#include "locate/target.h"

namespace kalderun::locate {

namespace {

// The circle's outline as its cells were found on: the sphere of the unit.
GeoRing CircleRing(const SearchCircle& circle, const EarthModel& model) {
  // Radius over units per degree gives degrees of arc, and 60 times that gives minutes of arc,
  // which are nautical miles. With 60 units to the degree a radius of 30 stays 30; with 120 it
  // becomes 15.
  const double nauticalMiles = circle.radius * 60 / model.units.unitsPerDegree;
  GeoRing ring;
  // Bearings run 0, 3, 6 and so on to 357, so the first point is not repeated at the end of the
  // ring.
  for (int k = 0; k < 120; ++k) {
    double lat = 0, lon = 0;
    // The model is rebuilt with false instead of passing the caller's, so the outline stays on the
    // sphere even when the answer is measured otherwise.
    Destination(EarthModel{model.units, false}, circle.centre.lat, circle.centre.lon, k * 3.0,
                nauticalMiles, lat, lon);
    ring.push_back({lat, lon});
  }
  return ring;
}

// A corridor's route as the area page draws it: each waypoint numbered,
// so that the order of flight reads from the map.
std::vector<briefing::Waypoint> RouteDrawn(const Area& area) {
  std::vector<briefing::Waypoint> route;
  if (!area.corridor) return route;
  // The route and the waypoint names are read with one index, so they must have equal lengths;
  // ReadArea appends to both in the same step. A first waypoint written "JOT" is drawn as "1 JOT".
  for (std::size_t i = 0; i < area.corridor->route.size(); ++i) {
    route.push_back({std::to_string(i + 1) + " " + area.waypoints[i], area.corridor->route[i]});
  }
  return route;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new kind is not handled. Polygons leave
// the switch and take the final return, which also gives every path a value.
const char* AreaKindName(AreaKind kind) {
  switch (kind) {
    case AreaKind::kCircle:
      return "circle";
    case AreaKind::kCorridor:
      return "corridor";
    case AreaKind::kPolygons:
      break;
  }
  return "polygon";
}

// The options are tested in the same order as in ReadArea (radius, route, file), so a message
// names the input that was or would have been read. Only a circle takes its input from the free
// words.
std::string AreaInput(const AreaOptions& options, const std::vector<std::string>& words) {
  if (options.radius) return JoinedWords(words);
  return options.route ? *options.route : options.area.value_or("");
}

CommandResult<Area> ReadArea(const AreaOptions& options, const std::vector<std::string>& words,
                             const EarthModel& model, const Locator& locator) {
  Area area;
  area.input = AreaInput(options, words);
  if (options.radius) {
    const Result<Position> centre = ReadWaypoint(area.input, locator);
    if (!centre) return CommandFailure{kExitTargetFailed, centre.reason()};
    // The kind is not set here because Area starts out as a circle; the other two branches must
    // set theirs.
    area.circle = SearchCircle{{centre->lat, centre->lon}, *options.radius};
    area.outlines.push_back(CircleRing(*area.circle, model));
  } else if (options.route) {
    area.kind = AreaKind::kCorridor;
    area.corridor.emplace();
    // A missing width becomes 0 here rather than a failure, so whether a route needs a width has
    // to be settled before this call.
    area.corridor->halfWidth = options.width.value_or(0);
    Result<std::vector<RouteWaypoint>> route = ReadRoute(area.input, locator);
    if (!route) return CommandFailure{kExitTargetFailed, route.reason()};
    // The written name is moved out of each waypoint, which is harmless since the parsed route is
    // not used again. Both lists grow together, as RouteDrawn relies on.
    for (RouteWaypoint& w : *route) {
      area.corridor->route.push_back({w.at.lat, w.at.lon});
      area.waypoints.push_back(std::move(w.written));
    }
  } else {
    area.kind = AreaKind::kPolygons;
    CommandResult<SearchPolygons> polygons = ReadAreaFile(area.input, options.areaBytes);
    if (!polygons) return polygons.error();
    area.polygons = std::move(*polygons);
    // The outlines are one flat list of rings for drawing, outer and inner boundaries alike. Which
    // ring belongs to which polygon is kept only in area.polygons, so measuring and map output use
    // that instead.
    for (const std::vector<GeoRing>& polygon : area.polygons->polygons) {
      area.outlines.insert(area.outlines.end(), polygon.begin(), polygon.end());
    }
  }
  return area;
}

CommandResult<CellsCovered> CellsOfArea(const Area& area, bool quarters, const EarthModel& model) {
  const std::unique_ptr<EarthMeasure> measure = MeasureOf(model);
  const double unitsPerDegree = model.units.unitsPerDegree;
  // The last branch dereferences the polygons without a test: an Area with neither circle nor
  // corridor must have them, as every successful ReadArea ensures.
  Result<CellsCovered> cells =
      area.circle     ? CellsOfCircle(*area.circle, quarters, unitsPerDegree, *measure)
      : area.corridor ? CellsOfCorridor(*area.corridor, quarters, unitsPerDegree, *measure)
                      : CellsOfPolygons(*area.polygons, quarters, *measure);
  if (cells) return std::move(*cells);
  // Polygons come from a file's contents, so their failure counts as unreadable input and carries
  // the path. A circle or corridor can fail only through its parameters, which makes it a usage
  // error.
  if (area.polygons) return CommandFailure{kExitTargetFailed, area.input + ": " + cells.reason()};
  return CommandFailure{kExitUsage, cells.reason()};
}

std::string AreaName(const AreaFrame& frame) {
  std::string name = std::string(AreaKindName(frame.area.kind)) + " ";
  if (frame.area.corridor) {
    // The corridor stores half its width, so the full width is doubled for the text: a half-width
    // of 1.5 reads "3 NM wide, 1.5 each side" when the unit is NM.
    const double halfWidth = frame.area.corridor->halfWidth;
    name += Shortest(2 * halfWidth) + " " + frame.model.units.label + " wide, " +
            Shortest(halfWidth) + " each side, along ";
  }
  return name + frame.area.input;
}

std::string CountsText(const AreaFrame& frame, const CellsCovered& cells) {
  const std::string unit = frame.model.units.label;
  std::string out = CellCount(cells.cells.size(), frame.quarters) + ", " + Tenths(cells.area) +
                    " square " + unit + ", " + Tenths(cells.areaCovered) + " square " + unit +
                    " of it within the area";
  // Cells on no chart are not in the cell list, so they are reported apart from the count that
  // opens the text.
  if (cells.offChart > 0) {
    out += "; " + std::to_string(cells.offChart) + " more on no chart, not listed";
  }
  return out;
}

namespace {

using Frame = AreaFrame;
using Cells = CellsCovered;

}  // namespace

// clang-format off
const std::array<SummaryField, 11> kSummaryFields = {{
    {"input", true, [](const Frame& f, const Cells&) { return TextValue(f.area.input); }},
    {"area_kind", true, [](const Frame& f, const Cells&) { return TextValue(AreaKindName(f.area.kind)); }},
    {"cells", true, [](const Frame&, const Cells& c) { return IntegerValue(static_cast<long long>(c.cells.size())); }},
    {"quarters", false, [](const Frame& f, const Cells&) { return BooleanValue(f.quarters); }},
    {"area", true, [](const Frame&, const Cells& c) { return DistanceValue(c.area); }},
    {"area_within", true, [](const Frame&, const Cells& c) { return DistanceValue(c.areaCovered); }},
    {"off_chart", true, [](const Frame&, const Cells& c) { return IntegerValue(static_cast<long long>(c.offChart)); }},
    {"units", true, [](const Frame& f, const Cells&) { return TextValue(f.model.units.label); }},
    {"model", true, [](const Frame& f, const Cells&) { return TextValue(ModelName(f.model)); }},
    {"magnetic_model", false, [](const Frame&, const Cells&) { return TextValue(MagneticModelName()); }},
    {"declination_date", false, [](const Frame& f, const Cells&) { return OwnedTextValue(IsoDate(f.date)); }},
}};
// clang-format on

output::MapArea MapAreaOf(const AreaFrame& frame, const CellsCovered& cells) {
  const Area& a = frame.area;
  output::MapArea area;
  const std::string kind = AreaKindName(a.kind);
  area.name = kind + " " + a.input;
  area.description = std::string(frame.quarters ? "Quarter cells" : "Cells") + " of the " + kind +
                     " " + a.input + " (" + ModelName(frame.model) +
                     "): " + CountsText(frame, cells);
  // The circle's outlines hold a single ring and go in as one polygon. Polygons read from a file
  // are copied with their grouping, so that inner boundaries stay with their own outer ring.
  if (a.circle) area.polygons.push_back(a.outlines);
  if (a.polygons) area.polygons = a.polygons->polygons;
  if (a.corridor) area.line = a.corridor->route;
  // Fields not marked for the map are skipped: quarters, magnetic_model and declination_date
  // appear only where the whole summary is written.
  for (const SummaryField& field : kSummaryFields) {
    if (field.onMap) {
      area.fields.push_back({std::string(field.key), MapValue(field.take(frame, cells))});
    }
  }
  // The radius and half-width exist for one kind of area each, so they are added here and are not
  // part of the shared summary list.
  if (a.circle) area.fields.push_back({"radius", a.circle->radius});
  if (a.corridor) area.fields.push_back({"half_width", a.corridor->halfWidth});
  return area;
}

int AreaFailed(std::string_view command, std::string_view usage, const OutputFormat& format,
               const std::string& input, const CommandFailure& failure, int out, int err) {
  // Control characters in the reason and the input are escaped, since both can repeat what the
  // user typed. The usage text is added only for a bad command line, and an empty input leaves out
  // the area note.
  WriteAll(err,
           std::string(command) + ": " +
               EscapeControls(failure.reason + (input.empty() ? "" : " (area \"" + input + "\")")) +
               "\n" + (failure.code == kExitUsage ? std::string(usage) : std::string()));
  // A usage error ends here with nothing written to the answer's output. Any other failure also
  // leaves an error record there, so a program reading the answer sees why it is missing.
  if (failure.code == kExitUsage) return failure.code;
  return WriteAnswer(out, err, command, ErrorRecord(format, input, failure.reason), failure.code);
}

void WarnOfCellsOffChart(std::string_view command, const CellsCovered& cells, int err) {
  // This goes to the error output only and does not change the exit code: the listed cells are
  // still a valid answer.
  if (cells.offChart > 0) {
    WriteAll(err, std::string(command) + ": warning: " + std::to_string(cells.offChart) +
                      " cells of the area lie on no sectional chart and are not listed\n");
  }
}

briefing::Page AreaPage(const AreaFrame& frame, const CellsCovered& cells,
                        const std::vector<std::string>& footer) {
  const std::string unit = frame.model.units.label;
  briefing::Page area;
  area.title = std::string("Search area \xE2\x80\x94 ") + AreaName(frame);
  area.subtitle =
      CellCount(cells.cells.size(), frame.quarters) + ", " + Tenths(cells.area) + " square " +
      unit + ", " + Tenths(cells.areaCovered) + " square " + unit + " of it within the area (" +
      ModelName(frame.model) + ")" +
      (cells.offChart > 0 ? "; " + std::to_string(cells.offChart) + " more on no chart, not listed"
                          : std::string()) +
      ". Shading: the share of each cell within the area.";
  briefing::LocatorMap map;
  // The extent starts inside out (north -90, south 90, west 180, east -180), so the first point
  // given to grow replaces all four sides.
  map.extent = {-90, 90, 180, -180};
  const auto grow = [&](double lat, double lon) {
    map.extent = {std::max(map.extent.north, lat), std::min(map.extent.south, lat),
                  std::min(map.extent.west, lon), std::max(map.extent.east, lon)};
  };
  briefing::Table table;
  table.title = frame.quarters ? "Quarter cells" : "Cells";
  table.columns = {
      "#", "Label", "Chart", "Centre (degrees, decimal minutes)", "Distance " + unit, "Coverage"};
  table.whole = true;
  // One map cell and one table row are added per covered cell, in the same order. Callers that
  // recolour the map or add a column depend on the shared index.
  for (std::size_t i = 0; i < cells.cells.size(); ++i) {
    const CoveredCell& c = cells.cells[i];
    const std::string label = c.label + (c.quarter != 0 ? std::string(1, c.quarter) : "");
    map.cells.push_back(
        {{c.north, c.south, c.west, c.east}, label, false, c.coverage, std::nullopt});
    // The north-west and south-east corners between them carry all four bounds, so two calls are
    // enough for a cell.
    grow(c.north, c.west);
    grow(c.south, c.east);
    // A cell without a distance shows "-" in that column, which keeps the row as long as the
    // heading.
    table.rows.push_back({std::to_string(i + 1), label,
                          kSectionalCharts[static_cast<std::size_t>(c.chart)].name,
                          LatitudeDm(c.centre.lat) + " " + LongitudeDm(c.centre.lon),
                          c.distance ? Tenths(*c.distance) : "-", CoverageText(c.coverage)});
  }
  const Area& drawn = frame.area;
  map.outlines = drawn.outlines;
  map.track = RouteDrawn(drawn);
  map.trackNamed = true;
  // The corridor's half-width in degrees of arc.
  map.corridor = drawn.corridor ? drawn.corridor->halfWidth / frame.model.units.unitsPerDegree : 0;
  // The outline can reach beyond the listed cells, for instance where cells lie on no chart, so
  // its points widen the extent too.
  for (const auto& ring : drawn.outlines) {
    for (const GeoPoint& p : ring) grow(p.lat, p.lon);
  }
  for (const briefing::Waypoint& w : map.track) grow(w.at.lat, w.at.lon);
  // With no cell, outline or waypoint the extent is still inside out. A small box around latitude
  // 0, longitude 0 replaces it, so that the margin below is worked out from a positive size.
  if (map.extent.north < map.extent.south) map.extent = {1, -1, -1, 1};
  // A margin, so that no cell's label sits on the map's edge.
  const double pad =
      0.04 * std::max(map.extent.north - map.extent.south, map.extent.east - map.extent.west);
  // The same margin goes on all four sides, 4 % of the longer one: an extent of 2 by 3 degrees
  // grows by 0.12 degrees each way.
  map.extent = {map.extent.north + pad, map.extent.south - pad, map.extent.west - pad,
                map.extent.east + pad};
  // The map is moved into the page only after its extent is final; later changes have to go
  // through area.map.
  area.map = std::move(map);
  area.tables.push_back(std::move(table));
  area.footer = footer;
  return area;
}

}  // namespace kalderun::locate

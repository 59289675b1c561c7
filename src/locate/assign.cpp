/*
 * Divides a search area's cells among several aircraft and writes the result as text, JSON, CSV,
 * map data or sheets. ParseAssignOptions checks the options, then AnswerAssign reads the area,
 * finds and splits its cells and, when a spacing is given, plans one flight per sub-area. All of
 * it is gathered in an Assignment, which the writers only read. Flights are either absent or in
 * the same order as the sub-areas, and every writer relies on that shared index. The result goes
 * to one sink, or with an output folder through WritePackages to a folder per aircraft.
 */
#include "locate/assign.h"

#include <cmath>
#include <memory>
#include <optional>

#include "calc/base.h"
#include "calc/search_pattern.h"
#include "calc/sub_areas.h"
#include "locate/area.h"
#include "locate/command.h"
#include "locate/fields.h"
#include "locate/figures.h"
#include "locate/flight.h"
#include "locate/map_answer.h"
#include "locate/options.h"
#include "locate/output.h"
#include "locate/sheet.h"
#include "locate/sink.h"
#include "pc/posix_files.h"

namespace kalderun::locate {

namespace {

constexpr char kCommand[] = "kalderun assign";

// Deriving from AreaOptions lets the same object go to the shared area functions (AreaOptionRows,
// AreaInput, ReadArea). The optional members keep "not given" apart from any value, which the
// cross-checks in ParseAssignOptions need.
struct AssignOptions : AreaOptions {
  SharedOptions shared;
  std::optional<int> aircraft;      // --aircraft N, 1..kMostAircraft
  std::optional<double> spacing;    // --spacing S: each sub-area's parallel track
  std::optional<double> speed;      // --speed KT
  std::optional<std::string> from;  // --from BASE
  std::optional<int> depart;        // --depart HH:MM, minutes after 0 h UTC of the date
  std::optional<int> endurance;     // --endurance H:MM, minutes
  std::vector<std::string> words;   // the circle's centre
};

// Scans the arguments against the joined option rows, then checks how the options fit together.
// Later code relies on these checks: aircraft is set, speed comes only with spacing, and depart or
// endurance only with speed.
Result<AssignOptions> ParseAssignOptions(const std::vector<std::string>& args) {
  AssignOptions options;
  const auto positive = [](std::optional<double>& into) {
    // The returned function keeps a reference to the option's field, so options must stay in place
    // until ScanOptions has run.
    return [&into](const std::string& value) {
      return PositiveNumber(value, into, "a decimal number greater than 0");
    };
  };
  const OptionTable own = {
      Valued("--aircraft",
             [&options](const std::string& value) -> ValueTaken {
               std::size_t n = 0;
               // The test for a whole number comes first, so n is compared only after it has been
               // read. Zero is refused along with anything above kMostAircraft.
               if (!WholeNumber(value, n) || n < 1 || n > static_cast<std::size_t>(kMostAircraft)) {
                 return Expected("a whole number of aircraft, 1 to " +
                                 std::to_string(kMostAircraft));
               }
               options.aircraft = static_cast<int>(n);
               return Done{};
             }),
      Valued("--spacing", positive(options.spacing)),
      Valued("--speed", positive(options.speed)),
      Valued("--from",
             [&options](const std::string& value) -> ValueTaken {
               if (value.empty()) return Expected("an airport, a station or any target");
               options.from = value;
               return Done{};
             }),
  };
  // The option rows write straight into options while the scan runs; what comes back is the list
  // of free words, which for a circle is its centre.
  Result<std::vector<std::string>> words =
      ScanOptions(args, JoinRows({SharedOptionRows(options.shared), AreaOptionRows(options), own,
                                  FlightTimeRows(options.depart, options.endurance)}));
  if (!words) return words.error();
  options.words = std::move(*words);
  if (Result<Done> agree = SheetOptionsAgree(options.shared); !agree) return agree.error();
  // Help returns before the checks for needed options, so asking for it does not also require
  // --aircraft and an area.
  if (options.shared.help) return options;
  if (!options.aircraft) return Failure{"--aircraft is needed: how many aircraft share the area"};
  if (Result<Done> area = AreaOptionsAgree(options, options.words, options.shared); !area) {
    return area.error();
  }
  // The message names the first of these options that was given: with --depart and --from but no
  // --spacing it says that --from needs --spacing.
  if (!options.spacing && (options.speed || options.from || options.depart || options.endurance)) {
    return Failure{std::string(options.speed    ? "--speed"
                               : options.from   ? "--from"
                               : options.depart ? "--depart"
                                                : "--endurance") +
                   " needs --spacing (each sub-area's parallel track)"};
  }
  // Times are distances divided by the ground speed, so a take-off or an endurance means nothing
  // without one. This test is reached with --spacing present, or with neither of these options
  // given.
  if (!options.speed && (options.depart || options.endurance)) {
    return Failure{std::string(options.depart ? "--depart" : "--endurance") +
                   " needs --speed (the ground speed in knots that times the flight)"};
  }
  // WritePackages sets the sortie itself for each folder, so a sortie from the command line would
  // be overwritten.
  if (!options.shared.sortie.empty()) {
    return Failure{
        "--sortie is not an option of assign: each aircraft's sortie is its "
        "sub-area's letter (A, B, ...)"};
  }
  // WritePackages writes the page format first and adds the flight plan and GPX on its own, so
  // only a page format can be combined with the output folder.
  if (options.shared.outputDir && !options.shared.format.Is(FormatKind::kPage)) {
    return Failure{
        "assign's --output is a package per aircraft: give --format pdf, svg or png "
        "for its sheet (its flight plan and GPX come with it)"};
  }
  return options;
}

// The area's split and each sub-area's flight, ready to write.
struct Assignment {
  // The frame and the cells are borrowed from AnswerAssign and must outlive the assignment.
  // Sub-areas hold indices into these cells, so the cell list must not be reordered after the
  // split.
  const AreaFrame& frame;
  const CellsCovered& cells;
  SubAreaSplit split;
  int aircraft = 0;
  std::optional<double> spacing, speed;
  std::vector<Flight> flights;  // one per sub-area with --spacing, else none
  std::string unit;
};

std::string Letter(const SubArea& sub) {
  return std::string(1, sub.name);
}

// "+2.1 %", "-12.0 %".
std::string SignedPercent(double share) {
  // The share is a fraction, rounded to tenths of a percent: 0.0213 gives 21.3, rounds to 21 and
  // becomes 2.1. The sign is decided after rounding, so a tiny positive share gets no plus.
  const double tenths = std::round(share * 1000) / 10;
  // A small negative share such as -0.0003 rounds to negative zero; passing a plain 0 instead
  // prints "0.0 %" and not "-0.0 %".
  return (tenths > 0 ? "+" : "") + Fixed(tenths == 0 ? 0 : tenths, 1) + " %";
}

std::string CellText(const CoveredCell& c) {
  // A quarter of 0 marks a whole cell, whose label stands alone; otherwise the quarter's character
  // is appended.
  return c.label + (c.quarter != 0 ? std::string(1, c.quarter) : std::string());
}

// The search area's mean distance from the datum or along the route; none
// for polygons.
std::optional<double> MeanDistance(const Assignment& a, const SubArea& sub) {
  // Each cell counts by the area it has inside the search area. Two cells of 10 square units, one
  // wholly covered at distance 5 and one half covered at distance 20, give (50 + 100) / 15 = 10.
  double sum = 0, weight = 0;
  for (const std::size_t i : sub.cells) {
    const CoveredCell& c = a.cells.cells[i];
    // One cell without a distance makes the whole mean undefined, rather than a mean over the
    // remaining cells.
    if (!c.distance) return std::nullopt;
    sum += c.area * c.coverage * *c.distance;
    weight += c.area * c.coverage;
  }
  // A total weight of zero, as for a sub-area with no cells, gives no value instead of a division
  // by zero.
  return weight > 0 ? std::optional<double>(sum / weight) : std::nullopt;
}

// "search areas within 10 % of the mean (-3.2 % to +2.5 %)", or the spread
// and why.
std::string BalanceText(const SubAreaSplit& split) {
  // The range runs from the lightest to the heaviest sub-area, each as its departure from the
  // mean. The imbalance reason is used only when the split is not balanced.
  const std::string range = SignedPercent(split.lowest) + " to " + SignedPercent(split.highest);
  if (split.balanced) {
    return "search areas within " + Shortest(kSubAreaTolerance * 100) + " % of the mean (" + range +
           ")";
  }
  return "search areas from " + range + " of the mean: " + split.imbalance;
}

// "track 123.45 NM, 82.3 minutes at 90 kt, 24 waypoints AP01 to AP24".
std::string TrackText(const Assignment& a, const Flight& f) {
  std::string out = "parallel track " + Fixed(f.pattern.trackDistance, 2) + " " + a.unit;
  // The speed is read without a test of its own, so a flight may have minutes only when the
  // assignment has a speed. The first and last names below likewise need at least one waypoint.
  if (f.minutes) out += ", " + Fixed(*f.minutes, 1) + " minutes at " + Shortest(*a.speed) + " kt";
  out += ", " + std::to_string(f.names.size()) + " waypoints " + f.names.front().name + " to " +
         f.names.back().name;
  // A flight with a base must also have its outbound and inbound legs, since both are read here
  // without a check.
  if (f.base) {
    out += "; from " + f.baseName + " " + Fixed(f.outbound->distance, 2) + " " + a.unit + " out, " +
           Fixed(f.inbound->distance, 2) + " back";
  }
  return out;
}

std::string SubAreaLine(const Assignment& a, const SubArea& sub) {
  // The layer description and the sub-area's sheet both use this sentence, so a change of wording
  // shows in the map files as well as on the page.
  return "Sub-area " + Letter(sub) + ": " + std::to_string(sub.cells.size()) +
         (sub.cells.size() == 1 ? " cell, " : " cells, ") + Tenths(sub.area) + " square " + a.unit +
         " of search area (" + SignedPercent(sub.departure) + " of the mean)";
}

// Writes a block per sub-area, with its figures, its wrapped cell labels and then its flight if
// there is one, and closes with the balance and the counts of the whole area.
void AppendText(const Assignment& a, std::string& out) {
  const AreaFrame& frame = a.frame;
  out += std::string("Sub-areas") + (frame.quarters ? " of quarter cells" : "") + " of the " +
         EscapeControls(AreaName(frame)) + " for " + std::to_string(a.aircraft) + " aircraft (" +
         ModelName(frame.model) + ", " + a.unit + ")\n";
  for (std::size_t s = 0; s < a.split.subAreas.size(); ++s) {
    const SubArea& sub = a.split.subAreas[s];
    out += "  " + Letter(sub) + "  " + std::to_string(sub.cells.size()) +
           (sub.cells.size() == 1 ? " cell, " : " cells, ") + Tenths(sub.area) + " square " +
           a.unit + " (" + SignedPercent(sub.departure) + "), centre " +
           LatitudeDm(sub.centre.lat) + " " + LongitudeDm(sub.centre.lon);
    // The distance is left out where MeanDistance has none, as for polygons. For a corridor it is
    // measured along the route, otherwise outward from the centre, hence the two endings.
    if (const std::optional<double> d = MeanDistance(a, sub)) {
      out += ", " + Tenths(*d) + " " + a.unit +
             (frame.area.kind == AreaKind::kCorridor ? " along the route" : " out");
    }
    out += "\n";
    // The cells, wrapped.
    std::string line = "     ";
    for (std::size_t k = 0; k < sub.cells.size(); ++k) {
      const std::string word =
          CellText(a.cells.cells[sub.cells[k]]) + (k + 1 < sub.cells.size() ? "," : "");
      // A line is broken when the next word and its space would pass 78 characters: at 70
      // characters a word of 7 still fits and one of 8 does not. A line of 5 is only the indent,
      // so an overlong word is written there rather than leaving an empty line.
      if (line.size() + word.size() + 1 > 78 && line.size() > 5) {
        out += line + "\n";
        line = "     ";
      }
      line += (line.size() > 5 ? " " : "") + word;
    }
    // The last line is still waiting when the loop ends and has to be written here.
    out += line + "\n";
    // The flights list is either empty or as long as the sub-areas, so one test of emptiness is
    // enough before indexing it with s.
    if (!a.flights.empty()) {
      const Flight& f = a.flights[s];
      out += "     " + EscapeControls(TrackText(a, f)) + "\n";
      if (f.depart) out += "     times " + TimesSummary(f) + "\n";
      for (const std::string& w : f.warnings) out += "     warning " + w + "\n";
    }
  }
  out += "  " + BalanceText(a.split) + "\n";
  out += "  " + CountsText(frame, a.cells) + "\n";
}

// The JSON helpers and the direct appends share the one string, so the order of statements is the
// order of the output. Keys without a value are written as null, so that each pattern has the same
// keys.
void AppendFlightJson(const Assignment& a, const SubArea& sub, const Flight& f, std::string& out) {
  JsonObject p(out);
  p.Key("kind").String("parallel");
  p.Key("sortie").String(Letter(sub));
  p.Key("spacing").Raw(Shortest(*a.spacing));
  // The requested spacing and the spacing actually flown are written separately because the
  // pattern may adjust the first to fit.
  JsonFixed(p.Key("spacing_used"), f.pattern.spacingUsed, 3);
  p.Key("track_distance").Raw(Fixed(f.pattern.trackDistance, 2));
  JsonShortest(p.Key("speed"), a.speed);
  JsonFixed(p.Key("time_minutes"), f.minutes, 1);
  for (const DayField& field : kDateFields) JsonValue(p.Key(field.key), field.take(f));
  p.Key("base");
  if (f.base) {
    p.String(f.baseIdent);
  } else {
    p.Null();
  }
  // Take-off, on scene, off scene, landing and the time at each point all go through this one
  // conversion, so a missing time looks the same everywhere.
  const auto time = [&](JsonObject& o, const char* key, const std::optional<double>& minutes) {
    JsonValue(o.Key(key), TimeValue(f, minutes));
  };
  time(p, "depart", f.depart);
  time(p, "on_scene", f.onScene);
  time(p, "off_scene", f.offScene);
  time(p, "land", f.landing);
  p.Key("warnings");
  // The brackets and commas of this array are written by hand into the same string, straight after
  // the key, so nothing else may be appended in between.
  out += '[';
  for (std::size_t i = 0; i < f.warnings.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, f.warnings[i]);
  }
  out += ']';
  // The flight in order, each point with the leg that leaves it.
  p.Key("points");
  out += '[';
  bool first = true;
  for (const FlightRow& r : FlightRows(f)) {
    if (!first) out += ',';
    first = false;
    JsonObject o(out);
    o.Key("seq").Int(static_cast<long long>(r.seq));
    o.Key("name").String(r.name);
    o.Key("description").String(r.description);
    o.Key("lat").Raw(Shortest(r.at.lat));
    o.Key("lon").Raw(Shortest(r.at.lon));
    time(o, "time", r.time);
    o.Key("leg");
    // A point with no leg leaving it, such as the end of the flight, gets a null leg. The inner
    // object is closed before the point's own, as the nesting requires.
    if (r.leg) {
      JsonObject l(out);
      l.Key("course_true").Raw(CourseTenths(r.leg->course));
      l.Key("course_magnetic").Raw(CourseTenths(r.leg->magnetic));
      l.Key("distance").Raw(Fixed(r.leg->distance, 2));
      JsonFixed(l.Key("time_minutes"), r.leg->minutes, 1);
      l.Close();
    } else {
      o.Null();
    }
    o.Close();
  }
  out += ']';
  p.Close();
}

// Writes one JSON object per line, a line for each sub-area and then the summary, so a reader can
// take the answer line by line.
void AppendJson(const Assignment& a, std::string& out) {
  for (std::size_t s = 0; s < a.split.subAreas.size(); ++s) {
    const SubArea& sub = a.split.subAreas[s];
    JsonObject o(out);
    o.Key("subarea").String(Letter(sub));
    o.Key("cells");
    out += '[';
    for (std::size_t k = 0; k < sub.cells.size(); ++k) {
      if (k > 0) out += ',';
      AppendJsonString(out, CellText(a.cells.cells[sub.cells[k]]));
    }
    out += ']';
    o.Key("cell_count").Int(static_cast<long long>(sub.cells.size()));
    o.Key("area").Raw(Tenths(sub.area));
    // The departure stays a fraction here, 0.0213 where the text shows "+2.1 %".
    o.Key("departure").Raw(Fixed(sub.departure, 4));
    o.Key("centre");
    JsonObject centre(out);
    centre.Key("lat").Raw(Shortest(sub.centre.lat));
    centre.Key("lon").Raw(Shortest(sub.centre.lon));
    centre.Close();
    o.Key("distance");
    if (const std::optional<double> d = MeanDistance(a, sub)) {
      o.Raw(Tenths(*d));
    } else {
      o.Null();
    }
    o.Key("pattern");
    // The pattern key is present even without flights, as null, so the sub-area records keep one
    // shape with or without a spacing.
    if (a.flights.empty()) {
      o.Null();
    } else {
      AppendFlightJson(a, sub, a.flights[s], out);
    }
    o.Close();
    out += '\n';
  }
  JsonObject o(out);
  o.Key("summary");
  JsonObject s(out);
  // All summary fields are written here, including those that MapAreaOf leaves out, and the
  // split's own figures follow them.
  for (const SummaryField& field : kSummaryFields) {
    JsonValue(s.Key(field.key), field.take(a.frame, a.cells));
  }
  s.Key("aircraft").Int(a.aircraft);
  s.Key("mean_area").Raw(Tenths(a.split.mean));
  s.Key("lowest").Raw(Fixed(a.split.lowest, 4));
  s.Key("highest").Raw(Fixed(a.split.highest, 4));
  s.Key("balanced").Raw(a.split.balanced ? "true" : "false");
  s.Key("imbalance");
  // The reason for an uneven split is null when the split is balanced, so a reader can test either
  // key.
  if (a.split.balanced) {
    s.Null();
  } else {
    s.String(a.split.imbalance);
  }
  s.Key("parts").Int(static_cast<long long>(a.split.parts));
  JsonShortest(s.Key("spacing"), a.spacing);
  s.Close();
  o.Close();
  out += '\n';
}

// The header lists eleven columns. Each row fills the first eight from the sub-area and the last
// three from its flight, so a new column has to be added in both places.
void AppendCsv(const Assignment& a, std::string& out) {
  CsvRow header(out);
  for (const char* name :
       {"subarea", "cell_count", "cells", "area", "departure", "centre_lat", "centre_lon",
        "distance", "track_distance", "time_minutes", "waypoints"}) {
    header << name;
  }
  header.End();
  for (std::size_t s = 0; s < a.split.subAreas.size(); ++s) {
    const SubArea& sub = a.split.subAreas[s];
    std::string cells;
    for (std::size_t k = 0; k < sub.cells.size(); ++k) {
      // The labels share one field, parted by semicolons, so a sub-area takes a single row
      // whatever its number of cells.
      cells += (k > 0 ? "; " : "") + CellText(a.cells.cells[sub.cells[k]]);
    }
    const std::optional<double> d = MeanDistance(a, sub);
    CsvRow row(out);
    row << Letter(sub) << std::to_string(sub.cells.size()) << cells << Tenths(sub.area)
        << Fixed(sub.departure, 4) << Shortest(sub.centre.lat) << Shortest(sub.centre.lon)
        << (d ? Tenths(*d) : std::string());
    if (a.flights.empty()) {
      // Without flights three empty fields stand for track, minutes and waypoints, which keeps the
      // row at eleven columns.
      row.Empty(3);
    } else {
      const Flight& f = a.flights[s];
      row << Fixed(f.pattern.trackDistance, 2) << (f.minutes ? Fixed(*f.minutes, 1) : std::string())
          << std::to_string(f.names.size());
    }
    row.End();
  }
}

output::MapLayer LayerOf(const Assignment& a, const SubArea& sub) {
  output::MapLayer layer;
  layer.name = Letter(sub);
  layer.description = SubAreaLine(a, sub);
  // The numbers are rounded but stay numbers, so map programs can sort and style by them: an area
  // of 187.46 goes to 1874.6, then 1875, and is stored as 187.5.
  layer.fields = {{"subarea", Letter(sub)},
                  {"cell_count", static_cast<long long>(sub.cells.size())},
                  {"area", std::round(sub.area * 10) / 10},
                  {"departure", std::round(sub.departure * 10000) / 10000}};
  if (!a.flights.empty()) {
    // Here the flight is found by the sub-area's letter instead of its index, A being 0 and C
    // being 2. That works only while sub-areas are lettered from A without gaps, in the order of
    // the split.
    const Flight& f = a.flights[static_cast<std::size_t>(sub.name - 'A')];
    layer.fields.push_back({"track_distance", std::round(f.pattern.trackDistance * 100) / 100});
  }
  layer.centre = sub.centre;
  return layer;
}

output::MapRoute RouteOf(const Assignment& a, const SubArea& sub, const Flight& f) {
  return MapRouteOf(f, "parallel " + Letter(sub),
                    "parallel track over sub-area " + Letter(sub) + " of the " + AreaName(a.frame),
                    Letter(sub));
}

// The flight of the sub-area `s` alone, or every sub-area (`only` none):
// the area's outline and summary, then for each its layer, its cells (the
// waypoint formats leave them out when there is a track to fly) and its
// track.
Result<Done> FillMap(const Assignment& a, std::optional<std::size_t> only, bool waypointsOnly,
                     output::MapWriter& writer, std::string& text) {
  // Even a file for a single sub-area opens with the outline and summary of the whole search area,
  // so these figures describe all the aircraft together.
  output::MapArea area = MapAreaOf(a.frame, a.cells);
  area.fields.push_back({"aircraft", static_cast<long long>(a.aircraft)});
  writer.Area(area, text);
  long long number = 0;
  for (std::size_t s = 0; s < a.split.subAreas.size(); ++s) {
    const SubArea& sub = a.split.subAreas[s];
    if (only && *only != s) {
      // Skipped sub-areas still advance the number, so a cell has the same number in an aircraft's
      // own file as in the full one. If A holds 5 cells, the first cell of B is 6 in both.
      number += static_cast<long long>(sub.cells.size());
      continue;
    }
    writer.Layer(LayerOf(a, sub), text);
    for (const std::size_t i : sub.cells) {
      ++number;
      // The number has already been raised at this point, so leaving the cell out does not shift
      // the numbering of later ones.
      if (waypointsOnly && !a.flights.empty()) continue;
      // The first cell or route the writer refuses ends the work and its reason is passed on; what
      // was written to the text before then stays there.
      if (Result<Done> put = writer.Cell(MapAreaCellOf(a.cells.cells[i], number), text); !put) {
        return put;
      }
    }
    if (!a.flights.empty()) {
      if (Result<Done> put = writer.Route(RouteOf(a, sub, a.flights[s]), text); !put) return put;
    }
  }
  return Done{};
}

bool WaypointFormat(const OutputFormat& format) {
  // The kind is tested first so that Map() is asked only of a map format. GeoJSON and KML are
  // excluded because they can hold the cells and the track together.
  return format.Is(FormatKind::kMap) && format.Map() != output::MapFormat::kGeoJson &&
         format.Map() != output::MapFormat::kKml;
}

// The area page coloured by sub-area, with the sub-areas' table.
briefing::Page WholePage(const Assignment& a, const std::vector<std::string>& footer) {
  // Starts from the page AreaPage makes and changes it in place. The recolouring and the extra
  // column assume that its map cells and its first table follow the order of the cell list.
  briefing::Page page = AreaPage(a.frame, a.cells, footer);
  page.title = "Search area \xE2\x80\x94 " + AreaName(a.frame) + " \xE2\x80\x94 " +
               std::to_string(a.aircraft) + " aircraft";
  page.subtitle = std::to_string(a.split.subAreas.size()) + " sub-areas of " +
                  CountsText(a.frame, a.cells) + "; " + BalanceText(a.split) +
                  ". Colour: the sub-area, fainter the less of the cell is within the area.";
  // This turns the split round, from the cells of each sub-area to the sub-area of each cell. With
  // A holding cells 0 and 2 and B holding 1, it becomes 0, 1, 0.
  std::vector<int> group(a.cells.cells.size(), 0);
  for (std::size_t s = 0; s < a.split.subAreas.size(); ++s) {
    for (const std::size_t i : a.split.subAreas[s].cells) group[i] = static_cast<int>(s);
  }
  if (page.map) {
    for (std::size_t i = 0; i < page.map->cells.size() && i < group.size(); ++i) {
      // The map takes the sub-area's colour number, not its index, as the cell's group; the named
      // regions below use the same number so that they match.
      page.map->cells[i].group = a.split.subAreas[static_cast<std::size_t>(group[i])].colour;
    }
    for (const SubArea& sub : a.split.subAreas) {
      page.map->regions.push_back({Letter(sub), sub.centre, sub.colour});
    }
  }
  // The cells' table names each cell's sub-area.
  if (!page.tables.empty()) {
    briefing::Table& cells = page.tables.front();
    // Position 2 puts the new column after "#" and "Label". The heading and every row must be
    // given it at the same position or the table falls out of line.
    cells.columns.insert(cells.columns.begin() + 2, "Sub-area");
    for (std::size_t i = 0; i < cells.rows.size() && i < group.size(); ++i) {
      cells.rows[i].insert(cells.rows[i].begin() + 2,
                           Letter(a.split.subAreas[static_cast<std::size_t>(group[i])]));
    }
  }
  briefing::Table table;
  table.title = "Sub-areas, one an aircraft";
  table.whole = true;
  table.columns = {"Sub-area", "Cells", "Search area, square " + a.unit, "Of the mean",
                   "Centre (degrees, decimal minutes)"};
  if (!a.flights.empty()) table.columns.push_back("Track " + a.unit);
  // The heading depends on the speed alone and the row's value on speed and flights together. They
  // agree because ParseAssignOptions refuses a speed without a spacing.
  if (a.speed) table.columns.push_back("Minutes at " + Shortest(*a.speed) + " kt");
  for (std::size_t s = 0; s < a.split.subAreas.size(); ++s) {
    const SubArea& sub = a.split.subAreas[s];
    std::vector<std::string> row = {Letter(sub), std::to_string(sub.cells.size()), Tenths(sub.area),
                                    SignedPercent(sub.departure),
                                    LatitudeDm(sub.centre.lat) + " " + LongitudeDm(sub.centre.lon)};
    if (!a.flights.empty()) row.push_back(Fixed(a.flights[s].pattern.trackDistance, 2));
    if (a.speed && !a.flights.empty()) row.push_back(Fixed(a.flights[s].minutes.value_or(0), 1));
    table.rows.push_back(std::move(row));
  }
  // The sub-areas' table goes to the front only now: the code above takes the first table to be
  // that of the cells.
  page.tables.insert(page.tables.begin(), std::move(table));
  return page;
}

// A sub-area's own page: its cells in its colour among the others, its
// track, and the tables of its cells and of its flight.
briefing::Page SubAreaPage(const Assignment& a, std::size_t s,
                           const std::vector<std::string>& footer) {
  const SubArea& sub = a.split.subAreas[s];
  // The page of the whole area serves as a base, so the neighbouring cells and the outline are
  // already on the map. Title, subtitle, extent and tables are then replaced.
  briefing::Page page = AreaPage(a.frame, a.cells, footer);
  page.title = "Sub-area " + Letter(sub) + " of " + std::to_string(a.split.subAreas.size()) +
               " \xE2\x80\x94 " + AreaName(a.frame);
  page.subtitle = SubAreaLine(a, sub) + "; centre " + LatitudeDm(sub.centre.lat) + " " +
                  LongitudeDm(sub.centre.lon) + ".";
  // A flag per cell makes the test in the map loop direct, instead of a search through the
  // sub-area's list for each cell.
  std::vector<bool> mine(a.cells.cells.size(), false);
  for (const std::size_t i : sub.cells) mine[i] = true;
  GeoBox box = kEmptyGeoBox;
  if (page.map) {
    for (std::size_t i = 0; i < page.map->cells.size() && i < mine.size(); ++i) {
      briefing::MapCell& c = page.map->cells[i];
      if (mine[i]) {
        c.group = sub.colour;
        // Only the sub-area's own cells widen the box; including the neighbours would zoom the map
        // back out to the whole area.
        Grow(box, c.box);
      } else {
        // Clearing the coverage takes the shading from cells of other sub-areas, so the coloured
        // ones stand out.
        c.coverage.reset();
      }
    }
    // The sub-area fills the map, its neighbours around it.
    const double pad = 0.12 * std::max(box.north - box.south, box.east - box.west);
    // The margin is 12 % of the longer side: a box of 1 by 0.5 degrees gains 0.12 degrees on each
    // side. This replaces the extent AreaPage worked out for the whole area.
    page.map->extent = {box.north + pad, box.south - pad, box.west - pad, box.east + pad};
    // Named at its centre unless its track is drawn there.
    if (a.flights.empty()) {
      page.map->regions.push_back({Letter(sub), sub.centre, sub.colour});
    }
  }
  briefing::Table cells;
  cells.title = "Cells of sub-area " + Letter(sub);
  cells.whole = true;
  cells.columns = {"#", "Label", "Chart", "Centre (degrees, decimal minutes)", "Coverage"};
  for (std::size_t k = 0; k < sub.cells.size(); ++k) {
    const CoveredCell& c = a.cells.cells[sub.cells[k]];
    cells.rows.push_back({std::to_string(k + 1), CellText(c),
                          kSectionalCharts[static_cast<std::size_t>(c.chart)].name,
                          LatitudeDm(c.centre.lat) + " " + LongitudeDm(c.centre.lon),
                          CoverageText(c.coverage)});
  }
  // The tables inherited from AreaPage list the cells of the whole area, so they are dropped
  // before this sub-area's own are added.
  page.tables.clear();
  if (!a.flights.empty()) {
    const Flight& f = a.flights[s];
    page.subtitle += " " + TrackText(a, f) + "; declination " + DeclinationText(f.declination) +
                     " (" + MagneticModelName() + ", " + IsoDate(f.date) + ") at its centre.";
    if (page.map) {
      // For a corridor AreaPage has already put the search route here. It must go first, or the
      // flown track would be joined to it.
      page.map->track.clear();
      for (std::size_t i = 0; i < f.pattern.waypoints.size(); ++i) {
        // The names are read by the waypoint's index, so the flight needs a name for each point of
        // its pattern.
        page.map->track.push_back({f.names[i].name, f.pattern.waypoints[i]});
      }
      // Names are drawn for up to 40 waypoints; on a longer track they would crowd the map, and
      // the legs' table lists them anyway.
      page.map->trackNamed = f.pattern.waypoints.size() <= 40;
      // The corridor's width belonged to the search route; left in place it would draw a band
      // around the aircraft's track.
      page.map->corridor = 0;
      if (f.base) {
        // The label gives the magnetic course and distance of the inbound leg, the way back to the
        // base.
        page.map->base =
            briefing::MapBase{*f.base, f.baseIdent,
                              f.baseIdent + " " + CourseTenths(f.inbound->magnetic) + "\xC2\xB0M " +
                                  Fixed(f.inbound->distance, 1) + " " + a.unit};
      }
    }
    briefing::Table legs;
    legs.title = "Waypoints in flight order, each with the leg that leaves it";
    legs.whole = true;
    legs.columns = {"#",
                    "Name",
                    "Position (degrees, decimal minutes)",
                    "Course (magnetic)",
                    "Course (true)",
                    "Distance " + a.unit};
    // Optional columns are added in a fixed order, minutes and then time, and the rows below must
    // follow it.
    if (a.speed) legs.columns.push_back("Minutes at " + Shortest(*a.speed) + " kt");
    if (f.depart) legs.columns.push_back("Time (UTC)");
    if (f.depart) page.subtitle += " Times: " + TimesSummary(f) + ".";
    for (const std::string& w : f.warnings) page.notices.push_back("Warning: " + w + ".");
    for (const FlightRow& r : FlightRows(f)) {
      std::vector<std::string> row = {std::to_string(r.seq), r.name,
                                      LatitudeDm(r.at.lat) + " " + LongitudeDm(r.at.lon)};
      if (r.leg) {
        row.push_back(CourseTenths(r.leg->magnetic));
        row.push_back(CourseTenths(r.leg->course));
        row.push_back(Fixed(r.leg->distance, 2));
        // A leg without a time still fills its cell with a blank, so that the time column after it
        // stays in place.
        if (a.speed) row.push_back(r.leg->minutes ? Fixed(*r.leg->minutes, 1) : "");
      } else {
        // A row with no leg gets blanks for the two courses and the distance, and one more for the
        // minutes when there is a speed. Without them its time would land under a course heading.
        row.resize(row.size() + (a.speed ? 4 : 3));
      }
      if (r.time) row.push_back(ClockText(f, *r.time));
      legs.rows.push_back(std::move(row));
    }
    page.tables.push_back(std::move(legs));
  }
  // The cells come after the legs, so the table needed in flight is first on the sheet.
  page.tables.push_back(std::move(cells));
  return page;
}

// The answer as every kind of sink takes it: the lines, the map file, or
// the pages (the whole area, then each sub-area's).
class AssignItem final : public SinkItem {
 public:
  // The item keeps references only, so the assignment, format and locator must live until the sink
  // has finished with it.
  AssignItem(const Assignment& a, const OutputFormat& format, const Locator& locator)
      : a_(a), format_(format), locator_(locator) {}
  void Lines(Format format, std::string& out) const override {
    switch (format) {
      case Format::kJson:
        AppendJson(a_, out);
        break;
      case Format::kCsv:
        AppendCsv(a_, out);
        break;
      case Format::kText:
        AppendText(a_, out);
        break;
    }
  }
  Result<Done> Map(output::MapWriter& writer, std::string& out) const override {
    // No single sub-area is chosen, so all of them are written. The format decides whether cells
    // give way to tracks, which PackageItem settles in advance.
    return FillMap(a_, std::nullopt, WaypointFormat(format_), writer, out);
  }
  Result<Done> Pages(PageSink& pages) const override {
    const std::vector<std::string> footer = SheetFooter(locator_.Data());
    // The sink is told the number of pages before the first one: the whole area's page and one per
    // sub-area, so 5 for 4 aircraft.
    pages.Expect(a_.split.subAreas.size() + 1);
    // A sink that takes no more pages ends the work without a failure being returned from here.
    if (!pages.AddPage(WholePage(a_, footer), SheetStem(0, "area"))) return Done{};
    for (std::size_t s = 0; s < a_.split.subAreas.size(); ++s) {
      // The stop signal is tested after a page has been added, so a request to stop never leaves a
      // page half made.
      if (!pages.AddPage(SubAreaPage(a_, s, footer),
                         SheetStem(s + 1, Letter(a_.split.subAreas[s]))) ||
          StopSignals::Requested()) {
        break;
      }
    }
    return Done{};
  }

 private:
  const Assignment& a_;
  const OutputFormat& format_;
  const Locator& locator_;
};

// One aircraft's package as its sinks take it: its page, or its flight
// plan or GPX.
class PackageItem final : public SinkItem {
 public:
  PackageItem(const Assignment& a, std::size_t s, const Locator& locator)
      : a_(a), s_(s), locator_(locator) {}
  Result<Done> Map(output::MapWriter& writer, std::string& out) const override {
    // True is passed because the packages' map files are flight plans and GPX, which carry the
    // track alone when there is one and the cells when there is not.
    return FillMap(a_, s_, true, writer, out);
  }
  Result<Done> Pages(PageSink& pages) const override {
    // Each aircraft has its own folder, so its sheet is number 1 in every package: 001-A in one,
    // 001-B in the next.
    pages.AddPage(SubAreaPage(a_, s_, SheetFooter(locator_.Data())),
                  SheetStem(1, Letter(a_.split.subAreas[s_])));
    return Done{};
  }

 private:
  const Assignment& a_;
  std::size_t s_;
  const Locator& locator_;
};

// With --output: the whole area's page in the folder, then a folder per
// aircraft named by its letter holding its sheet, its flight plan and its
// GPX (each in numbered parts when it passes what a unit takes).
int WritePackages(const AssignOptions& options, const Assignment& a, const Locator& locator,
                  int out, int err) {
  // The folder is read without a test; AnswerAssign calls this function only when one was given.
  const std::string dir = *options.shared.outputDir;
  int code = kExitOk;
  {
    // The block closes the first sink before any package is opened, so two sinks are never at work
    // at once.
    const std::unique_ptr<Sink> sink = OpenSink(options.shared, {kCommand, "assign"}, out, err);
    if (sink->Begin()) {
      class WholeItem final : public SinkItem {
       public:
        WholeItem(const Assignment& a, const Locator& locator) : a_(a), locator_(locator) {}
        Result<Done> Pages(PageSink& pages) const override {
          pages.AddPage(WholePage(a_, SheetFooter(locator_.Data())), SheetStem(0, "area"));
          return Done{};
        }

       private:
        const Assignment& a_;
        const Locator& locator_;
      } whole(a, locator);
      sink->Add(whole);
    }
    // End is called whether or not Begin succeeded, and its code is the one to return. A failure
    // here means no aircraft's folder is started.
    code = sink->End(kExitOk);
    if (code != kExitOk) return code;
  }
  // A request to stop is looked at between aircraft, so a package that has been started is carried
  // through its three formats unless a sink fails.
  for (std::size_t s = 0; s < a.split.subAreas.size() && !StopSignals::Requested(); ++s) {
    const std::string letter = Letter(a.split.subAreas[s]);
    // The options are copied for each aircraft, so the folder, sortie and format set for one do
    // not carry over to the next.
    SharedOptions package = options.shared;
    package.outputDir = dir + "/" + letter;
    package.sortie = letter;
    const PackageItem item(a, s, locator);
    // The empty entry keeps the page format the user chose and must come first, because the later
    // ones overwrite package.format. The order is therefore sheet, flight plan, GPX.
    for (const std::string_view format :
         {std::string_view(), std::string_view("fpl"), std::string_view("gpx")}) {
      if (!format.empty()) package.format = *FindFormat(format);
      const std::unique_ptr<Sink> sink = OpenSink(package, {kCommand, "subarea"}, out, err);
      if (sink->Begin()) sink->Add(item);
      code = sink->End(kExitOk);
      // The first failure ends the whole run; folders and files finished before it are left as
      // they are.
      if (code != kExitOk) return code;
    }
  }
  return code;
}

// Runs the steps in order, each needing the one before: read the area, find its cells, split them,
// plan the flights, write. Output starts only after every flight is planned, so a late failure
// leaves no partial answer.
int AnswerAssign(const AssignOptions& options, const Locator& locator, int out, int err) {
  const std::string prefix = std::string(kCommand) + ": ";
  const OutputFormat& format = options.shared.format;
  const std::string input = AreaInput(options, options.words);
  // Failures of the area, the cells, the split and the patterns all leave through this helper, so
  // they share one message form and the same rule for exit codes.
  const auto failed = [&](const std::string& reason, int code) {
    return AreaFailed(kCommand, kAssignUsage, format, input, {code, reason}, out, err);
  };
  const EarthModel& model = options.shared.model;
  const CommandResult<Area> area = ReadArea(options, options.words, model, locator);
  if (!area) return failed(area.reason(), area.error().code);
  const CommandResult<CellsCovered> cells = CellsOfArea(*area, options.quarters, model);
  if (!cells) return failed(cells.reason(), cells.error().code);
  WarnOfCellsOffChart(kCommand, *cells, err);
  const AreaFrame frame{*area, model, options.quarters, RunDate(options.shared)};
  const int aircraft = *options.aircraft;
  Result<SubAreaSplit> split = SplitIntoSubAreas(cells->cells, aircraft);
  // A split fails because of the number of aircraft asked for, not because of unreadable input, so
  // it is reported as a usage error.
  if (!split) return failed(split.reason(), kExitUsage);
  // The frame and cells are locals of this function held by reference, so the assignment must not
  // be kept beyond it. The flights start empty and are filled below.
  Assignment a{frame,         *cells, std::move(*split), aircraft, options.spacing,
               options.speed, {},     model.units.label};
  // An uneven split is still a usable answer, so it gives a warning and the work goes on.
  if (!a.split.balanced) WriteAll(err, prefix + "warning: " + BalanceText(a.split) + "\n");
  if (options.spacing) {
    const std::unique_ptr<EarthMeasure> measure = MeasureOf(model);
    for (const SubArea& sub : a.split.subAreas) {
      std::vector<CoveredCell> mine;
      // The sub-area's cells are copied out because the pattern is laid over them alone, as an
      // area of its own, and not over the whole search area.
      for (const std::size_t i : sub.cells) mine.push_back(cells->cells[i]);
      ParallelSettings settings;
      settings.spacing = *options.spacing;
      Result<SearchPattern> pattern = ParallelTrack(AreaOfCells(mine), settings, *measure);
      // A single sub-area without a possible track ends the command, since the flights must match
      // the sub-areas one for one.
      if (!pattern) return failed("sub-area " + Letter(sub) + ": " + pattern.reason(), kExitUsage);
      Flight flight;
      flight.pattern = std::move(*pattern);
      // The letter serves as the sortie, which keeps the waypoint names of different aircraft
      // apart when their files are loaded into one unit.
      const FlightSettings fly{options.speed,     options.from, options.depart,
                               options.endurance, Letter(sub),  RunDate(options.shared)};
      if (const CommandResult<Done> planned =
              PlanFlight(flight, fly, sub.centre, locator, *measure);
          !planned) {
        // This failure is written directly, with no usage text and no error record, and the exit
        // code is the one PlanFlight chose.
        WriteAll(err, prefix + EscapeControls(planned.reason()) + "\n");
        return planned.error().code;
      }
      for (const std::string& warning : flight.warnings) {
        WriteAll(err, prefix + "warning: sub-area " + Letter(sub) + ": " + warning + "\n");
      }
      // Flights are appended in the order of the sub-areas, which makes flights[s] belong to
      // subAreas[s] in all the writers.
      a.flights.push_back(std::move(flight));
    }
  }
  if (options.shared.outputDir) return WritePackages(options, a, locator, out, err);
  const std::unique_ptr<Sink> sink = OpenSink(options.shared, {kCommand, "assign"}, out, err);
  // The item is a temporary that lasts until Add returns. End is called even when Begin refuses,
  // and supplies the exit code.
  if (sink->Begin()) sink->Add(AssignItem(a, format, locator));
  return sink->End(kExitOk);
}

}  // namespace

// Hands the parser, the help text and the settings to the shared runner, which calls AnswerAssign
// with the options and a locator.
int RunAssign(const std::vector<std::string>& args, int out, int err) {
  const DataCommand<AssignOptions> command{
      kCommand, kAssignUsage, ParseAssignOptions, AssignHelp,
      [](const AssignOptions& options) { return SharedSettings(options.shared); }};
  return RunDataCommand(command, args, out, err, AnswerAssign);
}

std::string AssignHelp() {
  // The limits in this text, such as 26 aircraft and 10 %, are written by hand, while the code
  // uses kMostAircraft and kSubAreaTolerance. A change to either constant needs the same change
  // here.
  return R"(Usage: kalderun assign --aircraft N [OPTION]... --radius R TARGET
       kalderun assign --aircraft N [OPTION]... --route "A; B; ..." --width W
       kalderun assign --aircraft N [OPTION]... --area FILE
       (each also [--spacing S [--speed KT [--depart HH:MM] [--endurance H:MM]]
        [--from BASE]])

Splits the grid cells of a search area (as kalderun cells finds them) among
N aircraft, 1 to 26: one sub-area each, every cell in exactly one, each
sub-area joined through the cells' shared edges, their search areas (each
cell's area times its share within the area) within 10 % of their mean
wherever the cells allow (otherwise the spread is said, and why), and each
compact. The sub-areas are named A, B, C ... from the datum outward (a
circle), along the route (a corridor), or from the north (polygons).

How the split is made: the aircraft are shared among the area's separate
parts by their search areas (a sub-area never spans a gap). A part of few
cells (14 among 3 aircraft, 20 among 2) is split by trying every way, the
best within 10 % if any is. A larger part is searched from up to 8 starts:
the sub-areas grow from seeds as far apart as the part allows, the smallest
taking the free cell nearest its seed next, re-seeded at their centres;
then cells on the borders move, or pass on through a neighbour, while that
keeps every sub-area joined and makes the split more even or more compact.
The same area gives the same split.

Areas (as kalderun cells takes them)
  --radius R TARGET   a circle of radius R around TARGET
  --route "A; B; ..." --width W
                      the corridor along a route, W each side
  --area FILE         the polygons of a GeoJSON or KML file
  --quarters          the quarter cells instead of the whole cells

Each sub-area's pattern
  --spacing S         a parallel track over the sub-area's cells, east-west
                      legs from its north-west, clipped to its cells, the
                      first half a spacing inside its north edge
  --speed KT          ground speed in knots, for each track's time
  --from BASE         the transit from BASE and back, as kalderun pattern
  --depart HH:MM      each aircraft's take-off in UTC on --date (needs
                      --speed): the time each point is passed, on scene,
                      leaving and landing; warned of before sunrise or
                      after the end of civil twilight
  --endurance H:MM    a warning for each aircraft whose transit, track and a
                      one-hour reserve take longer (needs --speed)
  Each aircraft's waypoints are named after its sub-area's letter (AP01,
  BP01 ...; the base ABASE), so that the sorties' files in one unit never
  share a name; the magnetic courses by WMM-2025 on --date.

Options
  --aircraft N        how many aircraft share the area (needed), 1 to 26
  --units nm|sm|km    distance unit of R, W, S and the answer (default nm)
  --format FORMAT     text (default); json: one object per sub-area
                      (subarea, cells as their labels, area, departure from
                      the mean, centre, pattern) and the last line
                      {"summary": ...} as kalderun cells writes it, with the
                      split's own (aircraft, mean_area, lowest, highest,
                      balanced, imbalance); csv: a row per sub-area;
                      geojson, kml: the area and a layer per sub-area (KML a
                      Folder, GeoJSON a "subarea" point and the property
                      subarea on its cells and track); gpx, fpl, foreflight:
                      every sub-area's cells' corners, or with --spacing
                      their tracks; pdf, svg, png: the sheet, the whole area
                      coloured by sub-area first, then a page per sub-area
  --output DIR        with pdf, svg or png: 000-area.pdf in DIR, and a
                      package per aircraft in DIR/A, DIR/B ...: its sheet
                      (001-A.pdf), its flight plan and its GPX (001-A-
                      subarea.fpl, 001-A-subarea.gpx, in numbered parts when
                      they pass what a unit takes)
  --paper letter|a4   the sheet's paper (default letter)
  --data PATH         the navigation data, as kalderun locate finds them
  --date YYYY-MM-DD   the day for the magnetic model (default today, UTC)
  --progress, --no-progress
                      the sheet's progress line, as kalderun cells shows it
  --wgs84             distances and areas on the WGS84 ellipsoid
  -h, --help          show this help

Examples
  kalderun assign --aircraft 4 --radius 30 JOT270015
  kalderun assign --aircraft 3 --route "JOT; 41.3 -86.6" --width 5 --format json
  kalderun assign --aircraft 6 --radius 40 JOT --spacing 2 --speed 90 --from KJOT \
      --format pdf --output sorties

Exit codes: 0 answered; 1 the target, a waypoint or the area file could not
be read; 2 bad command line or parameters, or an area that cannot be split
(fewer cells than aircraft, more separate parts than aircraft, a spacing
larger than a sub-area); 3 no navigation data found or readable.
)";
}

}  // namespace kalderun::locate

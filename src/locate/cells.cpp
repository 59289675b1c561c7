/*
 * Answers a search area with the grid cells it touches, as text, CSV, JSON lines, a map file or
 * drawn pages. The command line becomes a CellsOptions; AnswerCells reads the area from it, finds
 * the cells and fixes units and date in one Frame. That Frame and the cells found then go as a
 * CellsItem to a sink, through the item's Lines, Map and Pages methods. The three share the same
 * frame and cells, so the forms of the answer agree on order, numbering and date. RunCells and
 * PrepareCells are two ways into this path and differ in who supplies the output descriptors and
 * the area file's bytes.
 */
#include "locate/cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "calc/base.h"
#include "calc/calendar.h"
#include "calc/magnetic.h"
#include "calc/search_area.h"
#include "locate/area.h"
#include "locate/command.h"
#include "locate/field_list.h"
#include "locate/fields.h"
#include "locate/figures.h"
#include "locate/map_answer.h"
#include "locate/options.h"
#include "locate/output.h"
#include "locate/sheet.h"
#include "locate/sink.h"

namespace kalderun::locate {

namespace {

constexpr char kCommand[] = "kalderun cells";

// The area's options, the shared ones and the circle's centre.
struct CellsOptions : AreaOptions {
  SharedOptions shared;
  // What ScanOptions hands back besides the options, such as the TARGET of a circle.
  // AreaOptionsAgree, AreaInput and ReadArea all take these words next to the options.
  std::vector<std::string> words;
};

// The option rows are built over `options` itself, so the scan fills its fields while the
// remaining words come back as the result. The checks after it rely on those fields and must stay
// behind the scan.
Result<CellsOptions> ParseCellsOptions(const std::vector<std::string>& args) {
  CellsOptions options;
  Result<std::vector<std::string>> words =
      ScanOptions(args, JoinRows({SharedOptionRows(options.shared), AreaOptionRows(options)}));
  if (!words) return words.error();
  options.words = std::move(*words);
  if (Result<Done> agree = SheetOptionsAgree(options.shared); !agree) return agree.error();
  // Help leaves before the area check, so that `--help` alone, with no radius, route or file, is
  // accepted. The sheet options are checked before this, so a disagreement among them is reported
  // even with help.
  if (options.shared.help) return options;
  if (Result<Done> area = AreaOptionsAgree(options, options.words, options.shared); !area) {
    return area.error();
  }
  return options;
}

using Frame = AreaFrame;

// The declination at the cell's centre on the frame's date, east positive.
double CellDeclination(const Frame& frame, const CoveredCell& c) {
  // Taken at the centre rather than at the search datum, so neighbouring cells can differ
  // slightly. The frame's date is turned into a year with a fraction for the magnetic model.
  return Declination(c.centre.lat, c.centre.lon, DecimalYear(frame.date));
}

// A cell of the answer, with the frame it is written in.
struct CellRecord {
  // Both members are references, so a record is good only while the frame and the cell live.
  // CellsAnswer builds one as a temporary for each cell and does not keep it.
  const Frame& frame;
  const CoveredCell& cell;
};

const SectionalChart& ChartOf(const CoveredCell& c) {
  // The chart is used as an index with no range check, here and in the text and page code. A cell
  // that gets this far must therefore carry a valid index into kSectionalCharts; cells on no chart
  // are to be counted, not listed.
  return kSectionalCharts[static_cast<std::size_t>(c.chart)];
}
FieldValue Edge(double degrees) {
  return NumberValue(Shortest(degrees), degrees);
}

// A cell's fields, listed once: its JSON record and its CSV row. Its
// coverage is a number in JSON (CoverageNumber's figures: 0.80, or
// 0.00041), as people read it in the CSV ("<0.01").
using CellField = ListField<CellRecord>;
// Most fields go to both kinds. Coverage has two rows of the same name, one for each kind, because
// its form differs, and the declination date is a CSV column only. The array's size is written
// out, so a new field needs the 16 raised too: more rows than that do not compile, and fewer leave
// blank entries at the end.
constexpr unsigned kBoth = kInCsv | kInJson;
// clang-format off
const std::array<CellField, 16> kCellFields = {{
    {"label", "", kBoth, [](const CellRecord& r) { return TextValue(r.cell.label); }},
    {"quarter", "", kBoth, [](const CellRecord& r) {
       // A zero quarter marks a whole cell, whose field is left without a value. The one-letter
       // string is a temporary, hence OwnedTextValue, as for the coverage and date texts built on
       // the spot below.
       return r.cell.quarter != 0 ? OwnedTextValue(std::string(1, r.cell.quarter)) : FieldValue();
     }},
    {"chart", "", kBoth, [](const CellRecord& r) { return TextValue(ChartOf(r.cell).name); }},
    {"chart_ident", "", kBoth, [](const CellRecord& r) { return TextValue(ChartOf(r.cell).ident); }},
    {"grid", "", kBoth, [](const CellRecord& r) { return IntegerValue(r.cell.gridNumber); }},
    {"north", "cell", kBoth, [](const CellRecord& r) { return Edge(r.cell.north); }},
    {"south", "cell", kBoth, [](const CellRecord& r) { return Edge(r.cell.south); }},
    {"west", "cell", kBoth, [](const CellRecord& r) { return Edge(r.cell.west); }},
    {"east", "cell", kBoth, [](const CellRecord& r) { return Edge(r.cell.east); }},
    {"lat", "centre", kBoth, [](const CellRecord& r) { return Edge(r.cell.centre.lat); }},
    {"lon", "centre", kBoth, [](const CellRecord& r) { return Edge(r.cell.centre.lon); }},
    {"distance", "", kBoth, [](const CellRecord& r) {
       // A cell without a distance keeps its field, but with no value, so the CSV columns stay
       // aligned.
       return r.cell.distance ? DistanceValue(*r.cell.distance) : FieldValue();
     }},
    {"coverage", "", kInJson, [](const CellRecord& r) {
       const double coverage = r.cell.coverage;
       // From 0.005 up, two decimals are enough to show at least 0.01. Below that the decimals
       // grow to keep two significant figures: for 0.00041 log10 is about -3.39, its floor is -4,
       // and 1 + 4 gives 5 decimals. Zero must take the first branch, since its logarithm is minus
       // infinity and could not be converted to an int.
       const int decimals = coverage <= 0 || coverage >= 0.005
                                ? 2
                                : static_cast<int>(1 - std::floor(std::log10(coverage)));
       return NumberValue(Fixed(CoverageNumber(coverage), decimals), CoverageNumber(coverage));
     }},
    {"coverage", "", kInCsv, [](const CellRecord& r) { return OwnedTextValue(CoverageText(r.cell.coverage)); }},
    {"declination", "", kBoth, [](const CellRecord& r) {
       // The text is rounded to two decimals while the number passed beside it is not.
       const double declination = CellDeclination(r.frame, r.cell);
       return NumberValue(Fixed(declination, 2), declination);
     }},
    {"declination_date", "", kInCsv, [](const CellRecord& r) { return OwnedTextValue(IsoDate(r.frame.date)); }},
}};
// clang-format on

std::string CellsAnswer(Format format, const Frame& frame, const CellsCovered& cells) {
  std::string out;
  const std::string unit = frame.model.units.label;
  // There is no default case: a format other than these three matches nothing and gives an empty
  // string.
  switch (format) {
    case Format::kJson: {
      for (const CoveredCell& c : cells.cells) {
        // Each object writes straight into `out`, so it must be closed before the newline that
        // ends its JSON line.
        JsonObject o(out);
        JsonFields(o, out, kCellFields, CellRecord{frame, c});
        o.Close();
        out += '\n';
      }
      JsonObject o(out);
      o.Key("summary");
      // The inner object opens right after its key and closes before the outer one; swapping the
      // two Close calls would break the nesting. With no cells this summary is the only line.
      JsonObject s(out);
      for (const SummaryField& field : kSummaryFields) {
        JsonValue(s.Key(field.key), field.take(frame, cells));
      }
      s.Close();
      o.Close();
      out += '\n';
      break;
    }
    case Format::kCsv: {
      CsvRow header(out);
      // Header and rows walk the same field list, which keeps names and values in step. With no
      // cells the header still stands alone.
      CsvColumns(header, kCellFields);
      header.End();
      for (const CoveredCell& c : cells.cells) {
        CsvRow row(out);
        CsvValues(row, kCellFields, CellRecord{frame, c});
        row.End();
      }
      break;
    }
    case Format::kText: {
      out += std::string("Cells") + (frame.quarters ? " (quarters)" : "") + " of the " +
             EscapeControls(AreaName(frame)) + " (" + ModelName(frame.model) + ", " + unit + ")\n";
      out +=
          "  label     chart             centre                  distance  coverage  "
          "declination\n";
      for (const CoveredCell& c : cells.cells) {
        const SectionalChart& chart = kSectionalCharts[static_cast<std::size_t>(c.chart)];
        std::string label = c.label + (c.quarter != 0 ? std::string(1, c.quarter) : " ");
        std::string name = chart.name;
        // resize pads a short text with blanks and cuts a long one, so the columns hold their
        // place whatever the length: 10 characters for the label, 18 for the chart name.
        label.resize(10, ' ');
        name.resize(18, ' ');
        std::string distance = c.distance ? Tenths(*c.distance) + " " + unit : "-";
        // Right-aligns the distance to 9 characters: a text of 7 gets 2 blanks, a lone "-" gets 8.
        // The comparison comes first because the sizes are unsigned, and 9 minus a larger size
        // would wrap to a huge count.
        distance.insert(0, distance.size() < 9 ? 9 - distance.size() : 0, ' ');
        out += "  " + label + name + Fixed(c.centre.lat, 4) + " " + Fixed(c.centre.lon, 4) + "  " +
               distance + "    " + CoverageText(c.coverage) + "      " +
               DeclinationText(CellDeclination(frame, c)) + "\n";
      }
      out += "  " + CountsText(frame, cells) + "\n";
      out += std::string("  declination at each cell's centre by ") + MagneticModelName() + " on " +
             IsoDate(frame.date) + "\n";
      break;
    }
  }
  return out;
}

// The area page (every cell labelled and shaded by its coverage, the area
// drawn over them, the table of cells), then a page per cell: its sheet at
// its centre, each handed to `pages` as it is made, until it takes no
// more. Fails when the data's texts, read on demand, fail.
Result<Done> WriteCellsPages(const Frame& frame, const CellsCovered& cells, const Locator& locator,
                             PageSink& pages) {
  const std::string unit = frame.model.units.label;
  // Made once and put on the area page and each cell page alike.
  const std::vector<std::string> footer = SheetFooter(locator.Data());
  const briefing::Page area = AreaPage(frame, cells, footer);
  // The total is announced before the first page: one for each cell plus the area page.
  pages.Expect(cells.cells.size() + 1);
  // A sink that wants no more after the area page is not a failure. Returning here also saves
  // looking up every cell, which is how a single-page output stays cheap.
  if (!pages.AddPage(area, SheetStem(0, "area"))) return Done{};

  for (std::size_t i = 0; i < cells.cells.size(); ++i) {
    const CoveredCell& c = cells.cells[i];
    Outcome outcome;
    // The cell's name stands where a typed target would. It is used again below for the page title
    // and the sheet's file stem.
    outcome.input = c.label + (c.quarter != 0 ? std::string(1, c.quarter) : "");
    // A failed lookup ends the whole sheet with its error, though the pages before it have already
    // been handed to the sink.
    Result<Answer> answer = locator.Locate(c.centre.lat, c.centre.lon);
    if (!answer) return answer.error();
    outcome.answer = std::move(*answer);
    briefing::Page page = SheetPage(outcome, locator.Settings(), footer);
    // Title and subtitle replace those SheetPage made for a single position. Cells are counted
    // from 1, as in the file stems, where 0 is the area page.
    page.title = "Cell " + std::to_string(i + 1) + " of " + std::to_string(cells.cells.size()) +
                 ": " + outcome.input + " \xE2\x80\x94 " +
                 kSectionalCharts[static_cast<std::size_t>(c.chart)].name + " sectional";
    // The distance part is left out for a cell that has none.
    page.subtitle = "Of the " + AreaName(frame) + "; coverage " + CoverageText(c.coverage) +
                    (c.distance ? ", " + Tenths(*c.distance) + " " + unit + " out" : "") +
                    ". Stations and airports of the cell's centre.";
    if (page.cell) {
      // The point located is only the cell's centre, not something the user asked for, so its
      // target is taken off the cell drawing.
      page.cell->target.reset();
      if (c.quarter != 0) {
        // The quarter comes from the cell being listed, not from the lookup of its centre.
        page.cell->quarter = c.quarter;
      } else {
        // A whole cell's centre is the corner where its four quarters meet, so naming any one of
        // them would be arbitrary.
        page.cell->quarter.reset();
      }
    }
    RenameSheetPoint(page, "Centre", "the cell's centre");
    // A stop signal ends the sheet after the page drawn.
    if (!pages.AddPage(page, SheetStem(i + 1, outcome.input)) || StopSignals::Requested()) break;
  }
  // Also reached when the sink took no more pages or a stop signal came: both end the sheet early
  // without an error from here.
  return Done{};
}

// The area's cells in every kind: the cells' records and the summary; the
// area and its cells in the map file; the area's page and a page a cell.
class CellsItem final : public SinkItem {
 public:
  CellsItem(const Frame& frame, const CellsCovered& cells, const Locator& locator)
      : frame_(frame), cells_(cells), locator_(locator) {}

  void Lines(Format format, std::string& out) const override {
    // Appends to `out` and leaves what is already there.
    out += CellsAnswer(format, frame_, cells_);
  }
  // The outline and summary first, then each cell in the answer's order.
  Result<Done> Map(output::MapWriter& writer, std::string& out) const override {
    writer.Area(MapAreaOf(frame_, cells_), out);
    for (std::size_t i = 0; i < cells_.cells.size(); ++i) {
      // The number passed counts from 1, so a cell has the same number in the map file as in its
      // page title. The first cell that fails ends the loop, with the earlier ones already
      // written.
      Result<Done> put =
          writer.Cell(MapAreaCellOf(cells_.cells[i], static_cast<long long>(i + 1)), out);
      if (!put) return put;
    }
    return Done{};
  }
  Result<Done> Pages(PageSink& pages) const override {
    return WriteCellsPages(frame_, cells_, locator_, pages);
  }

 private:
  // Held by reference, not copied: the frame, the cells and the locator must outlive the item.
  // AnswerCells has all three in scope for as long as its sink is in use.
  const Frame& frame_;
  const CellsCovered& cells_;
  const Locator& locator_;
};

// The area's cells, once the command line is read and the data loaded: the
// area read, its cells found, and the answer handed to the sink.
int AnswerCells(const CellsOptions& options, const Locator& locator, int out, int err) {
  const std::string input = AreaInput(options, options.words);
  // Every failure before the sink is opened goes through here, so it is reported in the chosen
  // format with the area's input named, and its result is the exit code.
  const auto failed = [&](const CommandFailure& failure) {
    return AreaFailed(kCommand, kCellsUsage, options.shared.format, input, failure, out, err);
  };
  const EarthModel& model = options.shared.model;
  const CommandResult<Area> area = ReadArea(options, options.words, model, locator);
  if (!area) return failed(area.error());
  // Needs the area already read, and takes the same earth model, so that area and cells are
  // measured alike.
  const CommandResult<CellsCovered> cells = CellsOfArea(*area, options.quarters, model);
  if (!cells) return failed(cells.error());
  // Goes to `err`, apart from the answer, and does not change the exit code.
  WarnOfCellsOffChart(kCommand, *cells, err);
  // The date is settled once here. Asking for it per cell could give two different days in one
  // answer if a run without a given date passed midnight.
  const Frame frame{*area, model, options.quarters, RunDate(options.shared)};
  // Opened only once the area is read and its cells are found, so a bad area opens no sink.
  const std::unique_ptr<Sink> sink = OpenSink(options.shared, {kCommand, "cells"}, out, err);
  // When Begin refuses, the item is skipped, but End is still called and its result is returned.
  // kExitOk is only what this function passes in; the sink gives the final code.
  if (sink->Begin()) sink->Add(CellsItem(frame, *cells, locator));
  return sink->End(kExitOk);
}

}  // namespace

namespace {

// One description for both entry points, so that RunCells and PrepareCells read the same options,
// print the same help and take their settings the same way.
const DataCommand<CellsOptions> kCellsCommand{
    kCommand, kCellsUsage, ParseCellsOptions, CellsHelp,
    [](const CellsOptions& options) { return SharedSettings(options.shared); }};

}  // namespace

// Hands AnswerCells over as the step to run once the options are parsed and the navigation data is
// loaded.
int RunCells(const std::vector<std::string>& args, int out, int err) {
  return RunDataCommand(kCellsCommand, args, out, err, AnswerCells);
}

// Splits the command in two: the parsing and preparing now, the answer through a callback that
// receives its own output descriptors. The callback captures `areaBytes` by value, so it does not
// depend on the caller's object still being there when it runs.
Prepared PrepareCells(const std::vector<std::string>& args, int out, int err,
                      const std::optional<std::string>& areaBytes) {
  return PrepareDataCommand(
      kCellsCommand, args, out, err, [](const CellsOptions&) { return kExitOk; },
      [areaBytes](CellsOptions options, const Locator& locator, int answerOut, int answerErr) {
        // The bytes are set only when an area file was asked for; for a circle or a route they are
        // ignored. `options` is taken by value, which makes this change local to the one answer.
        if (options.area) options.areaBytes = areaBytes;
        return AnswerCells(options, locator, answerOut, answerErr);
      });
}

// The limits quoted here, such as 1000 waypoints, 20 000 points and 64 MB, are plain text and not
// taken from constants. A change to a limit, a default or a field name has to be made here by hand
// as well. The raw string is returned as it stands, line breaks included.
std::string CellsHelp() {
  return R"(Usage: kalderun cells [OPTION]... --radius R TARGET
       kalderun cells [OPTION]... --route "A; B; ..." --width W
       kalderun cells [OPTION]... --area FILE

Lists the 15-minute grid cells (or with --quarters the 7.5-minute quarter
cells) that a search area touches, each labelled by the first chart in
table order that holds it, with the share of the cell inside the area.

Areas
  --radius R TARGET   a circle of radius R around TARGET (any form that
                      kalderun locate reads, or a station identifier);
                      nearest cells first
  --route "A; B; ..." --width W
                      the corridor along a route, W its half-width: 2W wide,
                      W each side (--width 1.5: a corridor 3 NM wide);
                      waypoints apart by ";", each a target or a station
                      identifier, legs along great circles; cells in order
                      along the route; at most 1000 waypoints
  --area FILE         the Polygons and MultiPolygons of a GeoJSON file, or
                      the Polygons of a KML file; edges straight in longitude
                      and latitude; cells by label; nested at most 32
                      levels, at most 20 000 points

Options
  --quarters          the quarter cells instead of the whole cells
  --units nm|sm|km    distance unit of R, W and the answer (default nm)
  --format FORMAT     text (default), json: JSON Lines (one object per cell,
                      the last line {"summary": ...}), csv: a header and a
                      row per cell;
                      geojson, kml: the area's outline (kind "area", with
                      the summary) and each cell's polygon (kind "cell");
                      gpx, fpl, foreflight: each cell's corners and centre
                      as waypoints (GPX: the summary as metadata), with a
                      route around each cell in GPX and the flight plan;
                      pdf, svg, png: the briefing sheet: the area's page,
                      then a page per cell (SVG and PNG: the area's page
                      only, unless --output is given)
  --paper letter|a4   the sheet's paper (default letter)
  --output DIR        a sheet file per page in DIR: 000-area.pdf,
                      001-ORD309.pdf, ...; with gpx or fpl the file in
                      numbered parts (001-cells.fpl, ...), each within what
                      a unit takes (a flight plan's 3000 waypoints and 300
                      route points, a GPX route's 300), each starting where
                      the last ended; without --output a file over those
                      limits is refused (exit code 2)
  --data PATH         the navigation data, as kalderun locate finds them
  --date YYYY-MM-DD   the day for the magnetic model (default today, UTC)
  --sortie ID         one or two letters or digits before every waypoint
                      name and --output file name, so that several
                      sorties' files in one unit never share a name (the
                      rule: kalderun locate --help)
  --progress          show how far the sheet's pages are on standard error
                      even when it is not a terminal (plain lines, one a
                      second there)
  --no-progress       never show it. By default a sheet that takes more than
                      half a second shows one line on standard error while
                      its pages are drawn, when standard error is a terminal
                      and standard output is not: pages drawn of the total,
                      the rate and the time left; it is taken away at the end
  --wgs84             distances and areas on the WGS84 ellipsoid; the default
                      is the classic sphere (60 NM to the degree). A circle's
                      or corridor's outline is drawn on the sphere either way
  -h, --help          show this help

A cell counts when some of its area lies within the area; one that only meets
the area along an edge or at a corner does not. distance is from the circle's
centre to the cell's centre, or along the route to the point abeam the cell's
centre; coverage the share of the cell's area within the area, rounded to
0.01 ("<0.01" in the text and CSV, two significant figures in JSON, for less);
declination the World Magnetic Model's at the cell's centre on --date, east
positive, as kalderun locate gives it, with the date (declination_date).
Cells on no sectional chart are counted in the summary, not listed.

Examples
  kalderun cells --radius 20 JOT270015
  kalderun cells --route "41.5 -88; JOT; 41.3 -86.6" --width 3 --format csv
  kalderun cells --area search.geojson --quarters --format json

Exit codes: 0 answered; 1 the target, a waypoint or what the area file holds
could not be read (the reason is on standard error and in the record); 2 bad
command line or parameters, or an area file that cannot be opened (missing,
not a regular file, larger than 64 MB); 3 no navigation data found or
readable.
)";
}

}  // namespace kalderun::locate

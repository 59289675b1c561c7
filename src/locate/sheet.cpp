/*
 * Words one located target as a briefing page and writes such a page to a file of its own.
 * SheetPage adds its tables in the order points, stations, airports and puts the magnetic line
 * first in the footer. SheetCorners and RenameSheetPoint later edit a finished page by those
 * positions, so the order binds all three. GridCellsOver makes the lattice cells for the page's
 * map, and CellsCrossed picks from such cells the ones a track meets. The functions keep no state
 * between calls.
 */
#include "locate/sheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "calc/grid.h"
#include "calc/label_layout.h"
#include "calc/magnetic.h"
#include "locate/command.h"
#include "locate/earth.h"
#include "locate/figures.h"
#include "pc/posix_files.h"

namespace kalderun::locate {

namespace {

std::string Label(const GridCell& cell) {
  return cell.location.gridLabel;
}

std::string ShortestText(double x) {
  // Enough digits for the radius the user gave, without trailing zeros.
  std::string s = Fixed(x, 3);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point has stopped the loop above, so zeros of the whole part stay: "100.000" becomes
  // "100." and then "100", while "2.500" ends as "2.5".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Empty for a station without a frequency, which leaves its MHz column blank.
std::string Frequency(const Station& s) {
  return s.freq ? Fixed(*s.freq, 2) : std::string();
}

// The five texts stand in the order of the points table's columns in SheetPage; change both
// together. A position without a GARS or MGRS reference shows "-" there, so that the row keeps its
// length.
std::vector<std::string> PointRow(const char* name, double lat, double lon) {
  return {name, LatitudeDms(lat) + " " + LongitudeDms(lon),
          LatitudeDm(lat) + " " + LongitudeDm(lon), Gars(lat, lon).value_or("-"),
          Mgrs(lat, lon).value_or("-")};
}

// Used by SheetPage and again by RenameSheetPoint, so that the renamed title differs in the point
// alone.
std::string StationsTitle(const std::string& point) {
  return "Nearest VOR stations: " + point + " lies on the radial at the distance";
}

// Adds no tables, so SheetCorners and RenameSheetPoint, which reach for them with at(), are for
// the pages of answered targets only.
briefing::Page ErrorPage(const Outcome& outcome, const std::vector<std::string>& footer) {
  briefing::Page page;
  page.title = "Target not read: " + outcome.input;
  page.subtitle = outcome.error;
  if (outcome.line) page.subtitle += " (line " + std::to_string(*outcome.line) + ")";
  page.footer = footer;
  return page;
}

}  // namespace

std::vector<briefing::MapCell> GridCellsOver(const GeoBox& box, double north, double west) {
  std::vector<briefing::MapCell> cells;
  // The edges are counted in cells and rounded outward, so that cells the box covers in part are
  // included. The 1e-9 absorbs rounding error at a cell line: a north edge at 3.0000000001 cells
  // gives 3, where a plain ceil would give 4 and add a row the box does not reach.
  const long top = std::lround(std::ceil(box.north / kCellDegrees - 1e-9));
  const long bottom = std::lround(std::floor(box.south / kCellDegrees + 1e-9));
  const long left = std::lround(std::floor(box.west / kCellDegrees + 1e-9));
  const long right = std::lround(std::ceil(box.east / kCellDegrees - 1e-9));
  // From the north down, and west to east within a row. With top 3 and bottom 1 the rows are 3 and
  // 2. A box without height that lies on a cell line has top equal to bottom and gives no cells.
  for (long row = top; row > bottom; --row) {
    for (long column = left; column < right; ++column) {
      // Rows count the cells' north edges, the lattice's their south edges.
      const CellEdges edges = LatticeCell(row - 1, column, kCellDegrees);
      briefing::MapCell c;
      c.box = {edges.north, edges.south, edges.west, edges.east};
      // Compared within a tolerance, because the caller may have computed the corner in another
      // way and the last bits can differ.
      c.current = std::fabs(c.box.north - north) < 1e-9 && std::fabs(c.box.west - west) < 1e-9;
      const kalderun::GeoPoint centre = CellCentre(edges);
      // A map near a pole or the 180th meridian reaches past the valid coordinates. Such a cell is
      // kept without a label rather than looked up.
      if (centre.lat >= -90 && centre.lat <= 90 && centre.lon >= -180 && centre.lon <= 180) {
        if (const std::optional<GridCell> cell = FindCell(centre.lat, centre.lon)) {
          c.label = Label(*cell);
        }
      }
      cells.push_back(std::move(c));
    }
  }
  return cells;
}

void SheetCorners(briefing::Page& page, const std::string& title, const GeoBox& box) {
  briefing::Table& points = page.tables.at(0);
  points.title = title;
  std::vector<std::vector<std::string>> rows = {
      PointRow("NW", box.north, box.west), PointRow("NE", box.north, box.east),
      PointRow("SW", box.south, box.west), PointRow("SE", box.south, box.east)};
  // Five rows are four corners and the target, so the corners are overwritten. A target on no
  // chart has its own row alone, and the corners go in before it. Either way the target stays
  // last, where RenameSheetPoint looks for it.
  if (points.rows.size() >= 5) {
    std::copy(rows.begin(), rows.end(), points.rows.begin());
  } else {
    points.rows.insert(points.rows.begin(), rows.begin(), rows.end());
  }
}

std::vector<briefing::MapCell> CellsCrossed(const std::vector<briefing::Waypoint>& track,
                                            const std::vector<briefing::MapCell>& cells) {
  std::vector<briefing::MapCell> crossed;
  // The cells are the outer loop, so the result keeps their order and holds a cell once, however
  // many legs cross it.
  for (const briefing::MapCell& c : cells) {
    // Longitude to the right and latitude down, as on a page.
    const LabelBox box{c.box.west, -c.box.north, c.box.east - c.box.west,
                       c.box.north - c.box.south};
    for (std::size_t i = 0; i < track.size(); ++i) {
      const GeoPoint& p = track[i].at;
      const GeoPoint& q = track[std::min(i + 1, track.size() - 1)].at;
      // The latitudes are negated as in the box above; both must use the same axes.
      if (LineMeetsBox({p.lon, -p.lat, q.lon, -q.lat}, box, 0)) {
        crossed.push_back(c);
        break;
      }
    }
  }
  return crossed;
}

namespace {

// The end of the footer's magnetic line: " at the target."
std::string MagneticAt(const std::string& point) {
  // SheetPage ends the magnetic line with this text and RenameSheetPoint searches for it, so both
  // must take it from here.
  return " at " + point + ".";
}

}  // namespace

// Needs a page as SheetPage makes it for an answered target: the point's row last in table 0, the
// stations in table 1 and the magnetic line first in the footer.
void RenameSheetPoint(briefing::Page& page, const std::string& row, const std::string& point) {
  page.tables.at(0).rows.back().front() = row;
  page.tables.at(1).title = StationsTitle(point);
  std::string& magnetic = page.footer.at(0);
  const std::string target = MagneticAt("the target");
  // Only the end of the line is exchanged, " at the target." for " at the datum." say. A line that
  // ends otherwise, such as one already renamed, is left as it is.
  if (magnetic.ends_with(target))
    magnetic.replace(magnetic.size() - target.size(), target.size(), MagneticAt(point));
}

std::vector<std::string> SheetFooter(const NavigationData& data) {
  const auto value = [&](const char* key) -> std::string {
    const auto found = data.metadata.find(key);
    // A key that is missing and a key with an empty value both read "unknown".
    return found == data.metadata.end() || found->second.empty() ? "unknown" : found->second;
  };
  std::vector<std::string> lines;
  // Tested before the metadata, so that having no data at all is not reported as DAT files merely
  // because the metadata is empty too.
  if (data.none) {
    lines.emplace_back(
        "Data: none found, so no stations or airports (kalderun --data-path shows where the data "
        "files are looked for).");
  } else if (data.metadata.empty()) {
    lines.push_back("Data: " + data.source +
                    " (DAT files: their NASR cycle and airport snapshot are not recorded).");
  } else {
    lines.push_back("Data: stations from " + value("stations_source") + ", NASR cycle " +
                    value("stations_cycle") + "; airports from " + value("airports_source") +
                    ", snapshot " + value("airports_snapshot") + "; database built " +
                    value("created") + " (" + data.source + ").");
  }
  // The version is joined to the texts beside it at compile time, so the macro has to be a string
  // literal.
  lines.push_back("Made by kalderun " KALDERUN_VERSION
                  ". Check every position against the current chart before use.");
  return lines;
}

briefing::Page SheetPage(const Outcome& outcome, const LocateSettings& settings,
                         const std::vector<std::string>& footer) {
  // The error page takes the footer as given, without a magnetic line, since there is no position
  // to give a declination for.
  if (!outcome.answer) return ErrorPage(outcome, footer);
  const Answer& a = *outcome.answer;
  const std::string unit = settings.model.units.label;
  const GeoPoint target{a.lat, a.lon};
  briefing::Page page;

  if (a.cell) {
    const GridCell& c = *a.cell;
    // A quarter of 0 stands for the whole cell; otherwise it is the quarter's letter, as in
    // "ORD309 quarter B".
    page.title = Label(c) +
                 (c.quarter != 0 ? std::string(" quarter ") + c.quarter : " (whole cell)") +
                 " \xE2\x80\x94 " + c.chart->name + " sectional";
  } else {
    page.title = "On no sectional chart";
  }
  page.subtitle = "Target " + outcome.input + ": " + Fixed(a.lat, 6) + " " + Fixed(a.lon, 6) +
                  " (" + LatitudeDms(a.lat) + " " + LongitudeDms(a.lon) + "). Distances in " +
                  unit + (settings.model.wgs84 ? " on WGS84" : " on the classic sphere") + ".";
  for (const std::string& w : a.warnings) page.notices.push_back("Warning: " + w + ".");
  for (const std::string& n : a.notes) page.notices.push_back("Note: " + n + ".");

  // The cell to scale, and the map of its neighbours.
  double north = std::ceil(a.lat / kCellDegrees) * kCellDegrees;
  // North is rounded up and west down, so a target off the charts still gets the lattice cell
  // around it. A target on a line takes the cell south or east of it. When a chart cell was found,
  // its own edges replace these below.
  double west = std::floor(a.lon / kCellDegrees) * kCellDegrees;
  if (a.cell) {
    const GridCell& c = *a.cell;
    north = c.north;
    west = c.west;
    briefing::CellDrawing drawing;
    drawing.box = {c.north, c.south, c.west, c.east};
    if (c.quarter != 0) drawing.quarter = c.quarter;
    drawing.target = target;
    page.cell = drawing;
  }
  briefing::LocatorMap map;
  map.target = target;
  // Three cells by three: from one cell above the north edge to two below it, which is the cell
  // itself and one neighbour on each side.
  map.extent = {north + kCellDegrees, north - 2 * kCellDegrees, west - kCellDegrees,
                west + 2 * kCellDegrees};
  // Stations near enough are drawn where they are; farther ones at the
  // map's edge, on their line.
  const GeoBox near{map.extent.north + kCellDegrees, map.extent.south - kCellDegrees,
                    map.extent.west - kCellDegrees, map.extent.east + kCellDegrees};
  // This copy grows as marks are added while `near` stays fixed, so whether a station counts as
  // near does not depend on the order of the stations.
  GeoBox extent = map.extent;
  for (const NamedStation& r : a.stations) {
    const Station& s = *r.record;
    const GeoPoint at{s.lat, s.lon};
    std::string label = s.ident;
    if (s.freq) label += " " + Frequency(s);
    // A far station's mark does not show how far away it is, so its label says it.
    if (!Within(near, at)) label += " (" + Tenths(r.leg.distance) + " " + unit + ")";
    map.stations.push_back({at, label});
    // A far station must not stretch the extent, or the cell would shrink to a speck on the map.
    if (Within(near, at)) Grow(extent, at);
  }
  for (const NamedAirport& r : a.airports) {
    const Airport& ap = *r.record;
    map.airports.push_back({{ap.lat, ap.lon}, ap.ident});
    // Airports widen the extent however far they lie, so a large radius gives a map of a larger
    // area.
    Grow(extent, GeoPoint{ap.lat, ap.lon});
  }
  // A margin, so that no mark sits on the map's edge.
  const double pad = 0.04 * std::max(extent.north - extent.south, extent.east - extent.west);
  // The margin is 4% of the longer side and the same all round: an extent of 1 by 0.75 degrees
  // gains 0.04 degrees on each side.
  map.extent = {extent.north + pad, extent.south - pad, extent.west - pad, extent.east + pad};
  // Cells beyond the box too: the map's frame is seldom of its shape.
  map.cells =
      GridCellsOver({map.extent.north + 2 * kCellDegrees, map.extent.south - 2 * kCellDegrees,
                     map.extent.west - 2 * kCellDegrees, map.extent.east + 2 * kCellDegrees},
                    north, west);
  page.map = std::move(map);

  // The tables.
  briefing::Table points;
  points.title = a.cell ? "Cell " + Label(*a.cell) + ": corners and target" : "Target";
  points.columns = {"Point", "Degrees, minutes, seconds", "Degrees, decimal minutes", "GARS",
                    "MGRS"};
  if (a.cell) {
    const GridCell& c = *a.cell;
    points.rows.push_back(PointRow("NW", c.north, c.west));
    points.rows.push_back(PointRow("NE", c.north, c.east));
    points.rows.push_back(PointRow("SW", c.south, c.west));
    points.rows.push_back(PointRow("SE", c.south, c.east));
  }
  // Added last with or without corners, because RenameSheetPoint renames the last row.
  points.rows.push_back(PointRow("Target", a.lat, a.lon));
  page.tables.push_back(std::move(points));

  briefing::Table stations;
  stations.title = StationsTitle("the target");
  stations.columns = {"Ident",           "Name", "Type", "MHz", "Radial (mag)", "Bearing (true)",
                      "Distance " + unit};
  for (const NamedStation& r : a.stations) {
    const Station& s = *r.record;
    const std::optional<int> radial = RadialOf(s, r.leg);
    stations.rows.push_back({s.ident, s.name, s.type.value_or(""), Frequency(s),
                             radial ? std::to_string(*radial) : "-",
                             std::to_string(WholeBearing(r.leg.bearing)), Tenths(r.leg.distance)});
  }
  constexpr const char* kNotKnown = "Not known: no navigation data found.";
  // The order of the tests matters: without data the answer is not known, even when no stations
  // were asked for.
  stations.empty = a.withoutData            ? kNotKnown
                   : settings.stations == 0 ? "No stations asked for (--stations 0)."
                                            : "No stations in the data.";
  page.tables.push_back(std::move(stations));

  briefing::Table airports;
  airports.title =
      "Airports within " + ShortestText(settings.radius) + " " + unit + ", nearest first";
  airports.columns = {"Ident",         "Name",          "Municipality", "Distance " + unit,
                      "Bearing (mag)", "Bearing (true)"};
  for (const NamedAirport& r : a.airports) {
    const Airport& ap = *r.record;
    std::string place = ap.municipality.value_or("");
    // The comma is put in only between two parts: "Joliet, IL" with both, "IL" with the state
    // alone.
    if (ap.state) place += (place.empty() ? "" : ", ") + *ap.state;
    airports.rows.push_back({ap.ident, ap.name, place, Tenths(r.leg.distance),
                             std::to_string(WholeBearing(r.bearingMagnetic)),
                             std::to_string(WholeBearing(r.leg.bearing))});
  }
  airports.empty = a.withoutData
                       ? kNotKnown
                       : "No airport within " + ShortestText(settings.radius) + " " + unit + ".";
  airports.whole = true;
  page.tables.push_back(std::move(airports));

  page.footer = footer;
  // Put in front because RenameSheetPoint edits the first footer line. The page has its own copy
  // of the footer, so the caller's lines can serve the next target unchanged.
  page.footer.insert(page.footer.begin(),
                     std::string("Magnetic courses and bearings by ") + MagneticModelName() +
                         " on " + IsoDate(settings.date) + ", declination " +
                         DeclinationText(a.declination) + MagneticAt("the target"));
  return page;
}

std::string NumberedName(std::size_t number, std::string_view name) {
  std::string numbered = std::to_string(number);
  // The test is needed because 3 - size() is unsigned and would wrap for longer numbers. 7 becomes
  // "007", and 1000 stays "1000".
  if (numbered.size() < 3) numbered.insert(0, 3 - numbered.size(), '0');
  return numbered + "-" + std::string(name);
}

std::string SheetStem(std::size_t number, std::string_view label) {
  std::string kept;
  // Explicit ASCII ranges, so the result does not depend on the locale. Slashes, dots and spaces
  // are dropped: "../a b" as number 1 gives "001-ab".
  for (char ch : label) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      kept += ch;
    }
  }
  return NumberedName(number, kept);
}

// The number keeps the names apart when two targets share a cell. An unread target and one on no
// chart are both "nochart".
std::string TargetSheetName(std::size_t number, const Outcome& outcome) {
  std::string label = "nochart";
  if (outcome.answer && outcome.answer->cell) {
    const GridCell& c = *outcome.answer->cell;
    label = Label(c) + (c.quarter != 0 ? std::string(1, c.quarter) : "");
  }
  return SheetStem(number, label);
}

briefing::Paper PaperOf(const SharedOptions& options) {
  return options.a4 ? briefing::Paper::kA4 : briefing::Paper::kLetter;
}

Result<Done> MakeSheetFolder(const std::string& dir) {
  // A name that already exists is no failure yet; the stat below decides. Only the last folder of
  // the path is made, so a missing parent fails here.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    return Failure{"cannot make the folder " + dir + ": " + std::strerror(errno)};
  }
  // stat follows links, so a link to a folder is accepted, while a plain file of that name is
  // refused.
  struct stat status {};
  if (::stat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return Failure{dir + " is not a folder"};
  }
  return Done{};
}

Result<Done> WriteSheetFile(const std::string& path, const SharedOptions& options,
                            const briefing::Page& page) {
  // Declared before the document, whose writer holds a reference to it: the document is destroyed
  // first, while the file still exists.
  ReplacingFile file(path);
  if (file.error() != 0) return Failure{std::strerror(file.error())};
  Result<std::unique_ptr<briefing::Document>> document =
      briefing::Document::Open(options.format.Page(), PaperOf(options),
                               [&file](std::string_view bytes) { return file.Write(bytes); });
  // Each step runs only if the one before it succeeded, and Commit comes after Close, so an
  // unfinished page never replaces the file at `path`.
  Result<Done> done = document ? (*document)->Add(page) : Failure{document.reason()};
  if (done) done = (*document)->Close();
  // No reason is given here, as the check below takes it from file.error().
  if (done && !file.Commit()) done = Failure{};
  // The system's reason rather than the drawing's "cannot write".
  if (file.error() != 0) return Failure{std::strerror(file.error())};
  return done;
}

}  // namespace kalderun::locate

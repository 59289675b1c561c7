// Reading a target: a position (every form GeographicLib's DMS decoder
// takes, the aviation forms, and the pasted ones: NMEA, APRS, map links,
// labelled, wrapped and encyclopaedia pairs), an MGRS or GARS square, a
// station fix (JOT270015, JOT 270/15, JOT R270 D15, JOT/270/15: identifier,
// magnetic radial, nautical miles) or a grid label (ORD 309, ORD 309B,
// ORD309 B, ORD-309B, ORD/309/B). A refusal says what was understood,
// never the words of the decoders underneath.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calc/result.h"
#include "calc/search_area.h"
#include "locate/command.h"
#include "locate/locator.h"

namespace kalderun::locate {

// The cell or quarter a grid label names ("ORD 309", "ORD 309B", "ord309 b").
// A chart may be named by the identifier in use today where the table
// keeps an older one (DFW for the table's GSW).
struct LabelledCell {
  const SectionalChart* chart = nullptr;
  int gridNumber = 0;
  std::string label;            // "ORD 309", the table's identifier, the quarter apart
  char quarter = 0;             // 'A'..'D', or 0 for the whole cell
  double north = 0, south = 0;  // the edges of the cell or quarter, degrees
  double west = 0, east = 0;    // east positive
  std::string written;          // as the user wrote it, quarter included: "DFW 309B"
};

struct Position {
  Position() = default;
  Position(double latitude, double longitude, std::optional<LabelledCell> labelled = std::nullopt)
      : lat(latitude), lon(longitude), label(std::move(labelled)) {}

  double lat = 0;  // north positive
  double lon = 0;  // east positive, [-180, 180]
  // The grid label the target was written as: the answer names its cell
  // or quarter, not the quarter its centre falls in.
  std::optional<LabelledCell> label;
  // How the target was read, for the answer's notes: an MGRS square's or a
  // GARS cell's size ("... is a square of 10 m; the position is its
  // centre"); empty for other targets.
  std::string note;
};
// nullopt when the text is not shaped as a grid label; a failure with the
// reason when it is, but names no cell.
Result<std::optional<LabelledCell>> ReadGridLabel(std::string_view text);

// The position a target names, or the reason there is none.
// Letters may be in either case. A station fix turns the radial into a true
// bearing with the station's own magnetic variation and solves the direct
// problem on the locator's earth model; a grid label gives the centre of
// the cell or of its quarter (A north-west, B north-east, C south-west,
// D south-east).
Result<Position> ReadTarget(std::string_view text, const Locator& locator);

// The answer for a target read: the position's, and for a grid label the
// label's own cell or quarter (a whole cell names no quarter), with a note
// where the table lists that cell under another label (a cell under two
// charts is listed under the first; an identifier in use today under the
// table's). Fails as Locator::Locate does.
Result<Answer> AnswerTarget(const Locator& locator, const Position& target);

// A target, or a station identifier alone ("JOT": the station's position),
// as a route's waypoints are written.
Result<Position> ReadWaypoint(std::string_view text, const Locator& locator);

// A route written "A; B; C" (a last ";" left out): each waypoint as
// ReadWaypoint reads it, with its words as written. Fails on the first
// that cannot be read: "waypoint 2 \"JOT\": no station JOT in the data".
struct RouteWaypoint {
  std::string written;
  Position at;
};
Result<std::vector<RouteWaypoint>> ReadRoute(std::string_view text, const Locator& locator);

// The polygons of the area file at `path` (GeoJSON or KML), or the reason
// and the exit code: a file that cannot be read is a bad command line, one
// that is read and holds no area a target that failed. Only a regular file
// is read. With `bytes`, they are the file's, and nothing is read.
CommandResult<SearchPolygons> ReadAreaFile(const std::string& path,
                                           const std::optional<std::string>& bytes = std::nullopt);

// A pattern's base: an airport identifier (as the data give it, or with
// ICAO's K added to or taken from it: KJOT finds JOT, JOT finds KJOT),
// else a station identifier, else any target, as
// ReadWaypoint reads it. A failure with the reason, also when the
// airports' texts cannot be read.
struct Base {
  Position position;
  std::string name;  // what it was found as: "airport KJOT", "station JOT" or the text
};
Result<Base> ReadBase(std::string_view text, const Locator& locator);

// A position alone: latitude and longitude separated by blanks or a comma,
// in either order when hemisphere letters say which is which. A hemisphere
// letter may stand apart from its number ("41.5 N"), and components apart
// from each other after their marks ("41° 40' N"). A longitude east of
// Greenwich needs its sign or letter; a pair that starts with its
// longitude is refused. Several forms of one place between slashes must
// agree within their rounding; the finest is given.
Result<Position> ReadPosition(std::string_view text);

}  // namespace kalderun::locate

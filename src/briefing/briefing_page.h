// A briefing sheet page as plain values: what a page shows, already worded
// by the front end that made it. The drawing code (briefing_document.h)
// lays these out on paper; it knows nothing of charts, data or commands.
// Positions are calc's GeoPoint and GeoBox. Texts are UTF-8;
// a byte that is not is drawn as U+FFFD (the document takes the page).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc/geo_point.h"

namespace kalderun::briefing {

// A named point of a track, in flight order.
struct Waypoint {
  std::string name;
  GeoPoint at;
};

// A grid cell on a drawing, its label at its top-left corner.
struct MapCell {
  GeoBox box;
  std::string label;               // empty: on no chart
  bool current = false;            // the page's own cell, drawn bold
  std::optional<double> coverage;  // 0..1: shaded by the share covered
  // A group of cells (a sub-area), 0 up: filled with the group's colour of
  // a palette of eight, fainter the less is covered, instead of the shade.
  std::optional<int> group;
};

// A group's name, large at its centre in the group's colour.
struct MapRegion {
  std::string name;  // "A"
  GeoPoint at;
  int group = 0;
};

// The cell drawn to scale: a minute of latitude and of longitude at their
// true ratio, a tick each minute, the quarter lines and letters A-D.
struct CellDrawing {
  GeoBox box;                      // what the drawing shows
  std::optional<GeoBox> grid;      // the cell whose quarters are drawn, inside box; none: box
  std::optional<char> quarter;     // the quarter to shade, 'A'..'D'
  std::optional<GeoPoint> target;  // marked with a red cross in a ring
  std::vector<Waypoint> track;     // a pattern flown through the cell, in order
  bool quarters = true;            // the quarter lines and letters; none off every chart
  // The grid cells of a box larger than its cell, each drawn and named
  // (a track's cells); the one that is `grid` marked `current`.
  std::vector<MapCell> cells;
};

struct MapStation {
  GeoPoint at;
  std::string label;  // ident and frequency, "JOT 112.30"
};

struct MapAirport {
  GeoPoint at;
  std::string ident;
};

// A pattern's base, with the transit legs from it to the track's first
// point and from the track's last back to it.
struct MapBase {
  GeoPoint at;
  std::string label;  // "KJOT"
  // Beside the arrow toward the base when it lies off the map: its name,
  // course and distance from the track's end, "KJOT 258.2°M 10.8 NM".
  std::string away;
};

// A map around the cell: neighbouring cells, stations with the lines from
// each to the target, airports. A station outside `extent` is drawn as its
// line to the map's edge, labelled there.
struct LocatorMap {
  GeoBox extent;  // the map shows at least this box
  std::optional<GeoPoint> target;
  std::vector<MapCell> cells;
  std::vector<MapStation> stations;
  std::vector<MapAirport> airports;
  std::vector<std::vector<GeoPoint>> outlines;  // areas drawn as closed lines
  std::vector<Waypoint> track;                  // a pattern or route, drawn open
  bool trackNamed = false;                      // the track's waypoints named on the map
  double corridor = 0;  // a corridor's half-width about the track, degrees of latitude; 0: none
  std::optional<MapBase> base;     // a pattern's, drawn with the transit when there is a track
  std::vector<MapRegion> regions;  // named before the cells
};

struct Table {
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // a cell's text wraps in its column
  std::string empty;                           // shown in place of the rows when there are none
  bool whole = false;                          // every row, on further pages of a PDF when needed
};

struct Page {
  std::string title;     // one line, shrunk to fit
  std::string subtitle;  // wraps
  // What a reader must not miss (a position east of Greenwich, a label
  // listed under another): each wraps, in bold below the subtitle.
  std::vector<std::string> notices;
  std::optional<CellDrawing> cell;
  std::optional<LocatorMap> map;
  std::vector<Table> tables;        // in order down the page
  std::vector<std::string> footer;  // each wraps; "Not for navigation" is always added
};

}  // namespace kalderun::briefing

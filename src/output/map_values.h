// The values the map and avionics writers take: plain positions, labels and
// numbers, whatever command produced them. Degrees, north and east
// positive; distances in the run's unit.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calc/geo_point.h"

namespace kalderun::output {

// A value as the JSON answer gives it: null, text, a real or a whole number.
using Value = std::variant<std::monostate, std::string, double, long long>;
struct Field {
  std::string name;
  Value value;
};

struct MapCell {
  std::string label;       // "ORD 309"
  std::string chart;       // "CHICAGO"
  std::string chartIdent;  // "ORD"
  int grid = 0;            // 0..999
  GeoBox cell;
  char quarter = 0;  // 'A'..'D', 0 for none
  GeoBox quarterBox;
};

struct MapStation {
  std::string ident;
  std::string name;
  std::optional<std::string> type;
  std::optional<double> freq;  // MHz
  double lat = 0, lon = 0;
  double distance = 0;  // from the station to the target, to a tenth
  int bearingTrue = 0;  // of the target from the station
  std::optional<int> radialMagnetic;
};

struct MapAirport {
  std::string ident;
  std::string name;
  double lat = 0, lon = 0;
  double distance = 0;      // from the target, to a tenth
  int bearingTrue = 0;      // from the target
  int bearingMagnetic = 0;  // the same, made magnetic by the declination at the target
};

// One answered target.
struct MapTarget {
  long long number = 0;  // 1 for the file's first target
  std::string input;     // the target as given
  double lat = 0, lon = 0;
  std::vector<Field> fields;  // the answer's scalar fields, in the answer's order
  std::optional<MapCell> cell;
  std::vector<MapStation> stations;
  std::vector<MapAirport> airports;
};

// The leg that leaves a route's point: courses in degrees to a tenth,
// the distance to a hundredth, the time at the run's speed to a tenth of a
// minute.
struct MapLeg {
  double courseTrue = 0, courseMagnetic = 0, distance = 0;
  std::optional<double> minutes;
};

// A named route in flight order: a search pattern's waypoints, and with a
// base the base first and last (the legs from and to it are the transit).
struct MapRoutePoint {
  std::string name;         // at most 6 characters, see calc/waypoint_name.h
  std::string description;  // what the point is
  double lat = 0, lon = 0;
  bool base = false;          // the base, whose name is BASE with the sortie's prefix
  std::string ident;          // the base's own identifier ("KJOT", or BASE for a position)
  std::string time;           // when it is passed, "2027-01-03T14:05Z", or empty
  std::optional<MapLeg> leg;  // the leg leaving it, none for the last point
};
struct MapRoute {
  std::string name;  // "parallel ORD 309"
  std::string description;
  std::vector<MapRoutePoint> points;
  // The pattern's own fields (declination, the sun's times), as the answer
  // gives them.
  std::vector<Field> fields;
};

// A cell of a search area, listed without a target. A quarter cell has
// its quarter and quarterBox set, `cell.cell` being its whole cell.
struct MapAreaCell {
  long long number = 0;  // 1 for the area's first cell, in the answer's order
  MapCell cell;
  std::optional<double> distance;  // from the circle's centre or along the route
  double coverage = 0;             // the share of the cell within the area, to 0.01
  // The box listed: the quarter's, or the whole cell's.
  const GeoBox& Listed() const { return cell.quarter != 0 ? cell.quarterBox : cell.cell; }
  // "ORD 309" or "ORD 309B".
  std::string Label() const { return cell.quarter != 0 ? cell.label + cell.quarter : cell.label; }
};

// A search area's outline and its summary, written before its cells.
struct MapArea {
  std::string name;           // "circle JOT270015"
  std::string description;    // the summary as a sentence
  std::vector<Field> fields;  // the summary record's fields
  // Polygons, each its outer ring then its holes (a circle: one ring).
  std::vector<std::vector<std::vector<GeoPoint>>> polygons;
  std::vector<GeoPoint> line;  // a corridor's route
};

// A group of what follows it in the file (a sub-area of a split area, its
// cells and its route): the map formats give it a layer of its own.
struct MapLayer {
  std::string name;           // "A"
  std::string description;    // what the group is, as a sentence
  std::vector<Field> fields;  // the group's own, as the answer gives them
  GeoPoint centre;            // where its name is marked
};

// A target that could not be read.
struct MapFailure {
  long long number = 0;
  std::string input;
  std::optional<long long> line;
  std::string error;
};

}  // namespace kalderun::output

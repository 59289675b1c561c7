// The values the map and avionics writers take: plain positions, labels and
// numbers, whatever command produced them. Degrees, north and east
// positive; distances in the run's unit.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kalderun::output {

struct Box {
  double north = 0, south = 0;
  double west = 0, east = 0;
};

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
  Box cell;
  char quarter = 0;  // 'A'..'D', 0 for none
  Box quarterBox;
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
  double distance = 0;  // from the target, to a tenth
  int bearingTrue = 0;  // from the target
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

// A named route in flight order: a search pattern's waypoints.
struct MapRoutePoint {
  std::string name;         // at most 5 characters, see calc/waypoint_name.h
  std::string description;  // what the point is
  double lat = 0, lon = 0;
};
struct MapRoute {
  std::string name;  // "parallel ORD 309"
  std::string description;
  std::vector<MapRoutePoint> points;
};

// A target that could not be read.
struct MapFailure {
  long long number = 0;
  std::string input;
  std::optional<long long> line;
  std::string error;
};

}  // namespace kalderun::output

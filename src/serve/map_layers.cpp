/*
 * Turns the chart table and the loaded navigation data into GeoJSON text for a map. ReadBox checks
 * the text of a box first; GridGeoJson and AirportsGeoJson take the box, count what it holds and
 * refuse too many before they build a feature. The small builders at the top make the geometries
 * and features, which Collection wraps and writes out. Nothing here keeps state between calls.
 */
#include "serve/map_layers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "calc/grid.h"

namespace kalderun::serve {

namespace {

using nlohmann::json;

// GeoJSON puts longitude before latitude, and a ring must end on the position it began with, so
// the north-west corner comes twice.
json Ring(double north, double south, double west, double east) {
  return json::array({json::array({west, north}), json::array({east, north}),
                      json::array({east, south}), json::array({west, south}),
                      json::array({west, north})});
}

json Feature(json geometry, json properties) {
  return {{"type", "Feature"},
          {"geometry", std::move(geometry)},
          {"properties", std::move(properties)}};
}

json Polygon(double north, double south, double west, double east) {
  return {{"type", "Polygon"}, {"coordinates", json::array({Ring(north, south, west, east)})}};
}

json Point(double lat, double lon) {
  return {{"type", "Point"}, {"coordinates", json::array({lon, lat})}};
}

std::string Collection(json features) {
  return json{{"type", "FeatureCollection"}, {"features", std::move(features)}}.dump() + "\n";
}

// The whole text must be one plain decimal: the fixed format stops at the e of "1e2", which then
// fails the end test, and from_chars takes no leading space or plus sign. It does read "inf" and
// "nan", hence the test for a finite value.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

Result<GeoBox> ReadBox(std::string_view text) {
  const Failure bad{
      "bbox: four decimal numbers W,S,E,N (west, south, east, north), such as "
      "-88.5,41,-87.5,42"};
  std::vector<double> values;
  std::size_t start = 0;
  // The first three numbers end at a comma and the fourth at the end of the text, so a missing
  // comma or a fifth number is refused. In "-88.5,41,-87.5,42" the commas are at 5, 8 and 14, and
  // the last number runs from 15 to 17.
  for (int k = 0; k < 4; ++k) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = k < 3 ? comma : text.size();
    if (end == std::string_view::npos || (k == 3 && comma != std::string_view::npos)) return bad;
    const std::optional<double> value = Number(text.substr(start, end - start));
    if (!value) return bad;
    values.push_back(*value);
    start = end + 1;
  }
  // The values were read as W,S,E,N and are handed over as N,S,W,E.
  const GeoBox box{values[3], values[1], values[0], values[2]};
  // The strict comparisons refuse a box without width or height. One across the 180th meridian,
  // such as 179,51,-179,52, fails as well, since its west is above its east.
  if (!(box.west < box.east && box.south < box.north && box.west >= -180 && box.east <= 180 &&
        box.south >= -90 && box.north <= 90)) {
    return Failure{"bbox: west below east and south below north, within -180 to 180 and -90 to 90"};
  }
  return box;
}

std::string ChartsGeoJson() {
  json features = json::array();
  for (const SectionalChart& chart : kSectionalCharts) {
    features.push_back(
        Feature(Polygon(chart.northLat, ChartSouth(chart), ChartWest(chart), ChartEast(chart)),
                {{"name", chart.name}, {"ident", chart.ident}}));
  }
  return Collection(std::move(features));
}

Result<std::string> GridGeoJson(const GeoBox& box) {
  // Rows and columns are counted in whole cells, the upper bound left out. A box from 4.2 to 6
  // cells north of the equator gives first 4 and last 6, so rows 4 and 5: a cell touched in part
  // counts, one beyond an edge on the lattice does not.
  const auto first = static_cast<std::int64_t>(std::floor(box.south / kCellDegrees));
  const auto last = static_cast<std::int64_t>(std::ceil(box.north / kCellDegrees));
  const auto west = static_cast<std::int64_t>(std::floor(box.west / kCellDegrees));
  const auto east = static_cast<std::int64_t>(std::ceil(box.east / kCellDegrees));
  // Counts the cells of the lattice, also those no chart holds, so the limit bounds the lookups
  // below and not just the features.
  const auto cells =
      static_cast<std::uint64_t>(last - first) * static_cast<std::uint64_t>(east - west);
  if (cells > kMostBoxCells) {
    return Failure{"bbox: the box holds " + std::to_string(cells) + " grid cells, more than " +
                   std::to_string(kMostBoxCells) + ": ask for a smaller box"};
  }
  // Made an array at once, so that a box without a chart's cell gives an empty list and not null.
  json features = json::array();
  for (std::int64_t row = last - 1; row >= first; --row) {
    for (std::int64_t column = west; column < east; ++column) {
      // The centre lies inside the cell, while a point on an edge would belong to its neighbour
      // too.
      const CellEdges cell = LatticeCell(row, column, kCellDegrees);
      const GeoPoint centre = CellCentre(cell);
      const std::optional<GridLocation> where = FindGrid(centre.lat, centre.lon);
      if (!where) continue;
      features.push_back(Feature(Polygon(cell.north, cell.south, cell.west, cell.east),
                                 {{"label", where->gridLabel}}));
    }
  }
  return Collection(std::move(features));
}

std::string StationsGeoJson(const locate::NavigationData& data) {
  json features = json::array();
  for (const locate::Station& station : data.stations) {
    // An unknown frequency stays in the properties as null, so each station has the same keys.
    features.push_back(Feature(Point(station.lat, station.lon),
                               {{"ident", station.ident},
                                {"name", station.name},
                                {"frequency", station.freq ? json(*station.freq) : json()}}));
  }
  return Collection(std::move(features));
}

// Tests the positions alone first and fetches an airport's record only once the count is within
// the limit.
Result<std::string> AirportsGeoJson(const locate::NavigationData& data, const GeoBox& box) {
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < data.AirportCount(); ++i) {
    const double lat = data.airportLat[i];
    const double lon = data.airportLon[i];
    if (lat >= box.south && lat <= box.north && lon >= box.west && lon <= box.east) {
      inside.push_back(i);
    }
  }
  if (inside.size() > kMostBoxAirports) {
    return Failure{"bbox: the box holds " + std::to_string(inside.size()) +
                   " airports, more than " + std::to_string(kMostBoxAirports) +
                   ": ask for a smaller box"};
  }
  json features = json::array();
  for (const std::size_t i : inside) {
    const locate::Airport& airport = data.AirportAt(i);
    features.push_back(Feature(Point(airport.lat, airport.lon),
                               {{"ident", airport.ident}, {"name", airport.name}}));
  }
  return Collection(std::move(features));
}

}  // namespace kalderun::serve

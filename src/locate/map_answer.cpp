#include "locate/map_answer.h"

#include <charconv>
#include <cmath>

namespace kalderun::locate {

namespace {

using output::Field;
using output::Value;

// A number as the JSON answer writes it: to a tenth, or to 1e-6 degree.
double AsTenths(double distance) {
  const std::string text = Tenths(distance);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}
double Micro(double degrees) {
  return std::round(degrees * 1e6) / 1e6;
}

Value Text(const std::optional<std::string>& s) {
  return s ? Value(*s) : Value();
}

}  // namespace

output::MapTarget MapTargetOf(const Outcome& outcome, long long number, const Locator& locator) {
  const Answer& a = *outcome.answer;
  const LocateSettings& settings = locator.Settings();
  output::MapTarget t;
  t.number = number;
  t.input = outcome.input;
  t.lat = a.lat;
  t.lon = a.lon;

  std::vector<Field>& f = t.fields;
  f.push_back({"input", outcome.input});
  f.push_back({"line", outcome.line ? Value(*outcome.line) : Value()});
  f.push_back({"lat", Micro(a.lat)});
  f.push_back({"lon", Micro(a.lon)});
  f.push_back({"lat_dms", LatitudeDms(a.lat)});
  f.push_back({"lon_dms", LongitudeDms(a.lon)});
  if (a.cell) {
    const GridCell& c = *a.cell;
    f.push_back({"chart", std::string(c.chart->Name)});
    f.push_back({"chart_ident", std::string(c.chart->Ident)});
    f.push_back({"grid", static_cast<long long>(c.location.gridNumber)});
    f.push_back({"label", c.location.GridLabel});
    f.push_back({"quarter", std::string(1, c.quarter)});
    f.push_back({"cell_north", c.north});
    f.push_back({"cell_south", c.south});
    f.push_back({"cell_west", c.west});
    f.push_back({"cell_east", c.east});

    output::MapCell& m = t.cell.emplace();
    m.label = c.location.GridLabel;
    m.chart = c.chart->Name;
    m.chartIdent = c.chart->Ident;
    m.grid = c.location.gridNumber;
    m.cell = {c.north, c.south, c.west, c.east};
    m.quarter = c.quarter;
    // The quarters: A north-west, B north-east, C south-west, D south-east.
    const double midLat = (c.north + c.south) / 2;
    const double midLon = (c.west + c.east) / 2;
    const bool north = c.quarter == 'A' || c.quarter == 'B';
    const bool west = c.quarter == 'A' || c.quarter == 'C';
    m.quarterBox = {north ? c.north : midLat, north ? midLat : c.south, west ? c.west : midLon,
                    west ? midLon : c.east};
  } else {
    for (const char* name : {"chart", "chart_ident", "grid", "label", "quarter", "cell_north",
                             "cell_south", "cell_west", "cell_east"}) {
      f.push_back({name, Value()});
    }
  }
  f.push_back({"gars", Text(a.gars)});
  f.push_back({"mgrs", Text(a.mgrs)});
  f.push_back({"units", std::string(settings.model.units.label)});
  f.push_back({"radius", settings.radius});
  f.push_back({"model", std::string(settings.model.wgs84 ? "wgs84" : "sphere")});

  const NavigationData& data = locator.Data();
  for (const Reach& r : a.stations) {
    const Station& s = data.stations[r.index];
    output::MapStation m;
    m.ident = s.ident;
    m.name = s.name;
    m.type = s.type;
    m.freq = s.freq;
    m.lat = s.lat;
    m.lon = s.lon;
    m.distance = AsTenths(r.leg.distance);
    m.bearingTrue = WholeBearing(r.leg.bearing);
    if (s.magVar) m.radialMagnetic = WholeBearing(r.leg.bearing - *s.magVar);
    t.stations.push_back(std::move(m));
  }
  for (const Reach& r : a.airports) {
    const Airport& ap = data.AirportAt(r.index);
    t.airports.push_back(
        {ap.ident, ap.name, ap.lat, ap.lon, AsTenths(r.leg.distance), WholeBearing(r.leg.bearing)});
  }
  return t;
}

output::MapAreaCell MapAreaCellOf(const CoveredCell& c, long long number) {
  const SectionalChart& chart = SectionalCharts[static_cast<std::size_t>(c.chart)];
  output::MapAreaCell m;
  m.number = number;
  m.cell.label = c.label;
  m.cell.chart = chart.Name;
  m.cell.chartIdent = chart.Ident;
  m.cell.grid = c.gridNumber;
  m.cell.quarter = c.quarter;
  const output::Box box{c.north, c.south, c.west, c.east};
  if (c.quarter == 0) {
    m.cell.cell = box;
  } else {
    // The whole cell from its quarter: A north-west, B north-east, C
    // south-west, D south-east.
    const double height = c.north - c.south;
    const double width = c.east - c.west;
    const bool north = c.quarter == 'A' || c.quarter == 'B';
    const bool west = c.quarter == 'A' || c.quarter == 'C';
    m.cell.quarterBox = box;
    m.cell.cell = {north ? c.north : c.north + height, north ? c.south - height : c.south,
                   west ? c.west : c.west - width, west ? c.east + width : c.east};
  }
  if (c.distance) m.distance = AsTenths(*c.distance);
  m.coverage = std::round(c.coverage * 100) / 100;
  return m;
}

output::MapFailure MapFailureOf(const Outcome& outcome, long long number) {
  return {number, outcome.input, outcome.line, outcome.error};
}

}  // namespace kalderun::locate

#include "locate/map_answer.h"

#include "locate/fields.h"

namespace kalderun::locate {

output::MapTarget MapTargetOf(const Outcome& outcome, long long number,
                              const LocateSettings& settings) {
  const Answer& a = *outcome.answer;
  output::MapTarget t;
  t.number = number;
  t.input = outcome.input;
  t.lat = a.lat;
  t.lon = a.lon;

  const std::array<FieldValue, kAnswerFieldCount> values = AnswerValues(outcome, settings);
  for (std::size_t k = 0; k < kAnswerFieldCount; ++k) {
    if (kAnswerFields[k].onMap)
      t.fields.push_back({std::string(kAnswerFields[k].name), MapValue(values[k])});
  }

  if (a.cell) {
    const GridCell& c = *a.cell;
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
  }

  for (const NamedStation& r : a.stations) {
    const Station& s = r.record;
    output::MapStation m;
    m.ident = s.ident;
    m.name = s.name;
    m.type = s.type;
    m.freq = s.freq;
    m.lat = s.lat;
    m.lon = s.lon;
    m.distance = std::get<double>(MapValue(DistanceValue(r.leg.distance)));
    m.bearingTrue = WholeBearing(r.leg.bearing);
    m.radialMagnetic = RadialOf(s, r.leg);
    t.stations.push_back(std::move(m));
  }
  for (const NamedAirport& r : a.airports) {
    const Airport& ap = r.record;
    t.airports.push_back({ap.ident, ap.name, ap.lat, ap.lon,
                          std::get<double>(MapValue(DistanceValue(r.leg.distance))),
                          WholeBearing(r.leg.bearing)});
  }
  return t;
}

output::MapFailure MapFailureOf(const Outcome& outcome, long long number) {
  return {number, outcome.input, outcome.line, outcome.error};
}

}  // namespace kalderun::locate

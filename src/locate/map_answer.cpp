/*
 * Copies a finished answer, one covered cell of a search area, or a failure into the plain structs
 * that the map writers take. Stations and airports are read through the record pointers in the
 * answer, so the locator that made it must still be alive during the conversion. Distances,
 * bearings and coverage are rounded here, on the way into the structs, and the source objects are
 * left unchanged.
 */
#include "locate/map_answer.h"

#include <charconv>
#include <cmath>
#include <string>

#include "calc/grid.h"
#include "locate/fields.h"
#include "locate/figures.h"
#include "locate/output.h"

namespace kalderun::locate {

namespace {

// A distance as the JSON answer writes it: to a tenth.
double AsTenths(double distance) {
  // Rounding by reading the printed text back keeps the number equal to what Tenths prints. If the
  // text did not parse, the result would stay 0.
  const std::string text = Tenths(distance);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

output::MapTarget MapTargetOf(const Outcome& outcome, long long number,
                              const LocateSettings& settings) {
  const Answer& a = *outcome.answer;
  output::MapTarget t;
  t.number = number;
  t.input = outcome.input;
  t.lat = a.lat;
  t.lon = a.lon;

  // Values and kAnswerFields run in parallel: entry k of one describes entry k of the other, so
  // their order must match.
  const std::array<FieldValue, kAnswerFieldCount> values = AnswerValues(outcome, settings);
  for (std::size_t k = 0; k < kAnswerFieldCount; ++k) {
    if (kAnswerFields[k].onMap)
      t.fields.push_back({std::string(kAnswerFields[k].name), MapValue(values[k])});
  }

  if (a.cell) {
    const GridCell& c = *a.cell;
    output::MapCell& m = t.cell.emplace();
    m.label = c.location.gridLabel;
    m.chart = c.chart->name;
    m.chartIdent = c.chart->ident;
    m.grid = c.location.gridNumber;
    m.cell = {c.north, c.south, c.west, c.east};
    m.quarter = c.quarter;
    const CellEdges quarter = QuarterEdges({c.north, c.south, c.west, c.east}, c.quarter);
    m.quarterBox = {quarter.north, quarter.south, quarter.west, quarter.east};
  }

  for (const NamedStation& r : a.stations) {
    const Station& s = *r.record;
    output::MapStation m;
    m.ident = s.ident;
    m.name = s.name;
    m.type = s.type;
    m.freq = s.freq;
    m.lat = s.lat;
    m.lon = s.lon;
    // std::get throws if MapValue yields anything but a double, so a distance has to stay numeric.
    m.distance = std::get<double>(MapValue(DistanceValue(r.leg.distance)));
    m.bearingTrue = WholeBearing(r.leg.bearing);
    m.radialMagnetic = RadialOf(s, r.leg);
    t.stations.push_back(std::move(m));
  }
  for (const NamedAirport& r : a.airports) {
    const Airport& ap = *r.record;
    t.airports.push_back({ap.ident, ap.name, ap.lat, ap.lon,
                          std::get<double>(MapValue(DistanceValue(r.leg.distance))),
                          WholeBearing(r.leg.bearing), WholeBearing(r.bearingMagnetic)});
  }
  return t;
}

output::MapAreaCell MapAreaCellOf(const CoveredCell& c, long long number) {
  const SectionalChart& chart = kSectionalCharts[static_cast<std::size_t>(c.chart)];
  output::MapAreaCell m;
  m.number = number;
  m.cell.label = c.label;
  m.cell.chart = chart.name;
  m.cell.chartIdent = chart.ident;
  m.cell.grid = c.gridNumber;
  m.cell.quarter = c.quarter;
  const GeoBox box{c.north, c.south, c.west, c.east};
  // Quarter 0 means the covered box is already the whole cell. Otherwise the box is only the
  // quarter, and the cell's edges are worked out again from its number, with the quarter's box
  // standing in when the chart gives none.
  if (c.quarter == 0) {
    m.cell.cell = box;
  } else {
    // The whole cell of the quarter.
    const std::optional<CellEdges> cell = GridNumberEdges(chart, c.gridNumber);
    m.cell.quarterBox = box;
    m.cell.cell = cell ? GeoBox{cell->north, cell->south, cell->west, cell->east} : box;
  }
  if (c.distance) m.distance = AsTenths(*c.distance);
  m.coverage = CoverageNumber(c.coverage);
  return m;
}

double CoverageNumber(double coverage) {
  // From 0.005 up, hundredths never round to 0; zero and below also leave here, since log10 needs
  // a positive number. For 0.00347 the logarithm's floor is -3, the scale is 10^4, and 34.7 rounds
  // to 35, giving 0.0035.
  if (coverage <= 0 || coverage >= 0.005) return std::round(coverage * 100) / 100;
  const double scale = std::pow(10, 1 - std::floor(std::log10(coverage)));
  return std::round(coverage * scale) / scale;
}

std::string CoverageText(double coverage) {
  return coverage < 0.005 ? "<0.01" : Fixed(coverage, 2);
}

output::MapFailure MapFailureOf(const Outcome& outcome, long long number) {
  return {number, outcome.input, outcome.line, outcome.error};
}

}  // namespace kalderun::locate

#include "locate/locator.h"

#include <GeographicLib/GARS.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <thread>

#include "calc/base.h"
#include "calc/choice.h"
#include "calc/geodesy.h"
#include "calc/magnetic.h"

namespace kalderun::locate {

namespace {

// One coordinate of every station (&Station::lat or &Station::lon).
std::vector<double> CoordinatesOf(const std::vector<Station>& stations,
                                  double Station::*coordinate) {
  std::vector<double> values;
  values.reserve(stations.size());
  for (const Station& s : stations) values.push_back(s.*coordinate);
  return values;
}

// A leg as the core's rules take it. A distance that is not a number (a
// position off the earth in a DAT file) is no distance within the radius.
DistanceBearing Measured(const Leg& leg) {
  return {std::isnan(leg.distance) ? INFINITY : leg.distance, leg.bearing};
}

// Degrees as typed: up to six decimals, without trailing zeros.
std::string Degrees(double degrees) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(degrees),
                                    std::chars_format::fixed, 6);
  std::string text(buffer, result.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> Gars(double lat, double lon) {
  try {
    std::string gars;
    GeographicLib::GARS::Forward(lat, lon, 2, gars);
    return gars;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> Mgrs(double lat, double lon) {
  try {
    int zone = 0;
    bool northp = false;
    double x = 0, y = 0;
    GeographicLib::UTMUPS::Forward(lat, lon, zone, northp, x, y);
    std::string mgrs;
    GeographicLib::MGRS::Forward(zone, northp, x, y, lat, 5, mgrs);
    return mgrs;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> PositionWarnings(double lat, double lon, bool onChart) {
  std::vector<std::string> warnings;
  if (lon > 0) {
    const std::string d = Degrees(lon);
    warnings.push_back(d + " E is east of Greenwich; for the United States write -" + d + " or " +
                       d + "W");
  }
  if (lat < 0) {
    const std::string d = Degrees(lat);
    warnings.push_back(d + " S is south of the equator; for the United States write " + d + " or " +
                       d + "N");
  }
  if (!onChart) warnings.emplace_back("the position is on no sectional chart");
  return warnings;
}

std::vector<Reach> ChooseStations(std::vector<Reach> candidates, std::size_t n) {
  // The exact distance, as the answer prints it; a distance that is not a
  // number last, so that the order stays a strict one.
  const auto nearer = [](const Reach& a, const Reach& b) {
    const bool aNumber = !std::isnan(a.leg.distance);
    const bool bNumber = !std::isnan(b.leg.distance);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.leg.distance != b.leg.distance) return a.leg.distance < b.leg.distance;
    return a.index < b.index;
  };
  n = std::min(n, candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(n),
                    candidates.end(), nearer);
  candidates.resize(n);
  return candidates;
}

std::optional<GridCell> FindCell(double lat, double lon) {
  std::optional<GridLocation> where = FindGrid(lat, lon);
  if (!where) return std::nullopt;
  GridCell cell;
  cell.chart = &kSectionalCharts[static_cast<std::size_t>(where->chart - 1)];
  cell.quarter = QuarterOf(*cell.chart, lat, lon);
  const CellEdges edges = ChartCellEdges(*cell.chart, where->rowIndex, where->columnIndex);
  cell.north = edges.north;
  cell.south = edges.south;
  cell.west = edges.west;
  cell.east = edges.east;
  cell.location = std::move(*where);
  return cell;
}

Locator::Locator(NavigationData data, LocateSettings settings)
    : data_(std::move(data)),
      settings_(settings),
      magnetic_(DecimalYear(settings.date)),
      stationIndex_(CoordinatesOf(data_.stations, &Station::lat),
                    CoordinatesOf(data_.stations, &Station::lon)) {
  data_.ShareAcrossThreads();
}

Result<Answer> Locator::Locate(double lat, double lon) const {
  Answer answer;
  answer.lat = lat;
  answer.lon = lon;
  answer.cell = FindCell(lat, lon);
  answer.gars = Gars(lat, lon);
  answer.mgrs = Mgrs(lat, lon);
  answer.declination = magnetic_.DeclinationAt(lat, lon);
  const std::vector<Reach> stations = NearestStations(lat, lon);
  answer.stations.reserve(stations.size());
  for (const Reach& r : stations)
    answer.stations.push_back({r.index, &data_.stations[r.index], r.leg});
  const std::vector<Reach>& airports = AirportsAround(lat, lon, answer.airportsWithin);
  answer.airports.reserve(airports.size());
  {
    // The texts of the airports named, those not yet read in one go.
    thread_local std::vector<std::size_t> named;
    named.clear();
    for (const Reach& r : airports) named.push_back(r.index);
    if (Result<Done> read = data_.ReadAirports(named); !read) return read.error();
  }
  for (const Reach& r : airports) {
    answer.airports.push_back({r.index, &data_.AirportAt(r.index), r.leg,
                               MagneticCourse(r.leg.bearing, answer.declination)});
  }
  answer.warnings = PositionWarnings(lat, lon, answer.cell.has_value());
  if (data_.none) {
    answer.withoutData = true;
    answer.warnings.emplace_back(kNoDataWarning);
  }
  return answer;
}

Result<Done> Locator::PrepareForMany() {
  // Many targets follow: the index is built now, while the texts are read,
  // rather than by one search while the other threads make the pass.
  std::jthread build;
  int none = 0;
  if (data_.AirportCount() > 0 &&
      airportIndexState_.state.compare_exchange_strong(none, 1, std::memory_order_acq_rel)) {
    build = std::jthread([this] {
      airportIndex_.emplace(data_.airportLat, data_.airportLon);
      airportIndexState_.state.store(2, std::memory_order_release);
    });
  }
  return data_.ReadAllAirports();
}

Result<Done> Locator::ReadEveryText() {
  return data_.ReadAllAirports();
}

const StripIndex* Locator::AirportIndex() const {
  IndexState& index = airportIndexState_;
  if (index.state.load(std::memory_order_acquire) == 2) return &*airportIndex_;
  if (index.searches.fetch_add(1, std::memory_order_relaxed) < kSearchesBeforeIndex) {
    return nullptr;
  }
  int none = 0;
  if (!index.state.compare_exchange_strong(none, 1, std::memory_order_acq_rel)) {
    return nullptr;  // being built by another search, or built since (the next search uses it)
  }
  airportIndex_.emplace(data_.airportLat, data_.airportLon);
  index.state.store(2, std::memory_order_release);
  return &*airportIndex_;
}

std::vector<Reach> Locator::NearestStations(double lat, double lon) const {
  const std::size_t n = settings_.stations;
  if (n == 0 || data_.stations.empty()) return {};
  const EarthModel& model = settings_.model;
  const auto reach = [&](std::size_t i) {
    const Station& s = data_.stations[i];
    return Reach{i, StationToTarget(model, s.lat, s.lon, lat, lon)};
  };
  // Any n stations bound the distance of the n nearest: the n nearest on
  // the great circle give a bound close to it, and every station that could
  // be nearer lies within its arc. The next nearest on the great circle
  // tells whether any but those n does.
  thread_local std::vector<std::size_t> indices;
  thread_local std::vector<double> squared;
  stationIndex_.Nearest(lat, lon, n + 1, indices, &squared);
  const std::size_t measured = std::min(n, indices.size());
  std::vector<Reach> nearest;
  nearest.reserve(measured);
  double farthest = 0;
  for (std::size_t k = 0; k < measured; ++k) {
    nearest.push_back(reach(indices[k]));
    farthest = std::max(farthest, nearest.back().leg.distance);
  }
  const double arc = ArcBound(model, farthest);
  // Every other station is at least as far on the great circle as the next
  // one: beyond the arc, none is within the farthest distance.
  if (indices.size() <= n || squared[n] > PointIndex::SquaredChord(arc)) {
    return ChooseStations(std::move(nearest), n);
  }
  stationIndex_.Within(lat, lon, arc, indices);
  std::vector<Reach> candidates;
  candidates.reserve(indices.size());
  for (std::size_t i : indices) {
    // The nearest are among them, already measured.
    const auto known =
        std::find_if(nearest.begin(), nearest.end(), [i](const Reach& r) { return r.index == i; });
    candidates.push_back(known != nearest.end() ? *known : reach(i));
  }
  return ChooseStations(candidates, n);
}

const std::vector<Reach>& Locator::AirportsAround(double lat, double lon,
                                                  std::size_t& within) const {
  // The thread's own, kept for its next answer.
  thread_local std::vector<Reach> chosen;
  chosen.clear();
  within = 0;
  if (data_.AirportCount() == 0) return chosen;
  const EarthModel& model = settings_.model;
  const double arc = ArcBound(model, settings_.radius);
  thread_local std::vector<std::size_t> indices;
  indices.clear();
  if (const StripIndex* index = AirportIndex()) {
    index->Within(lat, lon, arc, indices);
  } else {
    // No point within the arc is farther than the arc in latitude, nor, on
    // a parallel the arc's cap does not reach past the pole, farther in
    // longitude than asin(sin arc / cos lat) (with a margin for rounding).
    double lonArc = 360;
    if (std::fabs(lat) + arc < 89 && arc < 90) {
      const double ratio = std::sin(DegToRad(arc)) / std::cos(DegToRad(lat));
      lonArc = RadToDeg(std::asin(std::min(1.0, ratio))) * (1 + 1e-9) + 1e-9;
    }
    const double* lats = data_.airportLat.data();
    const double* lons = data_.airportLon.data();
    const std::size_t count = data_.AirportCount();
    const auto take = [&](std::size_t i) {
      double dLon = std::fmod(std::fabs(lons[i] - lon), 360.0);
      if (dLon > 180) dLon = 360 - dLon;
      if (dLon <= lonArc) indices.push_back(i);
    };
    // The latitudes' test alone in a tight loop over the positions, the
    // longitudes then of the few that pass it.
    for (std::size_t i = 0; i < count; ++i) {
      if (std::fabs(lats[i] - lat) <= arc) take(i);
    }
  }
  // On the classic sphere the classic report's latitude bound applies too.
  const AirportSearch search{lat, settings_.radius, model.wgs84 ? 0 : model.units.unitsPerDegree,
                             data_.airportLat};
  std::vector<AirportHit> hits = AirportsWithinRadius(indices, search, [&](std::size_t i) {
    return Measured(TargetToAirport(model, lat, lon, data_.airportLat[i], data_.airportLon[i]));
  });
  within = hits.size();
  NearestFirst(hits, settings_.airports);
  for (const AirportHit& hit : hits) chosen.push_back({hit.entry, {hit.distance, hit.bearing}});
  return chosen;
}

Result<std::vector<std::size_t>> Locator::AirportsNamed(std::string_view ident) const {
  return data_.AirportsNamed(ident);
}

std::vector<std::size_t> Locator::StationsNamed(std::string_view ident) const {
  const std::string wanted = UpperStr(ident);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < data_.stations.size(); ++i) {
    if (UpperStr(data_.stations[i].ident) == wanted) found.push_back(i);
  }
  return found;
}

}  // namespace kalderun::locate

#include "reports/selection.h"

#include <algorithm>
#include <cmath>

#include "geodesy/geodesy.h"

namespace kalderun {

namespace {

std::optional<DistanceBearing> SolveWithinRadius(Real targetLat, Real targetLon, Real airportLat,
                                                 Real airportLon, Real unitsPerDegree,
                                                 Real radius) {
  // No point is nearer than its latitude difference along the meridian, so
  // this spares the solution without losing an airport.
  if (std::abs(airportLat - targetLat) * unitsPerDegree > radius) return std::nullopt;
  const DistanceBearing db =
      SolveDistanceBearing(targetLat, targetLon, airportLat, airportLon, unitsPerDegree);
  if (db.Distance > radius) return std::nullopt;
  return db;
}

}  // namespace

std::vector<StationChoice> NearestStations(std::span<const VorStation> stations, Real lat, Real lon,
                                           Real unitsPerDegree, std::size_t count) {
  std::vector<StationChoice> best;
  best.reserve(count + 1);
  for (std::size_t k = 0; k < stations.size() && count > 0; ++k) {
    const VorStation& station = stations[k];
    const DistanceBearing db =
        SolveDistanceBearing(lat, lon, station.Lat, station.Lon, unitsPerDegree);
    const StationChoice choice{k + 1, static_cast<std::uint16_t>(Round(db.Distance)),
                               static_cast<std::uint16_t>(Round(db.Bearing)), db.Distance,
                               db.Bearing};
    if (best.size() == count && choice.Distance >= best.back().Distance) continue;
    // After every kept station of the same rounded distance: they came first.
    const auto at = std::upper_bound(
        best.begin(), best.end(), choice,
        [](const StationChoice& a, const StationChoice& b) { return a.Distance < b.Distance; });
    best.insert(at, choice);
    if (best.size() > count) best.pop_back();
  }
  return best;
}

std::optional<Real> AirportWithinRadius(Real targetLat, Real targetLon, Real airportLat,
                                        Real airportLon, Real unitsPerDegree, Real radius) {
  const std::optional<DistanceBearing> db =
      SolveWithinRadius(targetLat, targetLon, airportLat, airportLon, unitsPerDegree, radius);
  if (!db) return std::nullopt;
  return db->Distance;
}

std::vector<AirportHit> AirportsWithinRadius(std::span<const Real> lat, std::span<const Real> lon,
                                             Real targetLat, Real targetLon, Real unitsPerDegree,
                                             Real radius) {
  std::vector<AirportHit> hits;
  const std::size_t count = std::min(lat.size(), lon.size());
  for (std::size_t k = 0; k < count; ++k) {
    const std::optional<DistanceBearing> db =
        SolveWithinRadius(targetLat, targetLon, lat[k], lon[k], unitsPerDegree, radius);
    if (db) hits.push_back({k, db->Distance, db->Bearing});
  }
  return hits;
}

std::string VorReportLine(std::uint16_t distance, std::uint16_t bearing, std::string_view name,
                          std::string_view unitLabel) {
  std::string line = FormatInt(distance, 2);
  line += ' ';
  line += unitLabel;
  line += " @ ";
  line += FormatInt(bearing, 3);
  line += " Deg from ";
  line += name;
  line += " VOR";
  return line;
}

std::string AirportReportLine(Real distance, std::string_view unitLabel, std::string_view text1,
                              std::string_view text2) {
  std::string line = FormatInt(Round(distance), 2);
  line += ' ';
  line += unitLabel;
  line += "   ";
  line += text1;
  line += " -- ";
  line += text2;
  return line;
}

}  // namespace kalderun

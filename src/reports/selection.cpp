/*
 * Picks the stations and airports near a target and words their report lines, handing results back
 * as values and leaving the input tables unchanged. Stations are ranked by rounded distance, while
 * airports are tested against the radius with the unrounded one. Both airport searches end in the
 * same radius test, so the latitude index only shortens the list of entries to try. An index is
 * built once from the latitudes and can then serve many targets.
 */
#include "reports/selection.h"

#include <algorithm>
#include <cmath>

#include "geodesy/geodesy.h"

namespace kalderun {

namespace {

// Both tests reject only when the value is greater, so an airport exactly on the radius counts as
// inside. A NaN latitude also passes the first test and goes on to the full solution.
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

// Keeps a list sorted by rounded distance while scanning, never sorting the whole table. With a
// count of 3 and distances 12, 7, 12, 9, the 9 goes in after the 7 and pushes out the second 12,
// which leaves slots 2, 4, 1.
std::vector<StationChoice> NearestStations(std::span<const VorStation> stations, Real lat, Real lon,
                                           Real unitsPerDegree, std::size_t count) {
  std::vector<StationChoice> best;
  // One place more than the count, because a new choice is inserted before the farthest is
  // dropped.
  best.reserve(count + 1);
  // The test on the count also protects best.back() below: with a count of 0 the empty list would
  // already be full.
  for (std::size_t k = 0; k < stations.size() && count > 0; ++k) {
    const VorStation& station = stations[k];
    const DistanceBearing db =
        SolveDistanceBearing(lat, lon, station.Lat, station.Lon, unitsPerDegree);
    const StationChoice choice{k + 1, static_cast<std::uint16_t>(Round(db.Distance)),
                               static_cast<std::uint16_t>(Round(db.Bearing)), db.Distance,
                               db.Bearing};
    // A tie with the last kept station does not displace it, so the lower slot wins.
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

// Tries every entry that has both coordinates; hits come out in ascending entry order, not by
// distance.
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

// NaN latitudes are set aside because they have no place in an ordering and would break the sort
// and the binary searches. Afterwards sorted_[i] is the latitude of entry entries_[i], and size_
// still counts the NaN entries.
LatitudeIndex::LatitudeIndex(std::span<const Real> lat) : size_(lat.size()) {
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < lat.size(); ++k) {
    if (std::isnan(lat[k])) {
      unordered_.push_back(k);
    } else {
      order.push_back(k);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&lat](std::size_t a, std::size_t b) { return lat[a] < lat[b]; });
  sorted_.reserve(order.size());
  for (std::size_t k : order) sorted_.push_back(lat[k]);
  entries_ = std::move(order);
}

// Appends the entries from low to high, both ends included, in latitude order. For sorted
// latitudes 10, 20, 20, 30 and a band of 20 to 25, from is 1 and to is 3, which takes both 20s.
// The NaN entries follow whatever the band, since the radius filter does not reject them either.
void LatitudeIndex::Band(Real low, Real high, std::vector<std::size_t>& entries) const {
  const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), low);
  const auto last = std::upper_bound(first, sorted_.end(), high);
  const auto from = static_cast<std::size_t>(first - sorted_.begin());
  const auto to = static_cast<std::size_t>(last - sorted_.begin());
  entries.insert(entries.end(), entries_.begin() + static_cast<std::ptrdiff_t>(from),
                 entries_.begin() + static_cast<std::ptrdiff_t>(to));
  entries.insert(entries.end(), unordered_.begin(), unordered_.end());
}

// The index must come from these same latitudes; only its size is compared. A radius of 30 at 60
// units per degree gives a half-width of 0.5, so a target at latitude 50 tries 49.5 to 50.5 plus
// the margin.
std::vector<AirportHit> AirportsWithinRadius(std::span<const Real> lat, std::span<const Real> lon,
                                             const LatitudeIndex& index, Real targetLat,
                                             Real targetLon, Real unitsPerDegree, Real radius) {
  const std::size_t count = std::min(lat.size(), lon.size());
  const Real half = radius / unitsPerDegree;
  // Without a finite band or a matching index the full scan answers instead.
  if (index.size() != lat.size() || !std::isfinite(half) || !std::isfinite(targetLat) ||
      !(unitsPerDegree > 0)) {
    return AirportsWithinRadius(lat, lon, targetLat, targetLon, unitsPerDegree, radius);
  }
  // The band holds every latitude that passes the latitude filter, with room
  // to spare for rounding; the filter itself then decides, as without it.
  const Real margin = 1e-9 * (1 + std::fabs(targetLat) + std::fabs(half));
  std::vector<std::size_t> candidates;
  index.Band(targetLat - std::fabs(half) - margin, targetLat + std::fabs(half) + margin,
             candidates);
  // Back to entry order, so the hits come out in the same order as from the full scan.
  std::sort(candidates.begin(), candidates.end());
  std::vector<AirportHit> hits;
  for (std::size_t k : candidates) {
    // The index covers all latitudes, but the longitudes may be fewer.
    if (k >= count) continue;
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

// Rounding happens only here, for display: an airport at 25.4 is shown as 25 yet lies outside a
// radius of 25.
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

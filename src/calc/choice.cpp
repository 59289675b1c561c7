#include "calc/choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "calc/geodesy.h"

namespace kalderun {

namespace {

// The airport rule for one airport; `measure()` gives its distance and
// bearing.
template <class Measure>
std::optional<DistanceBearing> WithinRadius(const AirportSearch& search, Real airportLat,
                                            const Measure& measure) {
  // No point is nearer than its latitude difference along the meridian, so
  // this spares the solution without losing an airport.
  if (search.leastUnitsPerDegree > 0 &&
      std::abs(airportLat - search.targetLat) * search.leastUnitsPerDegree > search.radius) {
    return std::nullopt;
  }
  const DistanceBearing db = measure();
  if (db.distance > search.radius) return std::nullopt;
  return db;
}

// Of equal rounded distances the earlier slot first.
bool Nearer(const StationChoice& a, const StationChoice& b) {
  return a.distance != b.distance ? a.distance < b.distance : a.slot < b.slot;
}

// The room kept for the chosen at first: a few, however many are asked for.
constexpr std::size_t kChoiceReserve = 8;

}  // namespace

NearestStationChoice::NearestStationChoice(std::size_t count) : count_(count) {
  best_.reserve(std::min(count, kChoiceReserve) + 1);
}

bool NearestStationChoice::Offer(std::size_t slot, const DistanceBearing& db) {
  const StationChoice choice{slot, static_cast<std::uint16_t>(Round(db.distance)),
                             static_cast<std::uint16_t>(Round(db.bearing)), db.distance,
                             db.bearing};
  if (count_ == 0 || (Full() && !Nearer(choice, best_.back()))) return false;
  best_.insert(std::upper_bound(best_.begin(), best_.end(), choice, Nearer), choice);
  if (best_.size() > count_) best_.pop_back();
  return true;
}

namespace {

// Where the solution's distance is never below the straight-line bound by
// more than a trifle: latitudes 0 to 90 north, longitudes 0 to 181 west
// (east positive: -181 to 0).
bool Bounded(Real lat, Real lon) {
  return lat >= 0 && lat < 90 && lon <= 0 && lon >= -181;
}

// The general case of the solution loses accuracy as the two latitudes come
// together (by about 1e-11 degree over their difference): stations closer
// in latitude than this are always solved.
constexpr Real kReliableLatitudeGap = 1e-3;

// Rounded distances of 16 bits: a unit this large could wrap one round.
constexpr Real kLargestBoundedUnit = Real{std::numeric_limits<std::uint16_t>::max()} / 182;

}  // namespace

std::vector<StationChoice> NearestStations(std::span<const VorStation> stations, Real lat, Real lon,
                                           Real unitsPerDegree, std::size_t count) {
  NearestStationChoice nearest(count);
  for (std::size_t k = 0; k < stations.size(); ++k) {
    nearest.Offer(k + 1,
                  SolveDistanceBearing(lat, lon, stations[k].lat, stations[k].lon, unitsPerDegree));
  }
  return nearest.Take();
}

StationIndex::StationIndex(std::span<const VorStation> stations) {
  for (const VorStation& station : stations) {
    lat_.push_back(station.lat);
    lon_.push_back(station.lon);
    const auto [x, y, z] = UnitVector(station.lat, station.lon);
    x_.push_back(x);
    y_.push_back(y);
    z_.push_back(z);
    bounded_.push_back(Bounded(station.lat, station.lon));
  }
}

std::vector<StationChoice> NearestStations(const StationIndex& index, Real lat, Real lon,
                                           Real unitsPerDegree, std::size_t count) {
  NearestStationChoice nearest(count);
  const bool useBound =
      Bounded(lat, lon) && unitsPerDegree > 0 && unitsPerDegree <= kLargestBoundedUnit && count > 0;
  const auto [x, y, z] = UnitVector(lat, lon);
  // A station whose squared straight-line distance exceeds this lies more
  // than a unit beyond the farthest kept, so its rounded distance would be
  // larger: it cannot be chosen.
  Real beyond = INFINITY;
  for (std::size_t k = 0; k < index.size(); ++k) {
    if (useBound && nearest.Full() && index.bounded_[k] &&
        std::fabs(index.lat_[k] - lat) >= kReliableLatitudeGap) {
      const Real dx = index.x_[k] - x;
      const Real dy = index.y_[k] - y;
      const Real dz = index.z_[k] - z;
      if (dx * dx + dy * dy + dz * dz > beyond) continue;
    }
    const DistanceBearing db =
        SolveDistanceBearing(lat, lon, index.lat_[k], index.lon_[k], unitsPerDegree);
    if (nearest.Offer(k + 1, db) && useBound && nearest.Full()) {
      const Real angle = DegToRad((nearest.Farthest() + Real{1}) / unitsPerDegree);
      const Real half = std::sin(angle / 2);
      beyond = angle >= kPi ? INFINITY : 4 * half * half;
    }
  }
  return nearest.Take();
}

std::optional<Real> AirportWithinRadius(Real targetLat, Real targetLon, Real airportLat,
                                        Real airportLon, Real unitsPerDegree, Real radius) {
  const std::optional<DistanceBearing> db =
      WithinRadius({targetLat, radius, unitsPerDegree, {}}, airportLat, [&] {
        return SolveDistanceBearing(targetLat, targetLon, airportLat, airportLon, unitsPerDegree);
      });
  if (!db) return std::nullopt;
  return db->distance;
}

namespace {

// The rule over candidates, into `hits`; `measure(k)` measures entry k.
template <class Measure>
void CollectWithinRadius(std::span<const std::size_t> candidates, const AirportSearch& search,
                         const Measure& measure, std::vector<AirportHit>& hits) {
  const AirportSearch unbounded{search.targetLat, search.radius, 0, {}};
  const bool bounded = search.leastUnitsPerDegree > 0;
  for (std::size_t k : candidates) {
    // Without its latitude the airport is measured: the bound only spares work.
    const bool known = bounded && k < search.lat.size();
    const std::optional<DistanceBearing> db = WithinRadius(
        known ? search : unbounded, known ? search.lat[k] : 0, [&] { return measure(k); });
    if (db) hits.push_back({k, db->distance, db->bearing});
  }
}

}  // namespace

std::vector<AirportHit> AirportsWithinRadius(std::span<const std::size_t> candidates,
                                             const AirportSearch& search,
                                             const MeasureAirport& measure) {
  std::vector<AirportHit> hits;
  hits.reserve(candidates.size());  // most candidates are within
  CollectWithinRadius(candidates, search, measure, hits);
  return hits;
}

void NearestFirst(std::vector<AirportHit>& hits, std::optional<std::size_t> most) {
  // A distance that is not a number has no place among the others: it goes
  // last, so that the order stays a strict one.
  const auto nearer = [](const AirportHit& a, const AirportHit& b) {
    const bool aNumber = !std::isnan(a.distance);
    const bool bNumber = !std::isnan(b.distance);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.distance != b.distance) return a.distance < b.distance;
    return a.entry < b.entry;
  };
  std::sort(hits.begin(), hits.end(), nearer);
  if (most && hits.size() > *most) hits.resize(*most);
}

namespace {

// The classic report's search: the sphere of `unitsPerDegree`, the
// airports' positions by entry (north and west positive).
std::vector<AirportHit> ClassicAirports(std::span<const std::size_t> candidates,
                                        std::span<const Real> lat, std::span<const Real> lon,
                                        Real targetLat, Real targetLon, Real unitsPerDegree,
                                        Real radius) {
  std::vector<AirportHit> hits;
  CollectWithinRadius(
      candidates, {targetLat, radius, unitsPerDegree, lat},
      [&](std::size_t k) {
        return SolveDistanceBearing(targetLat, targetLon, lat[k], lon[k], unitsPerDegree);
      },
      hits);
  return hits;
}

}  // namespace

std::vector<AirportHit> AirportsWithinRadius(std::span<const Real> lat, std::span<const Real> lon,
                                             Real targetLat, Real targetLon, Real unitsPerDegree,
                                             Real radius) {
  std::vector<std::size_t> every(std::min(lat.size(), lon.size()));
  for (std::size_t k = 0; k < every.size(); ++k) every[k] = k;
  return ClassicAirports(every, lat, lon, targetLat, targetLon, unitsPerDegree, radius);
}

LatitudeIndex::LatitudeIndex(std::span<const Real> lat) : size_(lat.size()) {
  Real south = INFINITY;
  Real north = -INFINITY;
  std::size_t finite = 0;
  for (Real value : lat) {
    if (!std::isfinite(value)) continue;
    south = std::min(south, value);
    north = std::max(north, value);
    ++finite;
  }
  // About four airports a bucket.
  const std::size_t buckets = std::max<std::size_t>(1, finite / 4);
  south_ = south;
  bucketsPerDegree_ = north > south ? static_cast<Real>(buckets) / (north - south) : 0;
  if (!std::isfinite(bucketsPerDegree_)) bucketsPerDegree_ = 0;
  start_.assign(buckets + 1, 0);
  for (std::size_t k = 0; k < lat.size(); ++k) {
    if (std::isfinite(lat[k])) {
      ++start_[BucketOf(lat[k]) + 1];
    } else {
      unbucketed_.push_back(k);
    }
  }
  for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
  entries_.resize(finite);
  lat_.resize(finite);
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < lat.size(); ++k) {
    if (!std::isfinite(lat[k])) continue;
    const std::size_t at = next[BucketOf(lat[k])]++;
    entries_[at] = k;
    lat_[at] = lat[k];
  }
}

LatitudeIndex::LatitudeIndex(std::span<const Real> lat, std::span<const Real> lon)
    : LatitudeIndex(lat) {
  if (lon.size() != lat.size()) return;
  for (std::size_t k = 0; k < lat.size(); ++k) {
    const auto [x, y, z] = UnitVector(lat[k], lon[k]);
    x_.push_back(x);
    y_.push_back(y);
    z_.push_back(z);
    bounded_.push_back(Bounded(lat[k], lon[k]));
  }
  entryLat_.assign(lat.begin(), lat.end());
}

bool LatitudeIndex::MayBeWithin(std::size_t k, Real lat, Real x, Real y, Real z,
                                Real squaredChord) const {
  if (k >= bounded_.size() || !bounded_[k] ||
      !(std::fabs(entryLat_[k] - lat) >= kReliableLatitudeGap)) {
    return true;
  }
  const Real dx = x_[k] - x;
  const Real dy = y_[k] - y;
  const Real dz = z_[k] - z;
  return dx * dx + dy * dy + dz * dz <= squaredChord;
}

// Never decreases as the latitude grows, so the buckets from that of `low`
// to that of `high` hold every latitude between them.
std::size_t LatitudeIndex::BucketOf(Real lat) const {
  const Real position = (lat - south_) * bucketsPerDegree_;
  if (!(position > 0)) return 0;
  const std::size_t last = start_.size() - 2;
  if (position >= static_cast<Real>(last)) return last;
  return static_cast<std::size_t>(position);
}

void LatitudeIndex::Band(Real low, Real high, std::vector<std::size_t>& entries) const {
  if (!entries_.empty() && low <= high) {
    const std::size_t from = start_[BucketOf(low)];
    const std::size_t to = start_[BucketOf(high) + 1];
    for (std::size_t i = from; i < to; ++i) {
      if (low <= lat_[i] && lat_[i] <= high) entries.push_back(entries_[i]);
    }
  }
  entries.insert(entries.end(), unbucketed_.begin(), unbucketed_.end());
}

std::vector<AirportHit> AirportsWithinRadius(std::span<const Real> lat, std::span<const Real> lon,
                                             const LatitudeIndex& index, Real targetLat,
                                             Real targetLon, Real unitsPerDegree, Real radius) {
  const std::size_t count = std::min(lat.size(), lon.size());
  const Real half = radius / unitsPerDegree;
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
  std::sort(candidates.begin(), candidates.end());
  std::erase_if(candidates, [&](std::size_t k) { return k >= count; });
  // The solution's distance is not below the great circle where both lie
  // in the bound's range: an airport whose straight line is longer than the
  // radius's arc (with a margin for rounding) is not within it.
  const Real arc = DegToRad(std::fabs(half) * (1 + 1e-9) + 1e-9);
  if (Bounded(targetLat, targetLon) && arc < kPi) {
    const std::array<Real, 3> target = UnitVector(targetLat, targetLon);
    const Real chordHalf = std::sin(arc / 2);
    const Real squaredChord = 4 * chordHalf * chordHalf + 1e-15;
    std::erase_if(candidates, [&](std::size_t k) {
      return !index.MayBeWithin(k, targetLat, target[0], target[1], target[2], squaredChord);
    });
  }
  return ClassicAirports(candidates, lat, lon, targetLat, targetLon, unitsPerDegree, radius);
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

// The choice of the nearest VOR stations and of the airports within a
// radius of a target, and the text of the report lines. Pure: the screens
// that show them are in classic/report_screens.h.
// Positions are degrees, latitudes north and longitudes east positive, in
// the range SolveDistanceBearing (calc/geodesy.h) solves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/base.h"
#include "calc/dat_tables.h"
#include "calc/geodesy.h"

namespace kalderun {

// One chosen station: its slot and its distance and bearing, rounded as
// the report shows them (low 16 bits, as the 16-bit table fields hold them)
// and as solved.
struct StationChoice {
  std::size_t slot = 0;  // 1-based: the station's line in VOR.DAT
  std::uint16_t distance = 0;
  std::uint16_t bearing = 0;
  Real exactDistance = 0;  // in the caller's unit
  Real exactBearing = 0;   // of the target as seen from the station
};

inline constexpr std::size_t kReportedStations = 3;

// The choice of the nearest stations, whatever order they are offered in:
// the `count` with the smallest rounded distance, of equal rounded
// distances the earlier slot, nearest first. Every front end chooses with
// it; they differ only in which stations they offer and how they measure.
class NearestStationChoice {
 public:
  explicit NearestStationChoice(std::size_t count);
  // As many are kept as were asked for: a station must now beat the farthest.
  bool Full() const { return best_.size() >= count_; }
  // The rounded distance of the farthest kept; only when Full() and count > 0.
  std::uint16_t Farthest() const { return best_.back().distance; }
  // Offers a station (each slot once), its distance and bearing as measured;
  // returns whether it is kept for now. The choice is by the rounded
  // figure's low 16 bits, as the classic tables held it (NaN rounds to 0);
  // a caller that can meet a NaN measures it as infinite first.
  bool Offer(std::size_t slot, const DistanceBearing& db);
  // The stations chosen, nearest first.
  std::vector<StationChoice> Take() { return std::move(best_); }

 private:
  std::size_t count_;
  std::vector<StationChoice> best_;
};

// The `count` stations nearest the target by rounded distance, nearest
// first; of equal rounded distances the earlier slot comes first. Fewer
// when fewer stations are given. One pass over the stations.
std::vector<StationChoice> NearestStations(std::span<const VorStation> stations, Real lat, Real lon,
                                           Real unitsPerDegree,
                                           std::size_t count = kReportedStations);

// The stations' positions as points on the unit sphere, built once for a
// table, so that the choice below solves only the stations that could be
// among the nearest: the straight line between two points bounds their
// distance from below.
class StationIndex {
 public:
  StationIndex() = default;
  explicit StationIndex(std::span<const VorStation> stations);
  // The number of stations it was built from.
  std::size_t size() const { return lat_.size(); }

 private:
  friend std::vector<StationChoice> NearestStations(const StationIndex& index, Real lat, Real lon,
                                                    Real unitsPerDegree, std::size_t count);
  std::vector<Real> lat_;
  std::vector<Real> lon_;
  std::vector<Real> x_, y_, z_;
  std::vector<bool> bounded_;  // the bound holds for the position (0-90 N, 0-181 W)
};

// The same choice as above, the same figures, over an index built from the
// stations (slots are those of the table it was built from).
std::vector<StationChoice> NearestStations(const StationIndex& index, Real lat, Real lon,
                                           Real unitsPerDegree,
                                           std::size_t count = kReportedStations);

// The distance of an airport from the target when within the radius
// (latitude filter first: one farther in latitude alone is not solved),
// else nullopt. Exactly the radius is within. The test is "not farther
// than", so a NaN distance is listed: the classic rule, kept; a caller that
// can meet one (locate, over the whole globe) measures it as infinite.
std::optional<Real> AirportWithinRadius(Real targetLat, Real targetLon, Real airportLat,
                                        Real airportLon, Real unitsPerDegree, Real radius);

// One airport within the radius: its entry (0-based; line entry + 1 of
// AIRPORT.DAT) and its distance and bearing as measured (the classic
// report: the bearing of the target as seen from the airport).
struct AirportHit {
  std::size_t entry = 0;
  Real distance = 0;  // in the caller's unit
  Real bearing = 0;
};

// The airport rule, on any earth: an airport is listed when its distance
// from the target is not more than the radius. No airport is nearer than
// its latitude difference times `leastUnitsPerDegree` (on the classic
// sphere its units per degree; 0 where no such bound is known), so one
// farther than that in latitude is not measured.
struct AirportSearch {
  Real targetLat = 0;
  Real radius = 0;
  Real leastUnitsPerDegree = 0;
  std::span<const Real> lat;  // by entry; only read when the bound is used
};

// Measures airport `entry` from the target, on the caller's earth.
using MeasureAirport = std::function<DistanceBearing(std::size_t entry)>;

// The airports among `candidates` (entries, each once) that the rule lists,
// in the order of the candidates. A distance exactly the radius is listed,
// and so is a NaN one (see AirportWithinRadius).
std::vector<AirportHit> AirportsWithinRadius(std::span<const std::size_t> candidates,
                                             const AirportSearch& search,
                                             const MeasureAirport& measure);

// Orders hits nearest first (of equal distances the earlier entry; a
// distance that is not a number last) and keeps at most `most` of them
// (nullopt: all).
void NearestFirst(std::vector<AirportHit>& hits, std::optional<std::size_t> most);

// Every airport within the radius of the target, in file order, by the
// same rule as AirportWithinRadius. `lat` and `lon` are the same length.
std::vector<AirportHit> AirportsWithinRadius(std::span<const Real> lat, std::span<const Real> lon,
                                             Real targetLat, Real targetLon, Real unitsPerDegree,
                                             Real radius);

// The airports grouped by latitude in narrow bands, built once for a table
// (in linear time), so that a search looks only at the airports of the
// latitude band it needs; with their longitudes, each airport's unit vector
// too, so that a search solves only the airports of the band whose
// straight-line distance leaves them a chance.
class LatitudeIndex {
 public:
  LatitudeIndex() = default;
  explicit LatitudeIndex(std::span<const Real> lat);
  // `lat` and `lon` the same length.
  LatitudeIndex(std::span<const Real> lat, std::span<const Real> lon);
  // The number of entries it was built from.
  std::size_t size() const { return size_; }
  // Appends the entries whose latitude lies in [low, high], and those whose
  // latitude is not a finite number, in no particular order.
  void Band(Real low, Real high, std::vector<std::size_t>& entries) const;
  // Whether entry k may lie within `arcDegrees` of the target's unit vector
  // (x, y, z) at latitude `lat`: false only when the index has the entry's
  // vector, the entry and the target both lie where the solution's
  // distance is never below the great circle (0 to 90 north, 0 to 181
  // west), their latitudes are far enough apart for the solution to be
  // exact, and the straight line between them is longer than the arc's.
  bool MayBeWithin(std::size_t k, Real lat, Real x, Real y, Real z, Real squaredChord) const;

 private:
  std::size_t BucketOf(Real lat) const;

  // By entry, when built with the longitudes: the unit vector, and whether
  // the entry lies where the straight-line bound holds.
  std::vector<Real> x_, y_, z_;
  std::vector<bool> bounded_;
  std::vector<Real> entryLat_;

  Real south_ = 0;  // the smallest finite latitude
  Real bucketsPerDegree_ = 0;
  std::vector<std::size_t> start_;       // bucket b holds entries start_[b] to start_[b + 1] - 1
  std::vector<std::size_t> entries_;     // by bucket, in file order within one
  std::vector<Real> lat_;                // the latitude of each
  std::vector<std::size_t> unbucketed_;  // not a number, or infinite
  std::size_t size_ = 0;
};

// The same airports as above, the same order and figures, looking only at
// the latitude band the radius allows; `index` must be built from `lat`
// (if its size differs, every airport is looked at).
std::vector<AirportHit> AirportsWithinRadius(std::span<const Real> lat, std::span<const Real> lon,
                                             const LatitudeIndex& index, Real targetLat,
                                             Real targetLon, Real unitsPerDegree, Real radius);

// One report line: "75 NM @ 142 Deg from NAME VOR", the figures as given
// (already rounded), the name as its CP437 bytes.
std::string VorReportLine(std::uint16_t distance, std::uint16_t bearing, std::string_view name,
                          std::string_view unitLabel);
// One airport line: distance (rounded to a whole unit), unit, three
// blanks, text 1, " -- ", text 2.
std::string AirportReportLine(Real distance, std::string_view unitLabel, std::string_view text1,
                              std::string_view text2);

}  // namespace kalderun

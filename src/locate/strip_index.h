// Positions on the globe in strips of latitude, each strip sorted by
// longitude: built in about linear time (a count, then a sort within each
// strip), so that a search for the positions within an arc looks only at
// the strips the arc reaches and, in each, at the longitudes its cap can
// reach. For the airports, whose searches all have the same small radius.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace kalderun::locate {

class StripIndex {
 public:
  // lat/lon pairs in decimal degrees; point i is (lats[i], lons[i]).
  // Strips `stripDegrees` high.
  StripIndex(std::span<const double> lats, std::span<const double> lons,
             double stripDegrees = 0.25);

  std::size_t size() const { return size_; }
  // Every point within `arcDegrees` of arc on the unit sphere of (lat, lon)
  // (lat in [-90, 90]), and some beyond it, in no particular order, into
  // `out`. A point whose position is not a finite latitude and longitude
  // is always among them.
  void Within(double lat, double lon, double arcDegrees, std::vector<std::size_t>& out) const;

 private:
  // The searched position's unit vector, and the squared straight line of
  // the arc searched (with a margin).
  struct Query {
    double x = 0, y = 0, z = 0;
    double squaredChord = 0;
  };
  // Appends the points of strip s whose longitude lies in [low, high] and
  // whose straight line from the searched position is within the arc's.
  void Range(std::size_t strip, double low, double high, const Query& q,
             std::vector<std::size_t>& out) const;

  double stripDegrees_;
  std::vector<std::size_t> start_;  // strip s holds entries start_[s] to start_[s + 1] - 1
  std::vector<double> lon_;         // by entry: longitudes in [-180, 180], ascending in a strip
  std::vector<std::size_t> point_;  // by entry: the point's index
  std::vector<std::array<double, 3>> unit_;  // by entry: the point's unit vector
  std::vector<std::size_t> always_;
  std::size_t size_ = 0;
};

}  // namespace kalderun::locate

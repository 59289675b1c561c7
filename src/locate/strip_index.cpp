#include "locate/strip_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "calc/geodesy.h"

namespace kalderun::locate {

namespace {

// A longitude in [-180, 180] (one within it as it is, which remainder
// would give too, at less cost).
double Wrapped(double lon) {
  return lon >= -180 && lon <= 180 ? lon : std::remainder(lon, 360.0);
}

}  // namespace

StripIndex::StripIndex(std::span<const double> lats, std::span<const double> lons,
                       double stripDegrees)
    : stripDegrees_(stripDegrees), size_(std::min(lats.size(), lons.size())) {
  const auto strips = static_cast<std::size_t>(std::ceil(180 / stripDegrees_)) + 1;
  const auto stripOf = [&](double lat) {
    return std::min(strips - 1, static_cast<std::size_t>((lat + 90) / stripDegrees_));
  };
  const auto placed = [](double lat, double lon) {
    return std::isfinite(lon) && lat >= -90 && lat <= 90;
  };
  start_.assign(strips + 1, 0);
  for (std::size_t i = 0; i < size_; ++i) {
    if (placed(lats[i], lons[i])) {
      ++start_[stripOf(lats[i]) + 1];
    } else {
      always_.push_back(i);
    }
  }
  std::partial_sum(start_.begin(), start_.end(), start_.begin());
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  std::vector<std::pair<double, std::size_t>> entries(start_.back());
  for (std::size_t i = 0; i < size_; ++i) {
    if (placed(lats[i], lons[i])) entries[next[stripOf(lats[i])]++] = {Wrapped(lons[i]), i};
  }
  // Each strip by longitude, the earlier point first on equal ones.
  for (std::size_t s = 0; s < strips; ++s) {
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(start_[s]),
              entries.begin() + static_cast<std::ptrdiff_t>(start_[s + 1]));
  }
  lon_.reserve(entries.size());
  point_.reserve(entries.size());
  unit_.reserve(entries.size());
  for (const auto& [wrapped, i] : entries) {
    lon_.push_back(wrapped);
    point_.push_back(i);
    unit_.push_back(UnitVector(lats[i], lons[i]));
  }
}

void StripIndex::Range(std::size_t strip, double low, double high, const Query& q,
                       std::vector<std::size_t>& out) const {
  const auto first = lon_.begin() + static_cast<std::ptrdiff_t>(start_[strip]);
  const auto last = lon_.begin() + static_cast<std::ptrdiff_t>(start_[strip + 1]);
  for (auto at = std::lower_bound(first, last, low); at != last && *at <= high; ++at) {
    const auto e = static_cast<std::size_t>(at - lon_.begin());
    const double dx = unit_[e][0] - q.x;
    const double dy = unit_[e][1] - q.y;
    const double dz = unit_[e][2] - q.z;
    if (dx * dx + dy * dy + dz * dz <= q.squaredChord) out.push_back(point_[e]);
  }
}

void StripIndex::Within(double lat, double lon, double arcDegrees,
                        std::vector<std::size_t>& out) const {
  out.clear();
  out.insert(out.end(), always_.begin(), always_.end());
  if (!(arcDegrees >= 0) || !std::isfinite(lat) || !std::isfinite(lon)) return;
  // A margin for rounding: the strips and longitudes looked at only grow.
  const double arc = arcDegrees * (1 + 1e-9) + 1e-9;
  const std::size_t strips = start_.size() - 1;
  const double south = std::max(-90.0, lat - arc);
  const double north = std::min(90.0, lat + arc);
  if (south > north) return;
  const auto stripOf = [&](double at) {
    return std::min(strips - 1, static_cast<std::size_t>((at + 90) / stripDegrees_));
  };
  // The cap reaches no farther in longitude than asin(sin arc / cos lat),
  // unless it holds a pole.
  double halfWidth = 180;
  if (arc < 90 && std::fabs(lat) + arc < 90) {
    const double ratio = std::sin(DegToRad(arc)) / std::cos(DegToRad(lat));
    if (ratio < 1) halfWidth = RadToDeg(std::asin(ratio)) * (1 + 1e-9) + 1e-9;
  }
  const double centre = Wrapped(lon);
  // The straight line between unit vectors grows with the arc: the points
  // the strips give are kept when their line is no longer than the arc's.
  Query q;
  const std::array<double, 3> unit = UnitVector(lat, lon);
  q.x = unit[0];
  q.y = unit[1];
  q.z = unit[2];
  const double half = std::sin(DegToRad(std::min(arc, 180.0)) / 2);
  q.squaredChord = arc >= 180 ? 5 : 4 * half * half * (1 + 1e-9) + 1e-15;
  for (std::size_t s = stripOf(south); s <= stripOf(north); ++s) {
    if (halfWidth >= 180) {
      Range(s, -180, 180, q, out);
    } else if (centre - halfWidth < -180) {
      Range(s, -180, centre + halfWidth, q, out);
      Range(s, centre - halfWidth + 360, 180, q, out);
    } else if (centre + halfWidth > 180) {
      Range(s, centre - halfWidth, 180, q, out);
      Range(s, -180, centre + halfWidth - 360, q, out);
    } else {
      Range(s, centre - halfWidth, centre + halfWidth, q, out);
    }
  }
}

}  // namespace kalderun::locate

/*
 * Finds a region by vote: one pass over the airports keeps the five nearest, sorted by distance,
 * then the region with the most entries among them wins.
 */
#include "station_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kalderun::tool {

std::string NearbyRegion(const std::vector<PlacedAirport>& airports, const GeoPoint& p) {
  constexpr std::size_t kVoters = 5;
  std::vector<std::pair<double, const PlacedAirport*>> nearest;
  // Scales longitude differences to match latitude: at 60 degrees north, 2 degrees of longitude
  // count as 1.
  const double cosLat = std::cos(p.lat * M_PI / 180);
  for (const PlacedAirport& airport : airports) {
    const double dlat = airport.position.lat - p.lat;
    double dlon = std::fabs(airport.position.lon - p.lon);
    if (dlon > 180) dlon = 360 - dlon;
    dlon *= cosLat;
    const double d2 = dlat * dlat + dlon * dlon;
    // On equal distance the airport earlier in the input stays ahead, here and in upper_bound.
    if (nearest.size() == kVoters && d2 >= nearest.back().first) continue;
    auto at = std::upper_bound(nearest.begin(), nearest.end(), d2,
                               [](double d, const auto& entry) { return d < entry.first; });
    nearest.insert(at, {d2, &airport});
    if (nearest.size() > kVoters) nearest.pop_back();
  }
  std::string best;
  std::size_t bestVotes = 0;
  for (const auto& candidate : nearest) {
    const auto* airport = candidate.second;
    const auto votes = static_cast<std::size_t>(
        std::count_if(nearest.begin(), nearest.end(),
                      [&](const auto& entry) { return entry.second->region == airport->region; }));
    // Strictly more votes are needed, so regions A, B, B, A, C from nearest to farthest give A.
    if (votes > bestVotes) best = airport->region, bestVotes = votes;
  }
  return best;
}

}  // namespace kalderun::tool

#include "calc/sub_areas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <numeric>
#include <optional>
#include <queue>
#include <unordered_map>
#include <utility>

namespace kalderun {

namespace {

constexpr double kEdgeOverlap = 1e-9;  // degrees an edge must share to count
// How much more an even split counts than a compact one: a sub-area 10 %
// off the mean costs about as much as the whole split's compactness.
constexpr double kBalanceWeight = 100;
// The steps the moving of border cells may take (visits of a cell), so that
// a very large area ends in bounded time.
constexpr std::size_t kMostMoveWork = 60'000'000;
constexpr int kMostReseeds = 8;
// The starts of the search, each from another far cell: kManyStartCells / m
// of them for m cells, at least one and at most kStarts (8 up to 2 000
// cells, one past 8 000).
constexpr std::size_t kStarts = 8;
constexpr std::size_t kManyStartCells = 16000;
// A part whose splits number at most this many (the ways to share m cells
// among k sub-areas, Stirling's number of the second kind: 11 cells among
// 3, 28 501; 14 among 3, 788 970) is split by trying every one: its cells
// are too few, and weigh too much each, for the moves to be sure of the best.
constexpr double kMostSplitsTried = 1000000;

// An edge's coordinate to 1e-7 degree; longitudes the same across the
// antimeridian.
std::int64_t LatitudeKey(double lat) {
  return std::llround(lat * 1e7);
}
std::int64_t LongitudeKey(double lon) {
  const std::int64_t key = std::llround(std::remainder(lon, 360.0) * 1e7);
  return key == 1'800'000'000 ? -key : key;
}

// `lon` moved by whole turns to lie within half a turn of `near`.
double LongitudeNear(double lon, double near) {
  return near + std::remainder(lon - near, 360.0);
}

// Whether a departure from the mean is within the tolerance, to 1e-9 (a
// share of exactly 10 % is).
bool Within(double departure) {
  return std::fabs(departure) <= kSubAreaTolerance + 1e-9;
}

std::string Percent(double share) {
  return std::to_string(std::lround(share * 100)) + " %";
}

std::string CellName(const CoveredCell& cell) {
  return cell.label + (cell.quarter != 0 ? std::string(1, cell.quarter) : std::string());
}

// One part of the area (cells joined through shared edges) split among
// `aircraft`, in its own indexes 0..m-1.
class PartSplitter {
 public:
  PartSplitter(const std::vector<CoveredCell>& cells, const std::vector<std::size_t>& members,
               const std::vector<std::vector<std::size_t>>& neighbours, int aircraft, double mean)
      : k_(static_cast<std::size_t>(aircraft)), mean_(mean) {
    const std::size_t m = members.size();
    std::unordered_map<std::size_t, std::size_t> local;
    for (std::size_t i = 0; i < m; ++i) local[members[i]] = i;
    double total = 0, lat = 0, lonOffset = 0;
    lon0_ = cells[members[0]].centre.lon;
    for (const std::size_t g : members) {
      const CoveredCell& c = cells[g];
      const double weight = c.area * c.coverage;
      total += weight;
      lat += weight * c.centre.lat;
      lonOffset += weight * (LongitudeNear(c.centre.lon, lon0_) - lon0_);
    }
    lat0_ = total > 0 ? lat / total : cells[members[0]].centre.lat;
    lon0_ += total > 0 ? lonOffset / total : 0;
    cosLat0_ = std::cos(lat0_ * std::numbers::pi / 180);
    x_.resize(m);
    y_.resize(m);
    w_.resize(m);
    near_.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
      const CoveredCell& c = cells[members[i]];
      x_[i] = (LongitudeNear(c.centre.lon, lon0_) - lon0_) * cosLat0_;
      y_[i] = c.centre.lat - lat0_;
      w_[i] = c.area * c.coverage;
      for (const std::size_t g : neighbours[members[i]]) near_[i].push_back(local.at(g));
    }
  }

  // Each cell's sub-area, 0..aircraft-1.
  std::vector<std::size_t> Split() {
    const std::size_t m = x_.size();
    triedAll_ = k_ == 1 || k_ == m;  // one way only
    if (k_ == 1) return std::vector<std::size_t>(m, 0);
    if (k_ == m) {
      std::vector<std::size_t> each(m);
      std::iota(each.begin(), each.end(), 0);
      return each;
    }
    // The scale of the compactness cost: the whole part's inertia shared
    // among the sub-areas, about what their inertias add up to.
    Stats whole;
    for (std::size_t i = 0; i < m; ++i) Add(whole, i, 1);
    scale_ = whole.Inertia() / static_cast<double>(k_);
    if (!(scale_ > 0)) scale_ = 1;
    if (Splits(m, k_) <= kMostSplitsTried) return EverySplit();
    // Several starts, each from another of the farthest cells, the best
    // kept: a split that single moves cannot mend from one start is often
    // found from another. Fewer on large parts, whose time they multiply.
    const std::vector<std::size_t> firsts = FarthestCells(kStarts);
    const std::size_t starts =
        std::clamp<std::size_t>(kManyStartCells / m, 1, std::min(kStarts, firsts.size()));
    std::vector<std::size_t> best;
    double bestCost = HUGE_VAL;
    for (std::size_t start = 0; start < starts; ++start) {
      work_ = 0;
      std::vector<std::size_t> region = Search(FarthestSeeds(firsts[start]), starts);
      const double cost = Cost(region);
      if (cost < bestCost - 1e-12) {
        bestCost = cost;
        best = std::move(region);
      }
    }
    return best;
  }

 private:
  // How many ways there are to share m cells among k non-empty sub-areas.
  static double Splits(std::size_t m, std::size_t k) {
    std::vector<double> row(k + 1, 0);  // S(n, j) for the n reached
    row[0] = 1;
    for (std::size_t n = 1; n <= m; ++n) {
      for (std::size_t j = std::min(n, k); j >= 1; --j) {
        row[j] = static_cast<double>(j) * row[j] + row[j - 1];
      }
      row[0] = 0;
    }
    return row[k];
  }

  // The best split of all: each cell given to a sub-area already opened
  // or to the next, so that each way is met once; of those whose sub-areas
  // are all joined, the even ones (each within the tolerance) before the
  // others, then the lowest cost, the first of equals.
  std::vector<std::size_t> EverySplit() {
    triedAll_ = true;
    const std::size_t m = x_.size();
    std::vector<std::size_t> region(m, 0), best;
    double bestCost = HUGE_VAL;
    bool bestEven = false;
    stats_.assign(k_, Stats{});
    const std::function<void(std::size_t, std::size_t)> place = [&](std::size_t i,
                                                                    std::size_t opened) {
      if (m - i < k_ - opened) return;  // too few cells left to open the rest
      if (i == m) {
        double cost = 0;
        for (const Stats& st : stats_) cost += Term(st);
        const bool even = Even();
        if (((even && !bestEven) || (even == bestEven && cost < bestCost - 1e-12)) &&
            AllJoined(region)) {
          bestCost = cost;
          bestEven = even;
          best = region;
        }
        return;
      }
      for (std::size_t r = 0; r < std::min(opened + 1, k_); ++r) {
        region[i] = r;
        Add(stats_[r], i, 1);
        place(i + 1, std::max(opened, r + 1));
        Add(stats_[r], i, -1);
      }
    };
    place(0, 0);
    return best;
  }

  // Whether every sub-area is joined through shared edges.
  bool AllJoined(const std::vector<std::size_t>& region) const {
    std::vector<bool> seen(region.size(), false);
    std::vector<bool> started(k_, false);
    for (std::size_t start = 0; start < region.size(); ++start) {
      if (seen[start]) continue;
      if (started[region[start]]) return false;  // a second piece of it
      started[region[start]] = true;
      std::vector<std::size_t> stack{start};
      seen[start] = true;
      while (!stack.empty()) {
        const std::size_t c = stack.back();
        stack.pop_back();
        for (const std::size_t n : near_[c]) {
          if (!seen[n] && region[n] == region[c]) {
            seen[n] = true;
            stack.push_back(n);
          }
        }
      }
    }
    return true;
  }

  // One start: growth from `seeds`, re-seeded at the centres while that
  // helps, then the border cells moved and passed on; `starts` share the
  // work allowed.
  std::vector<std::size_t> Search(std::vector<std::size_t> seeds, std::size_t starts) {
    std::vector<std::size_t> best = Grow(seeds);
    double bestCost = Cost(best);
    std::vector<std::size_t> region = best;
    for (int round = 0; round < kMostReseeds; ++round) {
      const std::vector<std::size_t> next = CentralSeeds(region);
      if (next == seeds) break;
      seeds = next;
      region = Grow(seeds);
      const double cost = Cost(region);
      if (cost < bestCost) {
        bestCost = cost;
        best = region;
      }
    }
    const std::size_t most = kMostMoveWork / starts;
    MoveBorderCells(best, most);
    // Single moves can stop short of an even split when the border cells
    // weigh more than the differences: pass cells on through neighbours.
    while (!Even() && work_ < most && PassCells(best, most)) MoveBorderCells(best, most);
    return best;
  }

  struct Stats {
    double w = 0, sx = 0, sy = 0, s2 = 0;
    std::size_t count = 0;
    double Inertia() const { return w > 0 ? s2 - (sx * sx + sy * sy) / w : 0; }
  };

  double Distance2(std::size_t i, double x, double y) const {
    return (x_[i] - x) * (x_[i] - x) + (y_[i] - y) * (y_[i] - y);
  }

  void Measure(const std::vector<std::size_t>& region) {
    stats_.assign(k_, Stats{});
    for (std::size_t i = 0; i < region.size(); ++i) Add(stats_[region[i]], i, 1);
  }
  void Add(Stats& s, std::size_t i, double sign) const {
    s.w += sign * w_[i];
    s.sx += sign * w_[i] * x_[i];
    s.sy += sign * w_[i] * y_[i];
    s.s2 += sign * w_[i] * (x_[i] * x_[i] + y_[i] * y_[i]);
    s.count = sign > 0 ? s.count + 1 : s.count - 1;
  }
  double Term(const Stats& s) const {
    const double departure = (s.w - mean_) / mean_;
    return s.Inertia() / scale_ + kBalanceWeight * departure * departure;
  }
  double Cost(const std::vector<std::size_t>& region) {
    Measure(region);
    double cost = 0;
    for (const Stats& s : stats_) cost += Term(s);
    return cost;
  }

  // `count` cells (at most the part's) as far apart as the part allows: the
  // first the cell farthest from the part's centre, each next the cell
  // farthest from those chosen; ties to the lowest index.
  std::vector<std::size_t> FarthestCells(std::size_t count) const {
    const std::size_t m = x_.size();
    double total = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < m; ++i) {
      total += w_[i];
      cx += w_[i] * x_[i];
      cy += w_[i] * y_[i];
    }
    if (total > 0) {
      cx /= total;
      cy /= total;
    }
    std::vector<double> nearest(m);
    for (std::size_t i = 0; i < m; ++i) nearest[i] = Distance2(i, cx, cy);
    return FarthestFrom(std::nullopt, count, nearest);
  }
  // The seeds: `first`, then each next the cell farthest from those chosen.
  std::vector<std::size_t> FarthestSeeds(std::size_t first) const {
    std::vector<double> nearest(x_.size(), HUGE_VAL);
    return FarthestFrom(first, k_, nearest);
  }
  std::vector<std::size_t> FarthestFrom(std::optional<std::size_t> first, std::size_t count,
                                        std::vector<double>& nearest) const {
    const std::size_t m = x_.size();
    std::vector<std::size_t> chosen;
    std::vector<bool> taken(m, false);
    while (chosen.size() < std::min(count, m)) {
      std::size_t pick = m;
      if (chosen.empty() && first) {
        pick = *first;
      } else {
        for (std::size_t i = 0; i < m; ++i) {
          if (!taken[i] && (pick == m || nearest[i] > nearest[pick])) pick = i;
        }
      }
      if (chosen.empty()) std::fill(nearest.begin(), nearest.end(), HUGE_VAL);
      chosen.push_back(pick);
      taken[pick] = true;
      for (std::size_t i = 0; i < m; ++i) {
        nearest[i] = std::min(nearest[i], Distance2(i, x_[pick], y_[pick]));
      }
    }
    return chosen;
  }

  // For each sub-area the cell of it nearest its centroid.
  std::vector<std::size_t> CentralSeeds(const std::vector<std::size_t>& region) {
    Measure(region);
    std::vector<std::size_t> seeds(k_, x_.size());
    std::vector<double> best(k_, HUGE_VAL);
    for (std::size_t i = 0; i < region.size(); ++i) {
      const Stats& s = stats_[region[i]];
      const double d = Distance2(i, s.sx / s.w, s.sy / s.w);
      if (d < best[region[i]]) {
        best[region[i]] = d;
        seeds[region[i]] = i;
      }
    }
    return seeds;
  }

  // Balanced growth: the lightest sub-area with a free neighbour takes the
  // free neighbour nearest its seed, until every cell is taken.
  std::vector<std::size_t> Grow(const std::vector<std::size_t>& seeds) const {
    const std::size_t m = x_.size();
    constexpr std::size_t kFree = static_cast<std::size_t>(-1);
    std::vector<std::size_t> region(m, kFree);
    std::vector<double> weight(k_, 0);
    using Entry = std::pair<double, std::size_t>;
    std::vector<std::priority_queue<Entry, std::vector<Entry>, std::greater<>>> frontier(k_);
    const auto take = [&](std::size_t r, std::size_t c) {
      region[c] = r;
      weight[r] += w_[c];
      for (const std::size_t n : near_[c]) {
        if (region[n] == kFree) frontier[r].push({Distance2(n, x_[seeds[r]], y_[seeds[r]]), n});
      }
    };
    for (std::size_t r = 0; r < k_; ++r) region[seeds[r]] = r;
    for (std::size_t r = 0; r < k_; ++r) {
      region[seeds[r]] = kFree;
      take(r, seeds[r]);
    }
    for (std::size_t left = m - k_; left > 0; --left) {
      std::size_t pick = k_;
      for (std::size_t r = 0; r < k_; ++r) {
        while (!frontier[r].empty() && region[frontier[r].top().second] != kFree) frontier[r].pop();
        if (!frontier[r].empty() && (pick == k_ || weight[r] < weight[pick])) pick = r;
      }
      if (pick == k_) break;  // not reached: the part is joined
      const std::size_t c = frontier[pick].top().second;
      frontier[pick].pop();
      take(pick, c);
    }
    return region;
  }

  // Whether sub-area `a` stays joined without cell `c`: at once when c's
  // neighbours in it meet around c, else by a search through it.
  bool StaysJoined(const std::vector<std::size_t>& region, std::size_t c, std::size_t a) {
    std::vector<std::size_t> inside;
    for (const std::size_t n : near_[c]) {
      if (region[n] == a) inside.push_back(n);
    }
    if (inside.size() <= 1) return true;
    // Joined pairs: neighbours of each other, or through a shared neighbour
    // of the sub-area other than c.
    std::vector<std::size_t> group(inside.size());
    std::iota(group.begin(), group.end(), 0);
    const std::function<std::size_t(std::size_t)> root = [&](std::size_t i) {
      return group[i] == i ? i : group[i] = root(group[i]);
    };
    for (std::size_t i = 0; i < inside.size(); ++i) {
      for (std::size_t j = i + 1; j < inside.size(); ++j) {
        bool joined = false;
        for (const std::size_t d : near_[inside[i]]) {
          if (d == inside[j]) joined = true;
          if (joined) break;
          if (d == c || region[d] != a) continue;
          joined = std::find(near_[inside[j]].begin(), near_[inside[j]].end(), d) !=
                   near_[inside[j]].end();
          if (joined) break;
        }
        if (joined) group[root(i)] = root(j);
      }
    }
    bool together = true;
    for (std::size_t i = 1; i < inside.size(); ++i) together = together && root(i) == root(0);
    if (together) return true;
    // A search from the first neighbour, avoiding c.
    std::vector<bool> seen(x_.size(), false);
    seen[c] = true;
    std::vector<std::size_t> stack{inside[0]};
    seen[inside[0]] = true;
    std::size_t found = 1;
    while (!stack.empty() && found < inside.size()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      ++work_;
      for (const std::size_t n : near_[i]) {
        if (seen[n] || region[n] != a) continue;
        seen[n] = true;
        if (std::find(inside.begin(), inside.end(), n) != inside.end()) ++found;
        stack.push_back(n);
      }
    }
    return found == inside.size();
  }

  // Whether every sub-area's search area is within the tolerance of the mean.
  bool Even() const {
    return std::all_of(stats_.begin(), stats_.end(),
                       [&](const Stats& s) { return Within((s.w - mean_) / mean_); });
  }

  // Cell c passed from a to b and, at once, a cell d of b passed on to a
  // neighbour e of it (a again: a swap) when that keeps the three joined
  // and lowers the cost, though c's move alone would not: each c in index
  // order, its best pair. Whether any was made.
  bool PassCells(std::vector<std::size_t>& region, std::size_t most) {
    bool passed = false;
    const std::size_t m = region.size();
    for (std::size_t c = 0; c < m && work_ < most; ++c) {
      const std::size_t a = region[c];
      if (stats_[a].count <= 1) continue;
      std::vector<std::size_t> toward;
      for (const std::size_t n : near_[c]) {
        if (region[n] != a && std::find(toward.begin(), toward.end(), region[n]) == toward.end()) {
          toward.push_back(region[n]);
        }
      }
      if (toward.empty() || !StaysJoined(region, c, a)) continue;
      for (const std::size_t b : toward) {
        const double before = Term(stats_[a]) + Term(stats_[b]);
        region[c] = b;
        Add(stats_[a], c, -1);
        Add(stats_[b], c, 1);
        const double single = Term(stats_[a]) + Term(stats_[b]) - before;
        std::size_t bestD = m, bestE = k_;
        double bestChange = -1e-9;
        for (std::size_t d = 0; d < m; ++d) {
          if (region[d] != b || d == c) continue;
          ++work_;
          Stats without = stats_[b];
          Add(without, d, -1);
          const double fromB = Term(without) - Term(stats_[b]);
          for (const std::size_t n : near_[d]) {
            const std::size_t e = region[n];
            if (e == b) continue;
            Stats with = stats_[e];
            Add(with, d, 1);
            const double change = single + fromB + Term(with) - Term(stats_[e]);
            if (change < bestChange) {
              bestChange = change;
              bestD = d;
              bestE = e;
            }
          }
        }
        if (bestD != m && StaysJoined(region, bestD, b)) {
          region[bestD] = bestE;
          Add(stats_[b], bestD, -1);
          Add(stats_[bestE], bestD, 1);
          passed = true;
          break;
        }
        region[c] = a;
        Add(stats_[b], c, -1);
        Add(stats_[a], c, 1);
      }
    }
    return passed;
  }

  // Moves cells on the borders to a neighbouring sub-area while that keeps
  // both joined and lowers the cost; each pass in index order.
  void MoveBorderCells(std::vector<std::size_t>& region, std::size_t most) {
    Measure(region);
    bool moved = true;
    while (moved && work_ < most) {
      moved = false;
      for (std::size_t c = 0; c < region.size(); ++c) {
        ++work_;
        const std::size_t a = region[c];
        if (stats_[a].count <= 1) continue;
        Stats without = stats_[a];
        Add(without, c, -1);
        const double before = Term(stats_[a]);
        const double gainFrom = Term(without) - before;
        std::size_t best = k_;
        double bestChange = -1e-9;
        for (const std::size_t n : near_[c]) {
          const std::size_t b = region[n];
          if (b == a) continue;
          Stats with = stats_[b];
          Add(with, c, 1);
          const double change = gainFrom + Term(with) - Term(stats_[b]);
          if (change < bestChange || (change == bestChange && b < best)) {
            bestChange = change;
            best = b;
          }
        }
        if (best == k_ || !StaysJoined(region, c, a)) continue;
        Add(stats_[a], c, -1);
        Add(stats_[best], c, 1);
        region[c] = best;
        moved = true;
      }
    }
  }

 public:
  // Whether the split is the best of every split (EverySplit).
  bool TriedAll() const { return triedAll_; }

  // The centroid of the cells `of`, in degrees.
  GeoPoint Centre(const std::vector<std::size_t>& region, std::size_t of) const {
    double total = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < region.size(); ++i) {
      if (region[i] != of) continue;
      total += w_[i];
      sx += w_[i] * x_[i];
      sy += w_[i] * y_[i];
    }
    if (!(total > 0)) return {lat0_, lon0_};
    const double lon = lon0_ + sx / total / cosLat0_;
    return {lat0_ + sy / total, std::remainder(lon, 360.0)};
  }

 private:
  std::size_t k_;
  double mean_;
  double lat0_ = 0, lon0_ = 0, cosLat0_ = 1;
  std::vector<double> x_, y_, w_;
  std::vector<std::vector<std::size_t>> near_;
  std::vector<Stats> stats_;
  double scale_ = 1;
  std::size_t work_ = 0;
  bool triedAll_ = false;
};

}  // namespace

std::vector<std::vector<std::size_t>> CellNeighbours(const std::vector<CoveredCell>& cells) {
  std::unordered_map<std::int64_t, std::vector<std::size_t>> byWest, bySouth;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    byWest[LongitudeKey(cells[i].west)].push_back(i);
    bySouth[LatitudeKey(cells[i].south)].push_back(i);
  }
  std::vector<std::vector<std::size_t>> near(cells.size());
  const auto join = [&](std::size_t i, std::size_t j) {
    near[i].push_back(j);
    near[j].push_back(i);
  };
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CoveredCell& a = cells[i];
    if (const auto east = byWest.find(LongitudeKey(a.east)); east != byWest.end()) {
      for (const std::size_t j : east->second) {
        const CoveredCell& b = cells[j];
        if (j != i && std::min(a.north, b.north) - std::max(a.south, b.south) > kEdgeOverlap) {
          join(i, j);
        }
      }
    }
    if (const auto north = bySouth.find(LatitudeKey(a.north)); north != bySouth.end()) {
      for (const std::size_t j : north->second) {
        const CoveredCell& b = cells[j];
        const double west = LongitudeNear(b.west, a.west);
        const double east = west + (b.east - b.west);
        if (j != i && std::min(a.east, east) - std::max(a.west, west) > kEdgeOverlap) join(i, j);
      }
    }
  }
  for (std::vector<std::size_t>& list : near) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return near;
}

std::vector<std::vector<std::size_t>> AreaParts(const std::vector<std::vector<std::size_t>>& near) {
  std::vector<std::vector<std::size_t>> parts;
  std::vector<bool> seen(near.size(), false);
  for (std::size_t start = 0; start < near.size(); ++start) {
    if (seen[start]) continue;
    std::vector<std::size_t> part{start};
    seen[start] = true;
    for (std::size_t at = 0; at < part.size(); ++at) {
      for (const std::size_t j : near[part[at]]) {
        if (!seen[j]) {
          seen[j] = true;
          part.push_back(j);
        }
      }
    }
    std::sort(part.begin(), part.end());
    parts.push_back(std::move(part));
  }
  return parts;
}

Result<SubAreaSplit> SplitIntoSubAreas(const std::vector<CoveredCell>& cells, int aircraft) {
  if (aircraft < 1 || aircraft > kMostAircraft) {
    return Failure{"the aircraft must number 1 to " + std::to_string(kMostAircraft) +
                   " (sub-areas A to Z)"};
  }
  const auto n = static_cast<std::size_t>(aircraft);
  if (cells.size() < n) {
    return Failure{std::to_string(cells.size()) + (cells.size() == 1 ? " cell" : " cells") +
                   " for " + std::to_string(aircraft) +
                   " aircraft: each sub-area needs a cell at least; give fewer aircraft" +
                   " or a larger area (or --quarters)"};
  }
  const std::vector<std::vector<std::size_t>> near = CellNeighbours(cells);

  const std::vector<std::vector<std::size_t>> parts = AreaParts(near);
  if (parts.size() > n) {
    return Failure{"the area falls into " + std::to_string(parts.size()) +
                   " parts that share no edge, more than the " + std::to_string(aircraft) +
                   " aircraft: no sub-area spans a gap, so give at least " +
                   std::to_string(parts.size()) + " aircraft or split the area"};
  }

  const auto weightOf = [&](std::size_t i) { return cells[i].area * cells[i].coverage; };
  std::vector<double> partWeight(parts.size(), 0);
  double total = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (const std::size_t i : parts[p]) partWeight[p] += weightOf(i);
    total += partWeight[p];
  }
  const double mean = total / static_cast<double>(n);

  // The aircraft of each part: one each, then each next to the part with
  // the most search area per aircraft that has a cell to spare.
  std::vector<std::size_t> share(parts.size(), 1);
  for (std::size_t given = parts.size(); given < n; ++given) {
    std::size_t pick = parts.size();
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (parts[p].size() <= share[p]) continue;
      if (pick == parts.size() || partWeight[p] / static_cast<double>(share[p]) >
                                      partWeight[pick] / static_cast<double>(share[pick])) {
        pick = p;
      }
    }
    ++share[pick];  // some part has a cell to spare: the cells outnumber the aircraft
  }

  SubAreaSplit split;
  split.parts = parts.size();
  bool triedAll = true;
  split.mean = mean;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    PartSplitter splitter(cells, parts[p], near, static_cast<int>(share[p]), mean);
    const std::vector<std::size_t> region = splitter.Split();
    triedAll = triedAll && splitter.TriedAll();
    for (std::size_t r = 0; r < share[p]; ++r) {
      SubArea sub;
      for (std::size_t i = 0; i < region.size(); ++i) {
        if (region[i] == r) {
          sub.cells.push_back(parts[p][i]);
          sub.area += weightOf(parts[p][i]);
        }
      }
      sub.departure = mean > 0 ? (sub.area - mean) / mean : 0;
      sub.centre = splitter.Centre(region, r);
      split.subAreas.push_back(std::move(sub));
    }
  }

  // From the datum outward, or from the north.
  const bool measured = std::all_of(cells.begin(), cells.end(),
                                    [](const CoveredCell& c) { return c.distance.has_value(); });
  std::vector<double> outward(split.subAreas.size(), 0);
  for (std::size_t s = 0; s < split.subAreas.size(); ++s) {
    const SubArea& sub = split.subAreas[s];
    if (!measured) continue;
    double sum = 0, weight = 0;
    for (const std::size_t i : sub.cells) {
      sum += weightOf(i) * *cells[i].distance;
      weight += weightOf(i);
    }
    outward[s] = weight > 0 ? sum / weight : *cells[sub.cells.front()].distance;
  }
  std::vector<std::size_t> order(split.subAreas.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SubArea& x = split.subAreas[a];
    const SubArea& y = split.subAreas[b];
    if (measured && outward[a] != outward[b]) return outward[a] < outward[b];
    if (!measured && x.centre.lat != y.centre.lat) return x.centre.lat > y.centre.lat;
    if (!measured && x.centre.lon != y.centre.lon) return x.centre.lon < y.centre.lon;
    return x.cells.front() < y.cells.front();
  });
  std::vector<SubArea> ordered;
  for (const std::size_t s : order) ordered.push_back(std::move(split.subAreas[s]));
  split.subAreas = std::move(ordered);
  std::vector<std::size_t> owner(cells.size(), 0);
  for (std::size_t s = 0; s < split.subAreas.size(); ++s) {
    split.subAreas[s].name = static_cast<char>('A' + s);
    for (const std::size_t i : split.subAreas[s].cells) owner[i] = s;
  }
  // Colours in name order, each the least used of those its named
  // neighbours leave, so that all are used before any twice.
  std::vector<int> uses(kSubAreaColours, 0);
  for (std::size_t s = 0; s < split.subAreas.size(); ++s) {
    std::vector<bool> taken(kSubAreaColours, false);
    for (const std::size_t i : split.subAreas[s].cells) {
      for (const std::size_t j : near[i]) {
        if (owner[j] < s) taken[static_cast<std::size_t>(split.subAreas[owner[j]].colour)] = true;
      }
    }
    int colour = -1;
    for (int c = 0; c < kSubAreaColours; ++c) {
      const auto at = static_cast<std::size_t>(c);
      if (!taken[at] && (colour < 0 || uses[at] < uses[static_cast<std::size_t>(colour)])) {
        colour = c;
      }
    }
    if (colour < 0) colour = static_cast<int>(s % kSubAreaColours);
    split.subAreas[s].colour = colour;
    ++uses[static_cast<std::size_t>(colour)];
  }

  split.lowest = split.highest = split.subAreas.front().departure;
  for (const SubArea& sub : split.subAreas) {
    split.lowest = std::min(split.lowest, sub.departure);
    split.highest = std::max(split.highest, sub.departure);
  }
  split.balanced = Within(split.highest) && Within(split.lowest);
  if (!split.balanced) {
    std::size_t heaviest = 0;
    for (std::size_t i = 1; i < cells.size(); ++i) {
      if (weightOf(i) > weightOf(heaviest)) heaviest = i;
    }
    bool partsForce = false;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const double each = partWeight[p] / static_cast<double>(share[p]);
      partsForce = partsForce || std::fabs(each - mean) > kSubAreaTolerance * mean;
    }
    if (weightOf(heaviest) > (1 + kSubAreaTolerance) * mean) {
      split.imbalance = "cell " + CellName(cells[heaviest]) + " alone holds " +
                        Percent(weightOf(heaviest) / mean) + " of the mean";
    } else if (cells.size() == n) {
      split.imbalance = "one cell each, and the cells' search areas differ";
    } else if (partsForce) {
      std::string counts;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        counts += (p == 0 ? "" : p + 1 == parts.size() ? " and " : ", ") + std::to_string(share[p]);
      }
      split.imbalance = "the area's " + std::to_string(parts.size()) +
                        " parts that share no edge take " + counts +
                        " aircraft, and their search areas per aircraft differ";
    } else {
      split.imbalance = "no split within " + Percent(kSubAreaTolerance) + " of the mean " +
                        (triedAll ? "exists (every split was tried)" : "was found");
    }
  }
  return split;
}

}  // namespace kalderun

/*
 * Turns latitude and longitude pairs into unit vectors, builds a k-d tree over them once, and
 * answers nearest-point and within-an-arc queries. A query converts its own position the same way,
 * so the tree compares plain squared straight-line distances. Results are indices into the
 * caller's original arrays.
 */
#include "locate/point_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nanoflann.hpp>
#include <utility>

#include "calc/geodesy.h"

namespace kalderun::locate {

namespace {

using Vector = std::array<double, 3>;

struct Points {
  std::vector<Vector> v;
  std::size_t kdtree_get_point_count() const { return v.size(); }
  double kdtree_get_pt(std::size_t i, std::size_t dim) const { return v[i][dim]; }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    // False makes nanoflann work out the bounding box from the points itself.
    return false;
  }
};

using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Points>,
                                                   Points, 3, std::size_t>;

}  // namespace

// Leaves of up to 16 points: a query visits a few more nodes but measures
// far fewer points than with 64 (a tenth fewer instructions a target).
struct PointIndex::Tree {
  // Must stay declared before `tree`, whose constructor reads the points and keeps a reference to
  // them.
  Points points;
  KdTree tree;
  explicit Tree(Points p)
      : points(std::move(p)), tree(3, points, nanoflann::KDTreeSingleIndexAdaptorParams(16)) {}
};

// Surplus values in the longer span are ignored.
PointIndex::PointIndex(std::span<const double> lats, std::span<const double> lons) {
  Points points;
  const std::size_t n = std::min(lats.size(), lons.size());
  points.v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) points.v.push_back(UnitVector(lats[i], lons[i]));
  tree_ = std::make_unique<Tree>(std::move(points));
}

// A chord is 2 sin(arc / 2): 60 degrees gives 4 * 0.5 * 0.5 = 1. Antipodes give 4, so the value
// returned from 180 degrees leaves room for rounding.
double PointIndex::SquaredChord(double arcDegrees) {
  if (arcDegrees >= 180) return 4.000001;  // every point
  const double half = std::sin(DegToRad(arcDegrees) / 2);
  return 4 * half * half;
}

// Defined here, where Tree is complete, as unique_ptr needs to delete it.
PointIndex::~PointIndex() = default;
PointIndex::PointIndex(PointIndex&&) noexcept = default;
PointIndex& PointIndex::operator=(PointIndex&&) noexcept = default;

// Dereferences `tree_`, so a moved-from index must not be queried.
std::size_t PointIndex::size() const {
  return tree_->points.v.size();
}

void PointIndex::Nearest(double lat, double lon, std::size_t k, std::vector<std::size_t>& out,
                         std::vector<double>* squaredChords) const {
  out.clear();
  k = std::min(k, size());
  if (k == 0) return;
  const Vector q = UnitVector(lat, lon);
  out.resize(k);
  // Kept from one query to the next on each thread: no allocation a query.
  thread_local std::vector<double> scratch;
  std::vector<double>& squared = squaredChords != nullptr ? *squaredChords : scratch;
  squared.resize(k);
  // May find fewer than k, hence the trimming after it.
  const std::size_t found = tree_->tree.knnSearch(q.data(), k, out.data(), squared.data());
  out.resize(found);
  squared.resize(found);
}

void PointIndex::Within(double lat, double lon, double arcDegrees,
                        std::vector<std::size_t>& out) const {
  out.clear();
  // Written as a negation so that NaN is turned away along with negative arcs.
  if (size() == 0 || !(arcDegrees >= 0)) return;
  const Vector q = UnitVector(lat, lon);
  thread_local std::vector<std::pair<std::size_t, double>> matches;
  matches.clear();
  // The radius is squared, like the distances of this metric; false skips sorting the matches.
  tree_->tree.radiusSearch(q.data(), SquaredChord(arcDegrees), matches,
                           nanoflann::SearchParams(32, 0, false));
  out.reserve(matches.size());
  for (const auto& m : matches) out.push_back(m.first);
}

}  // namespace kalderun::locate

// A spatial index over positions on the globe: the positions as unit
// vectors in a k-d tree (nanoflann), so that a query costs about the
// logarithm of the number of points. The straight-line distance between
// unit vectors grows with the arc between them, so the order and the
// within-an-arc test are those of the great circle.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kalderun::locate {

class PointIndex {
 public:
  // lat/lon pairs in decimal degrees; point i is (lats[i], lons[i]).
  PointIndex(std::span<const double> lats, std::span<const double> lons);
  ~PointIndex();
  PointIndex(PointIndex&&) noexcept;
  PointIndex& operator=(PointIndex&&) noexcept;

  std::size_t size() const;
  // The k points nearest along the great circle (fewer when there are
  // fewer), nearest first, into `out`; with `squaredChords`, the squared
  // straight-line distance of each on the unit sphere, into it.
  void Nearest(double lat, double lon, std::size_t k, std::vector<std::size_t>& out,
               std::vector<double>* squaredChords = nullptr) const;
  // The squared straight-line distance, on the unit sphere, of points
  // `arcDegrees` apart (a point farther in a straight line is farther on
  // the arc); more than any two points have from 180 degrees.
  static double SquaredChord(double arcDegrees);
  // Every point within `arcDegrees` of arc, in no particular order, into `out`.
  void Within(double lat, double lon, double arcDegrees, std::vector<std::size_t>& out) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace kalderun::locate

#include "calc/search_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "calc/grid.h"

namespace kalderun {

namespace {

constexpr double kRad = std::numbers::pi / 180;
// Latitude strips per cell for the coverage, each integrated by Simpson's
// rule on halves until they agree (kCoverageTolerance of the cell's area
// over the cell, kCoverageDepth halvings at most): the width along each
// parallel is exact, and smooth except where the outline turns back or
// meets the cell's side.
constexpr int kCoverageStrips = 12;
constexpr double kCoverageTolerance = 1e-5;
constexpr int kCoverageDepth = 10;
// A cell touches the area when its box shrunk by this much does (degrees,
// about a tenth of a millimetre): an outline along a cell's edge or through
// its corner does not make the cell a neighbour's.
constexpr double kEdgeMargin = 1e-9;
// The spacing of the points along a leg whose caps give its candidate cells,
// radians (a tenth of a degree).
constexpr double kCoverStep = 0.1 * kRad;

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec ToVec(GeoPoint p) {
  const double phi = p.lat * kRad, lam = p.lon * kRad;
  return {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
}
double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Scaled(Vec a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
Vec Sum(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double Norm(Vec a) {
  return std::sqrt(Dot(a, a));
}
Vec Unit(Vec a) {
  return Scaled(a, 1 / Norm(a));
}
// The angle between two unit vectors, radians, well conditioned at 0 and pi.
double Angle(Vec a, Vec b) {
  return std::atan2(Norm(Cross(a, b)), Dot(a, b));
}

// Closed intervals of degrees, sorted and apart.
using Intervals = std::vector<std::pair<double, double>>;

Intervals Merged(Intervals v) {
  std::sort(v.begin(), v.end());
  Intervals out;
  for (const auto& i : v) {
    if (!out.empty() && i.first <= out.back().second) {
      out.back().second = std::max(out.back().second, i.second);
    } else {
      out.push_back(i);
    }
  }
  return out;
}

Intervals Intersected(const Intervals& a, const Intervals& b) {
  Intervals out;
  for (const auto& i : a) {
    for (const auto& j : b) {
      const double lo = std::max(i.first, j.first), hi = std::min(i.second, j.second);
      if (lo <= hi) out.emplace_back(lo, hi);
    }
  }
  return Merged(std::move(out));
}

double Length(const Intervals& v) {
  double sum = 0;
  for (const auto& i : v) sum += i.second - i.first;
  return sum;
}

// The angles t of [lo, hi] (degrees, within a turn of 0) where
// a cos t + b sin t >= c.
Intervals Solved(double a, double b, double c, double lo, double hi) {
  const double r = std::hypot(a, b);
  if (r < 1e-15) return c <= 0 ? Intervals{{lo, hi}} : Intervals{};
  const double x = c / r;
  if (x <= -1) return {{lo, hi}};
  if (x > 1) return {};
  const double centre = std::atan2(b, a) / kRad;
  const double half = std::acos(x) / kRad;
  Intervals out;
  for (int turn = -1; turn <= 1; ++turn) {
    const double from = std::max(lo, centre + 360 * turn - half);
    const double to = std::min(hi, centre + 360 * turn + half);
    if (from <= to) out.emplace_back(from, to);
  }
  return Merged(std::move(out));
}

bool Holds(const CellEdges& box, GeoPoint p) {
  return box.south <= p.lat && p.lat <= box.north && box.west <= p.lon && p.lon <= box.east;
}

// The integral over [a, b] of g, whose values at a, the middle m and b are
// given and whose Simpson estimate there is `whole`, by Simpson's rule on
// the halves until they agree with the whole within `tolerance`.
template <class G>
double Simpson(const G& g, double a, double fa, double m, double fm, double b, double fb,
               double whole, double tolerance, int depth) {
  const double lm = (a + m) / 2, rm = (m + b) / 2;
  const double flm = g(lm), frm = g(rm);
  const double left = (m - a) / 6 * (fa + 4 * flm + fm);
  const double right = (b - m) / 6 * (fm + 4 * frm + fb);
  const double diff = left + right - whole;
  if (depth == 0 || std::fabs(diff) <= 15 * tolerance) return left + right + diff / 15;
  return Simpson(g, a, fa, lm, flm, m, fm, left, tolerance / 2, depth - 1) +
         Simpson(g, m, fm, rm, frm, b, fb, right, tolerance / 2, depth - 1);
}

// An area as the cells see it: the longitudes within it along a parallel,
// the latitudes along a meridian, a point of each connected piece, and the
// cells that may touch it.
class Shape {
 public:
  virtual ~Shape() = default;
  virtual Intervals OnParallel(double lat, double west, double east) const = 0;
  virtual Intervals OnMeridian(double lon, double south, double north) const = 0;
  virtual const std::vector<GeoPoint>& PiecePoints() const = 0;
  // Lattice rows and columns (of `step` degrees) of the cells that may touch.
  virtual void Candidates(double step, std::vector<std::int64_t>& keys) const = 0;
  // True when the area certainly holds the whole box (false when unsure).
  virtual bool HoldsAll(const CellEdges&) const { return false; }

  // Whether some of the box's area lies within the area: a piece's point
  // inside the box, or some of its north or south side within the area
  // (TouchesAlongParallels), or of its west or east side
  // (TouchesAlongMeridians).
  bool TouchesAlongParallels(const CellEdges& cell) const {
    const CellEdges box = Shrunk(cell);
    for (const GeoPoint& p : PiecePoints()) {
      if (Holds(box, p)) return true;
    }
    return !OnParallel(box.north, box.west, box.east).empty() ||
           !OnParallel(box.south, box.west, box.east).empty();
  }
  bool TouchesAlongMeridians(const CellEdges& cell) const {
    const CellEdges box = Shrunk(cell);
    return !OnMeridian(box.west, box.south, box.north).empty() ||
           !OnMeridian(box.east, box.south, box.north).empty();
  }

  static CellEdges Shrunk(const CellEdges& cell) {
    return {cell.north - kEdgeMargin, cell.south + kEdgeMargin, cell.west + kEdgeMargin,
            cell.east - kEdgeMargin};
  }

  double Coverage(const CellEdges& box) const {
    if (HoldsAll(box)) return 1;
    // The area element: the width within along a parallel by the cosine of
    // its latitude.
    const auto within = [&](double lat) {
      return std::cos(lat * kRad) * Length(OnParallel(lat, box.west, box.east));
    };
    // Just inside the north and south edges: on an edge itself an outline
    // along it is inside or out by the polygon's half-open rule.
    const double south = box.south + kEdgeMargin, north = box.north - kEdgeMargin;
    const double whole =
        (std::sin(north * kRad) - std::sin(south * kRad)) / kRad * (box.east - box.west);
    const double h = (north - south) / kCoverageStrips;
    const double tolerance = kCoverageTolerance * whole / kCoverageStrips;
    double inside = 0;
    double a = south, fa = within(a);
    for (int i = 1; i <= kCoverageStrips; ++i) {
      const double b = i == kCoverageStrips ? north : south + i * h;
      const double m = (a + b) / 2, fm = within(m), fb = within(b);
      inside += Simpson(within, a, fa, m, fm, b, fb, (b - a) / 6 * (fa + 4 * fm + fb), tolerance,
                        kCoverageDepth);
      a = b;
      fa = fb;
    }
    return std::clamp(inside / whole, 0.0, 1.0);
  }
};

// A lattice cell as one number, for sorting out repeats.
constexpr std::int64_t kKeySpan = 1 << 20;
constexpr std::int64_t kKeyOffset = 1 << 19;
std::int64_t Key(std::int64_t row, std::int64_t column) {
  return (row + kKeyOffset) * kKeySpan + column + kKeyOffset;
}

// The lattice cells of a latitude and longitude range (longitudes wrapped).
void AddRange(double south, double north, double west, double east, double step,
              std::vector<std::int64_t>& keys) {
  const std::int64_t columns = static_cast<std::int64_t>(std::llround(360 / step));
  south = std::max(south, -90.0);
  north = std::min(north, 90.0);
  const auto firstRow = static_cast<std::int64_t>(std::floor(south / step));
  const auto lastRow = std::min(static_cast<std::int64_t>(std::floor(north / step)),
                                static_cast<std::int64_t>(std::llround(90 / step)) - 1);
  std::int64_t firstColumn = static_cast<std::int64_t>(std::floor(west / step));
  std::int64_t lastColumn = static_cast<std::int64_t>(std::floor(east / step));
  if (lastColumn - firstColumn >= columns) {
    firstColumn = -columns / 2;
    lastColumn = firstColumn + columns - 1;
  }
  for (std::int64_t r = firstRow; r <= lastRow; ++r) {
    for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
      // Columns from -180 degrees, wrapped into the one turn.
      std::int64_t k = (c + columns / 2) % columns;
      if (k < 0) k += columns;
      keys.push_back(Key(r, k - columns / 2));
    }
  }
}

// ---- Areas on the sphere: unions of pieces, each the points p with k.p >= c
// for all of its limits (a cap has one limit, a leg's band four).

struct Limit {
  Vec k;
  double c = 0;
};
struct Disc {
  Vec centre;
  double reach = 0;  // radius, radians
};
struct Piece {
  std::vector<Limit> limits;
  Disc bound;                // a cap holding the piece
  std::vector<Disc> covers;  // small caps that together hold it, for the candidate cells
};

class SphereShape final : public Shape {
 public:
  void AddCap(GeoPoint centre, double arc) {
    const Vec k = ToVec(centre);
    pieces_.push_back({{{k, std::cos(arc)}}, {k, arc}, {{k, arc}}});
    points_.push_back(centre);
  }
  // The points within `arc` of the great circle arc from a to b that lie
  // between the planes through its ends across it (the ends' caps do the
  // rest).
  void AddLeg(GeoPoint a, GeoPoint b, double arc) {
    const Vec va = ToVec(a), vb = ToVec(b);
    const Vec n = Unit(Cross(va, vb));
    const Vec forwardA = Cross(n, va), forwardB = Cross(n, vb);
    const double s = std::sin(arc);
    Piece piece;
    piece.limits = {{n, -s}, {Scaled(n, -1), -s}, {forwardA, 0}, {Scaled(forwardB, -1), 0}};
    const double length = Angle(va, vb);
    piece.bound = {Unit(Sum(va, vb)), length / 2 + arc};
    // Points along the leg at most kCoverStep apart: a point within `arc`
    // of the leg is within arc + kCoverStep / 2 of one of them.
    const int steps = static_cast<int>(std::ceil(length / kCoverStep));
    for (int i = 0; i <= steps; ++i) {
      const double t = length * i / steps;
      piece.covers.push_back(
          {Sum(Scaled(va, std::cos(t)), Scaled(forwardA, std::sin(t))), arc + kCoverStep / 2});
    }
    pieces_.push_back(std::move(piece));
  }

  Intervals OnParallel(double lat, double west, double east) const override {
    const double cp = std::cos(lat * kRad), sp = std::sin(lat * kRad);
    return Over(
        [&](const Limit& l) {
          return Solved(cp * l.k.x, cp * l.k.y, l.c - l.k.z * sp, west, east);
        },
        GeoPoint{lat, (west + east) / 2}, (east - west) / 2 * cp);
  }
  Intervals OnMeridian(double lon, double south, double north) const override {
    const double cl = std::cos(lon * kRad), sl = std::sin(lon * kRad);
    return Over(
        [&](const Limit& l) { return Solved(l.k.x * cl + l.k.y * sl, l.k.z, l.c, south, north); },
        GeoPoint{(south + north) / 2, lon}, (north - south) / 2);
  }
  const std::vector<GeoPoint>& PiecePoints() const override { return points_; }
  std::size_t PieceCount() const { return pieces_.size(); }

  // A piece is one connected region without holes, so when it holds the
  // whole boundary of the box it holds the box.
  bool HoldsAll(const CellEdges& box) const override {
    const double cn = std::cos(box.north * kRad), sn = std::sin(box.north * kRad);
    const double cs = std::cos(box.south * kRad), ss = std::sin(box.south * kRad);
    const double cw = std::cos(box.west * kRad), sw = std::sin(box.west * kRad);
    const double ce = std::cos(box.east * kRad), se = std::sin(box.east * kRad);
    const auto whole = [](const Intervals& in, double lo, double hi) {
      return in.size() == 1 && in.front().first <= lo && in.front().second >= hi;
    };
    // A piece that holds the box holds its centre.
    const GeoPoint centre{(box.north + box.south) / 2, (box.west + box.east) / 2};
    const double halfDiagonal = Angle(ToVec(centre), ToVec(GeoPoint{box.north, box.west})) / kRad;
    for (const std::uint32_t index : Nearby(centre, halfDiagonal)) {
      const Piece& piece = pieces_[index];
      bool all = true;
      for (const Limit& l : piece.limits) {
        all = whole(Solved(cn * l.k.x, cn * l.k.y, l.c - l.k.z * sn, box.west, box.east), box.west,
                    box.east) &&
              whole(Solved(cs * l.k.x, cs * l.k.y, l.c - l.k.z * ss, box.west, box.east), box.west,
                    box.east) &&
              whole(Solved(l.k.x * cw + l.k.y * sw, l.k.z, l.c, box.south, box.north), box.south,
                    box.north) &&
              whole(Solved(l.k.x * ce + l.k.y * se, l.k.z, l.c, box.south, box.north), box.south,
                    box.north);
        if (!all) break;
      }
      if (all) return true;
    }
    return false;
  }

  void Candidates(double step, std::vector<std::int64_t>& keys) const override {
    for (const Piece& piece : pieces_) {
      for (const Disc& disc : piece.covers) {
        const double lat = std::asin(std::clamp(disc.centre.z, -1.0, 1.0)) / kRad;
        const double lon = std::atan2(disc.centre.y, disc.centre.x) / kRad;
        const double reach = disc.reach / kRad;
        double across = 360;
        if (std::fabs(lat) + reach < 90) {
          across = std::asin(std::min(1.0, std::sin(disc.reach) / std::cos(lat * kRad))) / kRad;
        }
        AddRange(lat - reach, lat + reach, lon - across, lon + across, step, keys);
      }
    }
  }

 private:
  // The union over the pieces that can reach a segment (about `mid`, half
  // its length `halfArc` degrees of arc at most) of the intersection of
  // their limits' intervals.
  template <class Solve>
  Intervals Over(Solve solve, GeoPoint mid, double halfArc) const {
    const Vec m = ToVec(mid);
    Intervals all;
    for (const std::uint32_t index : Nearby(mid, halfArc)) {
      const Piece& piece = pieces_[index];
      if (Angle(m, piece.bound.centre) > piece.bound.reach + (halfArc + 1e-6) * kRad) continue;
      Intervals in = solve(piece.limits.front());
      for (std::size_t i = 1; i < piece.limits.size() && !in.empty(); ++i) {
        in = Intersected(in, solve(piece.limits[i]));
      }
      all.insert(all.end(), in.begin(), in.end());
    }
    return Merged(std::move(all));
  }

  std::vector<Piece> pieces_;
  std::vector<GeoPoint> points_;

  // The pieces near each place, so that a cell meets only the legs and caps
  // around it: squares of kNearDegrees, each listing (in piece order) the
  // pieces whose covers, widened by kNearMargin, reach into it. A piece that
  // holds a point within kNearMargin - 0.05 degree of `p` (its covers lie
  // at most 0.05 degree from its points) is listed in p's square.
  static constexpr double kNearDegrees = 0.5;
  static constexpr double kNearMargin = 0.3;
  static constexpr std::int64_t kNearColumns = 720;  // 360 / kNearDegrees
  mutable std::unordered_map<std::int64_t, std::vector<std::uint32_t>> near_;
  mutable std::size_t nearPieces_ = 0;  // the pieces listed so far
  mutable std::vector<std::uint32_t> all_;

 public:
  // The pieces that may reach within `reach` degrees of `p`: those listed
  // near it, or every piece when `reach` is beyond what the lists allow for.
  const std::vector<std::uint32_t>& Nearby(GeoPoint p, double reach) const {
    if (reach > kNearMargin - 0.1) {
      while (all_.size() < pieces_.size()) all_.push_back(static_cast<std::uint32_t>(all_.size()));
      return all_;
    }
    for (; nearPieces_ < pieces_.size(); ++nearPieces_) {
      for (const Disc& disc : pieces_[nearPieces_].covers) List(disc);
    }
    static const std::vector<std::uint32_t> kNone;
    const auto found =
        near_.find(NearKey(static_cast<std::int64_t>(std::floor(p.lat / kNearDegrees)),
                           static_cast<std::int64_t>(std::floor(p.lon / kNearDegrees))));
    return found == near_.end() ? kNone : found->second;
  }

 private:
  static std::int64_t NearKey(std::int64_t row, std::int64_t column) {
    std::int64_t c = column % kNearColumns;
    if (c < 0) c += kNearColumns;
    return row * kNearColumns + c;
  }
  // Lists piece nearPieces_ in every square the disc, widened, reaches.
  void List(const Disc& disc) const {
    const double lat = std::asin(std::clamp(disc.centre.z, -1.0, 1.0)) / kRad;
    const double lon = std::atan2(disc.centre.y, disc.centre.x) / kRad;
    const double reach = disc.reach / kRad + kNearMargin;
    double across = 180;
    if (std::fabs(lat) + reach < 90) {
      across = std::asin(std::min(1.0, std::sin(reach * kRad) / std::cos(lat * kRad))) / kRad;
    }
    const auto firstRow =
        static_cast<std::int64_t>(std::floor(std::max(-90.0, lat - reach) / kNearDegrees));
    const auto lastRow =
        static_cast<std::int64_t>(std::floor(std::min(90.0, lat + reach) / kNearDegrees));
    auto firstColumn = static_cast<std::int64_t>(std::floor((lon - across) / kNearDegrees));
    auto lastColumn = static_cast<std::int64_t>(std::floor((lon + across) / kNearDegrees));
    if (lastColumn - firstColumn >= kNearColumns) {
      firstColumn = 0;
      lastColumn = kNearColumns - 1;
    }
    const auto piece = static_cast<std::uint32_t>(nearPieces_);
    for (std::int64_t r = firstRow; r <= lastRow; ++r) {
      for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
        std::vector<std::uint32_t>& list = near_[NearKey(r, c)];
        if (list.empty() || list.back() != piece) list.push_back(piece);
      }
    }
  }
};

// ---- Polygons straight in longitude and latitude: even-odd within each
// polygon, the union of the polygons.

// The crossings of the polygons' edges with the lines of one kind (the
// parallels, or the meridians): the edges bucketed by the coordinate across
// the lines, so that a line meets only the edges that reach it, and the
// crossings of each line asked for kept sorted, so that each cell's piece
// of the line is a binary search. The answers are those of a pass over
// every edge.
class LineCrossings {
 public:
  LineCrossings(const std::vector<std::vector<GeoRing>>& polygons, bool alongMeridian) {
    // u runs along the line, v across it.
    double low = INFINITY, high = -INFINITY;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
      for (const GeoRing& ring : polygons[k]) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const GeoPoint& p = ring[i];
          const GeoPoint& q = ring[(i + 1) % ring.size()];
          Edge e{alongMeridian ? p.lat : p.lon, alongMeridian ? p.lon : p.lat,
                 alongMeridian ? q.lat : q.lon, alongMeridian ? q.lon : q.lat, k};
          // An edge along the lines never crosses one.
          if (e.pv == e.qv) continue;
          low = std::min({low, e.pv, e.qv});
          high = std::max({high, e.pv, e.qv});
          edges_.push_back(e);
        }
      }
    }
    if (edges_.empty()) return;
    low_ = low;
    width_ = std::max(kBucketDegrees, (high - low) / kMostBuckets);
    const std::size_t count = Bucket(high) + 1;
    // The edges of each bucket in their order, so by polygon.
    std::vector<std::size_t> sizes(count + 1, 0);
    for (const Edge& e : edges_) {
      for (std::size_t b = Bucket(std::min(e.pv, e.qv)); b <= Bucket(std::max(e.pv, e.qv)); ++b) {
        ++sizes[b + 1];
      }
    }
    for (std::size_t b = 0; b < count; ++b) sizes[b + 1] += sizes[b];
    starts_ = sizes;
    members_.resize(starts_.back());
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      const Edge& e = edges_[i];
      for (std::size_t b = Bucket(std::min(e.pv, e.qv)); b <= Bucket(std::max(e.pv, e.qv)); ++b) {
        members_[sizes[b]++] = i;
      }
    }
  }

  // Where the line v = at is inside, within [lo, hi].
  Intervals Inside(double at, double lo, double hi) const {
    const Cuts& cuts = CutsAt(at);
    Intervals all;
    std::size_t begin = 0;
    for (const std::size_t end : cuts.ends) {
      // The pairs (inside from the first to the second) that reach [lo, hi]:
      // from the one holding the first cut at or past lo.
      const auto first = cuts.u.begin() + static_cast<std::ptrdiff_t>(begin);
      const auto last = cuts.u.begin() + static_cast<std::ptrdiff_t>(end);
      std::size_t i =
          begin + static_cast<std::size_t>(std::lower_bound(first, last, lo) - first) / 2 * 2;
      for (; i + 1 < end && cuts.u[i] <= hi; i += 2) {
        const double from = std::max(lo, cuts.u[i]), to = std::min(hi, cuts.u[i + 1]);
        if (from <= to) all.emplace_back(from, to);
      }
      begin = end;
    }
    return Merged(std::move(all));
  }

 private:
  // Degrees across the lines for a bucket, and the most buckets.
  static constexpr double kBucketDegrees = 0.25;
  static constexpr double kMostBuckets = 4096;
  // The most crossings kept for lines asked before (about 32 MB).
  static constexpr std::size_t kMostKept = std::size_t{1} << 22;

  struct Edge {
    double pu = 0, pv = 0, qu = 0, qv = 0;
    std::size_t polygon = 0;
  };
  // A line's crossings, polygon by polygon (each sorted; `ends` where each
  // polygon's end).
  struct Cuts {
    std::vector<double> u;
    std::vector<std::size_t> ends;
  };

  std::size_t Bucket(double v) const {
    const double b = std::floor((v - low_) / width_);
    return b <= 0 ? 0 : static_cast<std::size_t>(b);
  }

  const Cuts& CutsAt(double at) const {
    if (const auto found = kept_.find(at); found != kept_.end()) return found->second;
    Cuts cuts;
    if (!edges_.empty() && at >= low_) {
      const std::size_t b = Bucket(at);
      if (b + 1 < starts_.size()) {
        std::size_t polygon = 0;
        std::size_t groupStart = 0;
        const auto close = [&] {
          std::sort(cuts.u.begin() + static_cast<std::ptrdiff_t>(groupStart), cuts.u.end());
          cuts.ends.push_back(cuts.u.size());
          groupStart = cuts.u.size();
        };
        for (std::size_t m = starts_[b]; m < starts_[b + 1]; ++m) {
          const Edge& e = edges_[members_[m]];
          // Half-open in v, so a vertex on the line is crossed once.
          if ((e.pv <= at) == (e.qv <= at)) continue;
          if (e.polygon != polygon && cuts.u.size() > groupStart) close();
          polygon = e.polygon;
          cuts.u.push_back(e.pu + (at - e.pv) * (e.qu - e.pu) / (e.qv - e.pv));
        }
        if (cuts.u.size() > groupStart) close();
      }
    }
    keptCount_ += cuts.u.size();
    if (keptCount_ > kMostKept) {
      kept_.clear();
      keptCount_ = cuts.u.size();
    }
    return kept_.emplace(at, std::move(cuts)).first->second;
  }

  std::vector<Edge> edges_;
  double low_ = 0, width_ = 1;
  std::vector<std::size_t> starts_;   // of each bucket in members_, and the end
  std::vector<std::size_t> members_;  // edge indexes
  mutable std::unordered_map<double, Cuts> kept_;
  mutable std::size_t keptCount_ = 0;
};

class PlaneShape final : public Shape {
 public:
  explicit PlaneShape(const SearchPolygons& p)
      : polygons_(p.polygons), parallels_(polygons_, false), meridians_(polygons_, true) {
    for (const auto& polygon : polygons_) points_.push_back(polygon.front().front());
  }
  Intervals OnParallel(double lat, double west, double east) const override {
    return parallels_.Inside(lat, west, east);
  }
  Intervals OnMeridian(double lon, double south, double north) const override {
    return meridians_.Inside(lon, south, north);
  }
  const std::vector<GeoPoint>& PiecePoints() const override { return points_; }
  void Candidates(double step, std::vector<std::int64_t>& keys) const override {
    for (const auto& polygon : polygons_) {
      double south = 90, north = -90, west = 1e9, east = -1e9;
      for (const GeoPoint& p : polygon.front()) {
        south = std::min(south, p.lat);
        north = std::max(north, p.lat);
        west = std::min(west, p.lon);
        east = std::max(east, p.lon);
      }
      AddRange(south, north, west, east, step, keys);
    }
  }

 private:
  std::vector<std::vector<GeoRing>> polygons_;
  LineCrossings parallels_, meridians_;
  std::vector<GeoPoint> points_;
};

// ---- The cells.

struct Found {
  CoveredCell cell;
  CellEdges box;
};

Result<std::vector<Found>> TouchedCells(const Shape& shape, bool quarters,
                                        const EarthMeasure& measure, int& offChart) {
  const double step = quarters ? kQuarterDegrees : kCellDegrees;
  std::vector<std::int64_t> keys;
  shape.Candidates(step, keys);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.size() > kMostCandidateCells) {
    return Failure{"the area is too large: " + std::to_string(keys.size()) +
                   " cells around it, at most " + std::to_string(kMostCandidateCells)};
  }
  // Which candidates the area touches: along the parallels row by row (the
  // keys' order), then, for those still open, along the meridians column by
  // column, so that the cells along a line follow one another.
  std::vector<CellEdges> boxes;
  boxes.reserve(keys.size());
  std::vector<char> touched(keys.size(), 0);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::int64_t row = keys[i] / kKeySpan - kKeyOffset;
    const std::int64_t column = keys[i] % kKeySpan - kKeyOffset;
    boxes.push_back(LatticeCell(row, column, step));
    touched[i] = static_cast<char>(shape.TouchesAlongParallels(boxes[i]));
    if (touched[i] == 0) open.push_back(i);
  }
  std::stable_sort(open.begin(), open.end(), [&](std::size_t a, std::size_t b) {
    return keys[a] % kKeySpan < keys[b] % kKeySpan;
  });
  for (const std::size_t i : open) {
    touched[i] = static_cast<char>(shape.TouchesAlongMeridians(boxes[i]));
  }
  std::vector<Found> found;
  offChart = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (touched[i] == 0) continue;
    const CellEdges& box = boxes[i];
    const GeoPoint centre = CellCentre(box);
    // Charts lie on the quarter-degree lattice: the first holding the centre
    // is the first holding the cell.
    const std::optional<GridLocation> where = FindGrid(centre.lat, centre.lon);
    if (!where) {
      ++offChart;
      continue;
    }
    Found f;
    f.box = box;
    CoveredCell& c = f.cell;
    c.chart = where->chart - 1;
    c.gridNumber = where->gridNumber;
    c.label = where->gridLabel;
    if (quarters) {
      c.quarter =
          QuarterOf(kSectionalCharts[static_cast<std::size_t>(c.chart)], centre.lat, centre.lon);
    }
    c.north = box.north;
    c.south = box.south;
    c.west = box.west;
    c.east = box.east;
    c.centre = centre;
    c.coverage = shape.Coverage(box);
    c.area = measure.BoxArea(box.north, box.south, box.west, box.east);
    found.push_back(std::move(f));
  }
  return found;
}

CellsCovered Gathered(std::vector<Found> found, int offChart) {
  CellsCovered out;
  out.offChart = offChart;
  for (Found& f : found) {
    out.area += f.cell.area;
    out.areaCovered += f.cell.area * f.cell.coverage;
    out.cells.push_back(std::move(f.cell));
  }
  return out;
}

bool ByLabel(const CoveredCell& a, const CoveredCell& b) {
  return std::tie(a.label, a.quarter) < std::tie(b.label, b.quarter);
}

void SortByDistance(std::vector<Found>& found) {
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (*a.cell.distance != *b.cell.distance) return *a.cell.distance < *b.cell.distance;
    return ByLabel(a.cell, b.cell);
  });
}

bool Valid(GeoPoint p) {
  return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 &&
         std::fabs(p.lon) <= 180;
}

}  // namespace

Result<Done> AreaReach(double reach, double unitsPerDegree, const std::string& what) {
  if (!(reach > 0) || !std::isfinite(reach))
    return Failure{"the " + what + " must be greater than 0"};
  if (reach / unitsPerDegree * kRad >= std::numbers::pi / 2) {
    return Failure{"the " + what + " reaches a quarter of the earth"};
  }
  return Done{};
}

Result<CellsCovered> CellsOfCircle(const SearchCircle& circle, bool quarters, double unitsPerDegree,
                                   const EarthMeasure& measure) {
  if (Result<Done> reach = AreaReach(circle.radius, unitsPerDegree, "radius"); !reach) {
    return reach.error();
  }
  if (!Valid(circle.centre)) return Failure{"the centre is not a position"};
  const double arc = circle.radius / unitsPerDegree * kRad;
  SphereShape shape;
  shape.AddCap(circle.centre, arc);
  int offChart = 0;
  Result<std::vector<Found>> found = TouchedCells(shape, quarters, measure, offChart);
  if (!found) return Failure{found.reason()};
  for (Found& f : *found) f.cell.distance = measure.Inverse(circle.centre, f.cell.centre).distance;
  SortByDistance(*found);
  return Gathered(std::move(*found), offChart);
}

Result<CellsCovered> CellsOfCorridor(const SearchCorridor& corridor, bool quarters,
                                     double unitsPerDegree, const EarthMeasure& measure) {
  if (Result<Done> reach = AreaReach(corridor.halfWidth, unitsPerDegree, "width"); !reach) {
    return reach.error();
  }
  if (corridor.route.size() < 2) return Failure{"a route needs at least two waypoints"};
  if (corridor.route.size() > kMostRouteWaypoints) {
    return Failure{"the route has " + std::to_string(corridor.route.size()) +
                   " waypoints, more than " + std::to_string(kMostRouteWaypoints)};
  }
  for (const GeoPoint& p : corridor.route) {
    if (!Valid(p)) return Failure{"a waypoint of the route is not a position"};
  }
  const double arc = corridor.halfWidth / unitsPerDegree * kRad;
  SphereShape shape;
  // Each leg: its ends, direction, arc and length on the caller's earth.
  struct RouteLeg {
    Vec a, forward;
    double arc = 0, start = 0, length = 0;
    std::uint32_t piece = 0;  // the shape's piece for it
  };
  std::vector<RouteLeg> legs;
  double along = 0;
  for (std::size_t i = 0; i < corridor.route.size(); ++i) {
    shape.AddCap(corridor.route[i], arc);
    if (i == 0) continue;
    const GeoPoint a = corridor.route[i - 1], b = corridor.route[i];
    const Vec va = ToVec(a), vb = ToVec(b);
    const double legArc = Angle(va, vb);
    if (legArc > std::numbers::pi - 1e-9) {
      return Failure{"leg " + std::to_string(i) + " of the route joins two opposite points"};
    }
    if (legArc < 1e-12) continue;  // a repeated waypoint
    const auto piece = static_cast<std::uint32_t>(shape.PieceCount());
    shape.AddLeg(a, b, arc);
    const double length = measure.Inverse(a, b).distance;
    legs.push_back({va, Unit(Cross(Unit(Cross(va, vb)), va)), legArc, along, length, piece});
    along += length;
  }
  int offChart = 0;
  Result<std::vector<Found>> found = TouchedCells(shape, quarters, measure, offChart);
  if (!found) return Failure{found.reason()};
  std::vector<const RouteLeg*> nearLegs;
  for (Found& f : *found) {
    // Along the route to the point of the nearest leg abeam the centre. The
    // cell touches the corridor, so that leg passes within the width and
    // half the cell's diagonal of its centre: it is among the legs listed
    // near the centre (the earliest of equals too, in route order).
    nearLegs.clear();
    const std::vector<std::uint32_t>& near = shape.Nearby(f.cell.centre, 0);
    for (std::size_t i = 0, k = 0; i < legs.size() && k < near.size();) {
      if (legs[i].piece < near[k]) {
        ++i;
      } else if (near[k] < legs[i].piece) {
        ++k;
      } else {
        nearLegs.push_back(&legs[i++]);
      }
    }
    if (nearLegs.empty()) {
      for (const RouteLeg& leg : legs) nearLegs.push_back(&leg);
    }
    const Vec p = ToVec(f.cell.centre);
    double best = INFINITY, distance = 0;
    for (const RouteLeg* nearLeg : nearLegs) {
      const RouteLeg& leg = *nearLeg;
      const double t = std::clamp(std::atan2(Dot(p, leg.forward), Dot(p, leg.a)), 0.0, leg.arc);
      const Vec q = Sum(Scaled(leg.a, std::cos(t)), Scaled(leg.forward, std::sin(t)));
      const double off = Angle(p, q);
      if (off < best) {
        best = off;
        distance = leg.start + leg.length * t / leg.arc;
      }
    }
    f.cell.distance = distance;
  }
  SortByDistance(*found);
  return Gathered(std::move(*found), offChart);
}

Result<CellsCovered> CellsOfPolygons(const SearchPolygons& polygons, bool quarters,
                                     const EarthMeasure& measure) {
  if (polygons.polygons.empty()) return Failure{"no polygon"};
  std::size_t points = 0;
  for (const auto& polygon : polygons.polygons) {
    for (const GeoRing& ring : polygon) points += ring.size();
  }
  if (points > kMostPolygonPoints) {
    return Failure{"the area has " + std::to_string(points) + " points, more than " +
                   std::to_string(kMostPolygonPoints)};
  }
  for (const auto& polygon : polygons.polygons) {
    if (polygon.empty()) return Failure{"a polygon without a boundary"};
    for (const GeoRing& ring : polygon) {
      std::size_t n = ring.size();
      if (n > 0 && ring.front().lat == ring.back().lat && ring.front().lon == ring.back().lon) --n;
      if (n < 3) return Failure{"a polygon ring has fewer than three points"};
      for (const GeoPoint& p : ring) {
        if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || std::fabs(p.lat) > 90) {
          return Failure{"a polygon point is not a position"};
        }
      }
    }
  }
  const PlaneShape shape(polygons);
  int offChart = 0;
  Result<std::vector<Found>> found = TouchedCells(shape, quarters, measure, offChart);
  if (!found) return Failure{found.reason()};
  std::sort(found->begin(), found->end(),
            [](const Found& a, const Found& b) { return ByLabel(a.cell, b.cell); });
  return Gathered(std::move(*found), offChart);
}

}  // namespace kalderun

#include "calc/search_pattern.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kalderun {

namespace {

// Fills the legs and the track distance from the waypoints.
SearchPattern Joined(std::vector<GeoPoint> waypoints, const EarthMeasure& earth) {
  // Course and distance are measured back from the finished waypoints, not copied from the figures
  // used to place them. One point fewer than the waypoints gives the legs, so a single point
  // yields none.
  SearchPattern p;
  p.waypoints = std::move(waypoints);
  for (std::size_t i = 1; i < p.waypoints.size(); ++i) {
    const GeoLeg leg = earth.Inverse(p.waypoints[i - 1], p.waypoints[i]);
    p.legs.push_back({static_cast<int>(i - 1), static_cast<int>(i), leg.course, leg.distance});
    p.trackDistance += leg.distance;
  }
  return p;
}

std::string Hundredths(double x) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
  return std::string(buffer, end.ptr);
}

// The finiteness test refuses infinity, which would pass the comparison alone; NaN fails either
// way.
bool Positive(double x) {
  return std::isfinite(x) && x > 0;
}

bool ValidCourse(double c) {
  return std::isfinite(c) && c >= 0 && c <= 360;
}

// The count of legs spaced at most `spacing` over `extent`: extent / spacing
// rounded up, where a quotient within rounding of a whole number is that
// number (15 NM / 1.5 NM is 10 legs, not 11).
long LegCount(double extent, double spacing) {
  // 10 / 4 = 2.5 is not within the tolerance of 3, so it goes up to 3 legs. The tolerance is
  // relative to the quotient, as its rounding error grows with it.
  const double q = extent / spacing;
  const double whole = std::round(q);
  if (std::fabs(q - whole) <= 1e-9 * std::max(1.0, q)) return static_cast<long>(whole);
  return static_cast<long>(std::ceil(q));
}

// The point `d` along the geodesic from `from` on `course`; a negative `d`
// goes the other way, back along the reciprocal course.
GeoPoint SignedDirect(const EarthMeasure& earth, GeoPoint from, double course, double d) {
  return d >= 0 ? earth.Direct(from, course, d) : earth.Direct(from, WrapCourse(course + 180), -d);
}

}  // namespace

GeoBox AreaBounds(const SweepArea& area) {
  GeoBox box = kEmptyGeoBox;
  for (const GeoBox& b : area.boxes) Grow(box, b);
  for (const std::vector<GeoRing>& polygon : area.polygons.polygons) {
    for (const GeoRing& ring : polygon) {
      for (const GeoPoint& p : ring) Grow(box, p);
    }
  }
  return box;
}

namespace {

// A stretch of longitude along a parallel, or of latitude along a meridian.
struct Span {
  double from = 0, to = 0;  // from <= to
};

// Where the area meets the parallel at `value` (spans of longitude) or the
// meridian at `value` (spans of latitude), west to east or south to north,
// spans that overlap or touch joined.
std::vector<Span> AreaSpans(const SweepArea& area, double value, bool parallel) {
  std::vector<Span> spans;
  for (const GeoBox& b : area.boxes) {
    if (parallel && value <= b.north && value >= b.south) spans.push_back({b.west, b.east});
    if (!parallel && value >= b.west && value <= b.east) spans.push_back({b.south, b.north});
  }
  std::vector<double> crossings;
  for (const std::vector<GeoRing>& polygon : area.polygons.polygons) {
    crossings.clear();
    for (const GeoRing& ring : polygon) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const GeoPoint& p = ring[i];
        const GeoPoint& q = ring[(i + 1) % ring.size()];
        const double pv = parallel ? p.lat : p.lon, qv = parallel ? q.lat : q.lon;
        if ((pv > value) == (qv > value)) continue;
        const double pu = parallel ? p.lon : p.lat, qu = parallel ? q.lon : q.lat;
        crossings.push_back(pu + (value - pv) * (qu - pu) / (qv - pv));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      spans.push_back({crossings[i], crossings[i + 1]});
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.from < b.from; });
  std::vector<Span> joined;
  for (const Span& s : spans) {
    if (!joined.empty() && s.from <= joined.back().to) {
      joined.back().to = std::max(joined.back().to, s.to);
    } else {
      joined.push_back(s);
    }
  }
  return joined;
}

// A piece of a leg shorter than this share of the spacing used is flown
// as one waypoint at its middle: two waypoints so close make a leg that
// avionics sequence past at once.
constexpr double kShortestLegShare = 0.1;

bool OneBox(const SweepArea& area) {
  return area.boxes.size() == 1 && area.polygons.polygons.empty();
}

// The distance inward from an edge (in minutes, at `edge` minutes of
// latitude, inward north or south) of the whole minute nearest `target`
// inside it, a tie toward the edge, never on it, at least `after` inward.
double WholeMinuteInside(double edge, bool inwardSouth, double target) {
  const double whole = std::round(edge);
  const bool onWhole = std::fabs(edge - whole) <= 1e-9;
  // The first whole minute strictly inside, its distance in (0, 1].
  const double first = inwardSouth ? edge - (onWhole ? whole - 1 : std::floor(edge))
                                   : (onWhole ? whole + 1 : std::ceil(edge)) - edge;
  const double steps = std::max(0.0, std::ceil(target - first - 0.5));
  return first + steps;
}

// The latitudes of east-west legs on whole minutes, from the start edge,
// and the spacing in minutes; refused as ParallelTrack says.
struct MinuteLegs {
  std::vector<double> lats;
  int minutes = 0;
  double used = 0;
};
Result<MinuteLegs> WholeMinuteLegs(const GeoBox& box, double spacing, bool fromNorth,
                                   const EarthMeasure& earth, const std::string& noun) {
  const double middle = (box.north + box.south) / 2;
  const double minute =
      earth.Inverse(GeoPoint{middle - 1.0 / 120, box.west}, GeoPoint{middle + 1.0 / 120, box.west})
          .distance;
  const double k = std::floor(spacing / minute * 1.01);
  if (k < 1) {
    return Failure{"whole minutes need a spacing of at least one minute of latitude (" +
                   Hundredths(minute) + " here)"};
  }
  const double extent = (box.north - box.south) * 60;  // minutes
  const double start = (fromNorth ? box.north : box.south) * 60;
  const double far = (fromNorth ? box.south : box.north) * 60;
  if (k > extent + 1e-9) {
    return Failure{"the spacing of " + std::to_string(static_cast<int>(k)) +
                   " whole minutes is larger than the " + noun};
  }
  std::vector<double> inward;  // minutes from the start edge
  for (double d = WholeMinuteInside(start, fromNorth, k / 2); d < extent - 1e-9; d += k) {
    inward.push_back(d);
  }
  if (!inward.empty() && extent - inward.back() > k / 2 + 1e-9) {
    const double last = extent - WholeMinuteInside(far, !fromNorth, k / 2);
    if (last > inward.back() + 1e-9) inward.push_back(last);
  }
  if (inward.size() > static_cast<std::size_t>(kMostPatternLegs)) {
    return Failure{"the spacing gives " + std::to_string(inward.size()) + " legs, more than " +
                   std::to_string(kMostPatternLegs)};
  }
  MinuteLegs legs;
  for (const double d : inward)
    legs.lats.push_back(std::round(fromNorth ? start - d : start + d) / 60);
  legs.minutes = static_cast<int>(k);
  legs.used = k * minute;
  return legs;
}

}  // namespace

Result<SearchPattern> ParallelTrack(const SweepArea& area, const ParallelSettings& settings,
                                    const EarthMeasure& earth) {
  const double spacing = settings.spacing;
  if (!Positive(spacing)) return Failure{"the spacing must be greater than 0"};
  const GeoBox box = AreaBounds(area);
  if (box.north < box.south || box.east < box.west) return Failure{"the area is empty"};
  const std::string noun = OneBox(area) ? "cell" : "area";
  if (settings.wholeMinutes && !settings.eastWestLegs) {
    return Failure{"whole minutes are for east-west legs"};
  }
  const Corner start = settings.start;
  const bool fromNorth = start == Corner::kNorthWest || start == Corner::kNorthEast;
  const bool fromWest = start == Corner::kNorthWest || start == Corner::kSouthWest;
  const GeoPoint northWest{box.north, box.west};
  const double northSouth = earth.Inverse(GeoPoint{box.south, box.west}, northWest).distance;
  const double nearEquator = box.south < 0 && box.north > 0                ? 0
                             : std::fabs(box.north) < std::fabs(box.south) ? box.north
                                                                           : box.south;
  const double eastWest = (box.east - box.west) * earth.ParallelUnitsPerDegree(nearEquator);
  const double across = settings.eastWestLegs ? northSouth : eastWest;
  if (spacing > across) {
    return Failure{"the spacing is larger than the " + noun + " (" + Hundredths(across) +
                   " across the legs)"};
  }
  std::optional<int> minutes;
  // The legs' latitudes (east-west) or longitudes (north-south), in order.
  std::vector<double> lines;
  double used = 0;
  if (settings.wholeMinutes) {
    Result<MinuteLegs> legs = WholeMinuteLegs(box, spacing, fromNorth, earth, noun);
    if (!legs) return legs.error();
    lines = std::move(legs->lats);
    used = legs->used;
    minutes = legs->minutes;
  } else {
    const long n = LegCount(across, spacing);
    if (n > kMostPatternLegs) {
      return Failure{"the spacing gives " + std::to_string(n) + " legs, more than " +
                     std::to_string(kMostPatternLegs)};
    }
    used = across / static_cast<double>(n);
    const GeoPoint edge{fromNorth ? box.north : box.south, box.west};
    const double step = (box.east - box.west) / static_cast<double>(n);
    for (long i = 0; i < n; ++i) {
      const double offset = static_cast<double>(i) + 0.5;
      lines.push_back(settings.eastWestLegs
                          ? earth.Direct(edge, fromNorth ? 180 : 0, offset * used).lat
                          : (fromWest ? box.west + offset * step : box.east - offset * step));
    }
  }
  std::vector<GeoPoint> points;
  bool anyLength = false;
  // The legs alternate: the first from the start corner's side.
  bool forward = true;
  for (const double line : lines) {
    std::vector<Span> spans = AreaSpans(area, line, settings.eastWestLegs);
    if (spans.empty()) continue;
    // Each span inset by half the spacing used at both ends.
    std::vector<Span> legs;
    if (settings.eastWestLegs) {
      const double inset = used / 2 / earth.ParallelUnitsPerDegree(line);
      for (const Span& s : spans) legs.push_back({s.from + inset, s.to - inset});
    } else {
      for (const Span& s : spans) {
        legs.push_back({earth.Direct(GeoPoint{s.from, line}, 0, used / 2).lat,
                        earth.Direct(GeoPoint{s.to, line}, 180, used / 2).lat});
      }
    }
    // East-west: eastward from the west; north-south: northward from the south.
    const bool increasing = settings.eastWestLegs ? fromWest == forward : fromNorth != forward;
    if (!increasing) std::reverse(legs.begin(), legs.end());
    for (std::size_t i = 0; i < legs.size(); ++i) {
      const Span& leg = legs[i];
      const auto at = [&](double x) {
        return settings.eastWestLegs ? GeoPoint{line, x} : GeoPoint{x, line};
      };
      if (leg.from < leg.to &&
          earth.Inverse(at(leg.from), at(leg.to)).distance >= used * kShortestLegShare) {
        anyLength = true;
        points.push_back(at(increasing ? leg.from : leg.to));
        points.push_back(at(increasing ? leg.to : leg.from));
      } else {
        const Span& s = spans[increasing ? i : spans.size() - 1 - i];
        points.push_back(at((s.from + s.to) / 2));
      }
    }
    forward = !forward;
  }
  if (!anyLength) return Failure{"the spacing leaves the legs no length across the " + noun};
  SearchPattern p = Joined(std::move(points), earth);
  p.spacingUsed = used;
  p.spacingMinutes = minutes;
  return p;
}

Result<SearchPattern> ParallelTrack(const GeoBox& box, double spacing, bool eastWestLegs,
                                    Corner start, const EarthMeasure& earth) {
  return ParallelTrack(SweepArea{{box}, {}}, ParallelSettings{spacing, eastWestLegs, start, false},
                       earth);
}

namespace {

// Whether points lie in an area: edges included, a polygon's rings by the
// even-odd rule. The polygons' edges are filed by bands of latitude, so
// that a point meets only the edges whose latitudes reach its own.
class AreaTest {
 public:
  explicit AreaTest(const SweepArea& area) : area_(area), box_(AreaBounds(area)) {
    std::size_t edges = 0;
    for (const std::vector<GeoRing>& polygon : area.polygons.polygons) {
      for (const GeoRing& ring : polygon) edges += ring.size();
    }
    bands_.resize(std::clamp<std::size_t>(edges / 4, 1, 4096));
    parity_.resize(area.polygons.polygons.size());
    for (std::size_t k = 0; k < area.polygons.polygons.size(); ++k) {
      for (const GeoRing& ring : area.polygons.polygons[k]) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const GeoPoint& a = ring[i];
          const GeoPoint& b = ring[(i + 1) % ring.size()];
          const std::size_t from = Band(std::min(a.lat, b.lat)), to = Band(std::max(a.lat, b.lat));
          for (std::size_t band = from; band <= to; ++band) bands_[band].push_back({a, b, k});
        }
      }
    }
  }

  bool Holds(const GeoPoint& p) {
    for (const GeoBox& b : area_.boxes) {
      if (Within(b, p)) return true;
    }
    if (p.lat < box_.south || p.lat > box_.north) return false;
    std::fill(parity_.begin(), parity_.end(), false);
    for (const Edge& e : bands_[Band(p.lat)]) {
      if ((e.a.lat > p.lat) == (e.b.lat > p.lat)) continue;
      if (e.a.lon + (p.lat - e.a.lat) * (e.b.lon - e.a.lon) / (e.b.lat - e.a.lat) > p.lon) {
        parity_[e.polygon] = !parity_[e.polygon];
      }
    }
    return std::find(parity_.begin(), parity_.end(), true) != parity_.end();
  }

 private:
  struct Edge {
    GeoPoint a, b;
    std::size_t polygon;
  };
  std::size_t Band(double lat) const {
    const double height = box_.north - box_.south;
    if (!(height > 0)) return 0;
    const double f = (lat - box_.south) / height * static_cast<double>(bands_.size());
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0.0, f)), 0,
                                   bands_.size() - 1);
  }

  const SweepArea& area_;
  GeoBox box_;
  std::vector<std::vector<Edge>> bands_;
  std::vector<bool> parity_;  // of each polygon, for the point asked
};

// The points of the area's edges: each vertex and, between each two, 15
// for an edge as long as the longer side of the area's box, fewer for a
// shorter one in proportion (at least none).
std::vector<GeoPoint> EdgePoints(const SweepArea& area) {
  const GeoBox box = AreaBounds(area);
  const double shrink = std::cos((box.north + box.south) / 2 * 3.14159265358979323846 / 180);
  const double side = std::max(box.north - box.south, (box.east - box.west) * shrink);
  std::vector<GeoPoint> points;
  const auto edge = [&](const GeoPoint& a, const GeoPoint& b) {
    const double length = std::hypot(b.lat - a.lat, (b.lon - a.lon) * shrink);
    const int between = side > 0 ? static_cast<int>(std::ceil(15 * length / side - 1e-9)) : 0;
    const int pieces = std::clamp(between, 0, 15) + 1;
    for (int k = 0; k < pieces; ++k) {
      const double f = static_cast<double>(k) / pieces;
      points.push_back({a.lat + f * (b.lat - a.lat), a.lon + f * (b.lon - a.lon)});
    }
  };
  for (const GeoBox& b : area.boxes) {
    const GeoPoint nw{b.north, b.west}, ne{b.north, b.east}, se{b.south, b.east},
        sw{b.south, b.west};
    edge(nw, ne);
    edge(ne, se);
    edge(se, sw);
    edge(sw, nw);
  }
  for (const std::vector<GeoRing>& polygon : area.polygons.polygons) {
    for (const GeoRing& ring : polygon) {
      for (std::size_t i = 0; i < ring.size(); ++i) edge(ring[i], ring[(i + 1) % ring.size()]);
    }
  }
  return points;
}

// The geodesic through `centre` on `course`, by signed distance along it.
class Axis {
 public:
  Axis(GeoPoint centre, double course, const EarthMeasure& earth)
      : centre_(centre), course_(course), earth_(earth) {}

  GeoPoint At(double a) const { return SignedDirect(earth_, centre_, course_, a); }
  // The axis's course at `a` along it: that of the geodesic to a point a
  // nautical mile on, which is the axis itself.
  double CourseAt(double a) const {
    return earth_.Inverse(At(a), At(a + earth_.UnitsPerNauticalMile())).course;
  }
  // The geodesic square to the axis at `a`: its point `t` along, to the
  // axis's right for t > 0.
  class Square {
   public:
    Square(GeoPoint foot, double right, const EarthMeasure& earth)
        : foot_(foot), right_(right), earth_(earth) {}
    GeoPoint At(double t) const { return SignedDirect(earth_, foot_, right_, t); }

   private:
    GeoPoint foot_;
    double right_;
    const EarthMeasure& earth_;
  };
  Square SquareAt(double a) const { return {At(a), WrapCourse(CourseAt(a) + 90), earth_}; }
  // The place along the axis of the foot of the geodesic through `p` square
  // to it: each step moves the foot by p's share along the axis from it.
  double Along(GeoPoint p) const {
    const GeoLeg first = earth_.Inverse(centre_, p);
    double a = first.distance * std::cos((first.course - course_) * kPi / 180);
    for (int step = 0; step < 50; ++step) {
      const GeoLeg leg = earth_.Inverse(At(a), p);
      const double move = leg.distance * std::cos((leg.course - CourseAt(a)) * kPi / 180);
      a += move;
      if (std::fabs(move) <= 1e-12 * std::max(1.0, std::fabs(a))) break;
    }
    return a;
  }

 private:
  static constexpr double kPi = 3.14159265358979323846;
  GeoPoint centre_;
  double course_;
  const EarthMeasure& earth_;
};

Result<SearchPattern> ObliqueCreepingLine(const SweepArea& area, const CreepingSettings& settings,
                                          const EarthMeasure& earth) {
  const GeoBox box = AreaBounds(area);
  const Axis axis({(box.north + box.south) / 2, (box.west + box.east) / 2}, settings.axis, earth);
  const std::vector<GeoPoint> edges = EdgePoints(area);
  AreaTest test(area);
  double lowest = 0, highest = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const double a = axis.Along(edges[i]);
    lowest = i == 0 ? a : std::min(lowest, a);
    highest = i == 0 ? a : std::max(highest, a);
  }
  const std::string noun = OneBox(area) ? "cell" : "area";
  const double extent = highest - lowest;
  if (settings.spacing > extent) {
    return Failure{"the spacing is larger than the " + noun + " (" + Hundredths(extent) +
                   " along the axis)"};
  }
  const long n = LegCount(extent, settings.spacing);
  if (n > kMostPatternLegs) {
    return Failure{"the spacing gives " + std::to_string(n) + " legs, more than " +
                   std::to_string(kMostPatternLegs)};
  }
  const double used = extent / static_cast<double>(n);
  std::vector<GeoPoint> points;
  bool anyLength = false;
  bool rightward = settings.startLeft;
  for (long i = 0; i < n; ++i) {
    const double a = lowest + (static_cast<double>(i) + 0.5) * used;
    const GeoPoint foot = axis.At(a);
    const Axis::Square leg = axis.SquareAt(a);
    // Beyond the farthest corner of the area's box (and a tenth more, for
    // its edges along parallels) the leg meets nothing of the area.
    double reach = 0;
    for (const GeoPoint& corner : {GeoPoint{box.north, box.west}, GeoPoint{box.north, box.east},
                                   GeoPoint{box.south, box.east}, GeoPoint{box.south, box.west}}) {
      reach = std::max(reach, earth.Inverse(foot, corner).distance);
    }
    reach = reach * 1.1 + used;
    const long steps = std::min<long>(4000, static_cast<long>(std::ceil(2 * reach / (used / 4))));
    const double h = 2 * reach / static_cast<double>(steps);
    // The stretches of the leg inside the area, each crossing to 1e-9.
    std::vector<Span> spans;
    const auto crossing = [&](double outside, double inside) {
      while (std::fabs(inside - outside) > 1e-10) {
        const double mid = (inside + outside) / 2;
        (test.Holds(leg.At(mid)) ? inside : outside) = mid;
      }
      return inside;
    };
    bool wasIn = false;
    double entered = 0;
    for (long k = 0; k <= steps; ++k) {
      const double t = -reach + static_cast<double>(k) * h;
      const bool in = test.Holds(leg.At(t));
      if (in && !wasIn) entered = crossing(t - h, t);
      if (!in && wasIn) spans.push_back({entered, crossing(t, t - h)});
      wasIn = in;
    }
    if (spans.empty()) continue;
    if (!rightward) std::reverse(spans.begin(), spans.end());
    for (const Span& s : spans) {
      const double from = s.from + used / 2, to = s.to - used / 2;
      if (to - from >= used * kShortestLegShare) {
        anyLength = true;
        points.push_back(leg.At(rightward ? from : to));
        points.push_back(leg.At(rightward ? to : from));
      } else {
        points.push_back(leg.At((s.from + s.to) / 2));
      }
    }
    rightward = !rightward;
  }
  if (!anyLength) return Failure{"the spacing leaves the legs no length across the " + noun};
  SearchPattern p = Joined(std::move(points), earth);
  p.spacingUsed = used;
  return p;
}

}  // namespace

Result<SearchPattern> CreepingLine(const SweepArea& area, const CreepingSettings& settings,
                                   const EarthMeasure& earth) {
  if (!ValidCourse(settings.axis)) return Failure{"the axis must be 0 to 360"};
  const double axis = settings.axis == 360 ? 0 : settings.axis;
  const bool left = settings.startLeft;
  // Legs across a cardinal axis: the parallel track from the corner behind
  // the axis on the first leg's side.
  const struct {
    double axis;
    bool eastWest;
    Corner left, right;
  } kCardinal[] = {
      {0, true, Corner::kSouthWest, Corner::kSouthEast},
      {90, false, Corner::kNorthWest, Corner::kSouthWest},
      {180, true, Corner::kNorthEast, Corner::kNorthWest},
      {270, false, Corner::kSouthEast, Corner::kNorthEast},
  };
  for (const auto& c : kCardinal) {
    if (axis != c.axis) continue;
    if (settings.wholeMinutes && !c.eastWest) {
      return Failure{"whole minutes are for east-west legs: an axis of 0 or 180"};
    }
    return ParallelTrack(
        area, {settings.spacing, c.eastWest, left ? c.left : c.right, settings.wholeMinutes},
        earth);
  }
  if (settings.wholeMinutes) {
    return Failure{"whole minutes are for east-west legs: an axis of 0 or 180"};
  }
  if (!Positive(settings.spacing)) return Failure{"the spacing must be greater than 0"};
  const GeoBox box = AreaBounds(area);
  if (box.north < box.south || box.east < box.west) return Failure{"the area is empty"};
  return ObliqueCreepingLine(area, settings, earth);
}

Result<SearchPattern> TrackLine(const std::vector<GeoPoint>& route, double spacing, int traversals,
                                bool returning, const EarthMeasure& earth) {
  if (!Positive(spacing)) return Failure{"the spacing must be greater than 0"};
  if (traversals != 1 && traversals != 3 && traversals != 5) {
    return Failure{"the traversals must be 1, 3 or 5"};
  }
  if (route.size() < 2) return Failure{"a route needs two points at least"};
  if (route.size() > kMostRouteWaypoints) {
    return Failure{"a route has at most " + std::to_string(kMostRouteWaypoints) + " points"};
  }
  const std::size_t last = route.size() - 1;
  // Each leg's course where it leaves its first point and where it comes to
  // its second.
  std::vector<double> leaving, arriving;
  for (std::size_t i = 0; i < last; ++i) {
    const GeoLeg out = earth.Inverse(route[i], route[i + 1]);
    if (out.distance <= 1e-9 * earth.UnitsPerNauticalMile()) {
      return Failure{"route points " + std::to_string(i + 1) + " and " + std::to_string(i + 2) +
                     " are in one place"};
    }
    if (out.distance > 5400 * earth.UnitsPerNauticalMile()) {
      return Failure{"the leg from route point " + std::to_string(i + 1) + " is over 5400 NM"};
    }
    leaving.push_back(out.course);
    arriving.push_back(WrapCourse(earth.Inverse(route[i + 1], route[i]).course + 180));
  }
  // At each point: the course square to the right of the route and how far
  // along it an offset of one lies.
  std::vector<double> square(route.size()), stretch(route.size(), 1);
  square[0] = WrapCourse(leaving[0] + 90);
  square[last] = WrapCourse(arriving[last - 1] + 90);
  for (std::size_t i = 1; i < last; ++i) {
    const double turn = std::remainder(leaving[i] - arriving[i - 1], 360);
    if (std::fabs(turn) > 120) {
      return Failure{"the route turns " +
                     std::to_string(static_cast<int>(std::lround(std::fabs(turn)))) +
                     " degrees at point " + std::to_string(i + 1) + ", more than 120"};
    }
    square[i] = WrapCourse(arriving[i - 1] + 90 + turn / 2);
    stretch[i] = 1 / std::cos(turn / 2 * 3.14159265358979323846 / 180);
  }
  const auto offsetLine = [&](double offset) {
    std::vector<GeoPoint> line;
    for (std::size_t i = 0; i < route.size(); ++i) {
      const double d = offset * stretch[i];
      line.push_back(d == 0 ? route[i] : SignedDirect(earth, route[i], square[i], d));
    }
    return line;
  };
  std::vector<double> offsets{0};
  for (int k = 1; 2 * k < traversals + 1; ++k) {
    offsets.push_back(k * spacing);
    offsets.push_back(-k * spacing);
  }
  std::vector<GeoPoint> points;
  bool forward = true;
  const auto fly = [&](std::vector<GeoPoint> line) {
    if (!forward) std::reverse(line.begin(), line.end());
    for (const GeoPoint& p : line) {
      if (!points.empty() && points.back().lat == p.lat && points.back().lon == p.lon) continue;
      points.push_back(p);
    }
    forward = !forward;
  };
  for (const double offset : offsets) {
    std::vector<GeoPoint> line = offsetLine(offset);
    // An offset line's legs keep the route's direction.
    for (std::size_t i = 0; offset != 0 && i < last; ++i) {
      const double course = earth.Inverse(line[i], line[i + 1]).course;
      if (std::fabs(std::remainder(course - leaving[i], 360)) > 90) {
        return Failure{"the leg from route point " + std::to_string(i + 1) +
                       " is too short for lines " + Hundredths(std::fabs(offset)) +
                       " off it at its turns"};
      }
    }
    fly(std::move(line));
  }
  if (returning) {
    forward = false;
    fly(route);
  }
  return Joined(std::move(points), earth);
}

Result<Done> SquareParameters(double spacing, int legs, double firstCourse,
                              const EarthMeasure& earth) {
  if (!Positive(spacing)) return Failure{"the spacing must be greater than 0"};
  if (legs < 1 || legs > kMostPatternLegs) {
    return Failure{"the legs must be 1 to " + std::to_string(kMostPatternLegs)};
  }
  const int longest = (legs + 1) / 2;  // spacings
  if (longest * spacing > kMostSquareLegNm * earth.UnitsPerNauticalMile() * (1 + 1e-12)) {
    return Failure{"the longest leg (" + std::to_string(longest) + " spacings) is over 100 NM"};
  }
  if (!ValidCourse(firstCourse)) return Failure{"the first course must be 0 to 360"};
  return Done{};
}

Result<Done> SectorParameters(double radius, double firstCourse, const EarthMeasure& earth) {
  if (!Positive(radius)) return Failure{"the radius must be greater than 0"};
  if (radius > kMostSectorRadiusNm * earth.UnitsPerNauticalMile() * (1 + 1e-12)) {
    return Failure{"the radius is over 50 NM"};
  }
  if (!ValidCourse(firstCourse)) return Failure{"the first course must be 0 to 360"};
  return Done{};
}

Result<SearchPattern> ExpandingSquare(GeoPoint datum, double spacing, int legs, double firstCourse,
                                      bool left, const EarthMeasure& earth) {
  if (Result<Done> valid = SquareParameters(spacing, legs, firstCourse, earth); !valid) {
    return valid.error();
  }
  std::vector<GeoPoint> points{datum};
  for (int k = 0; k < legs; ++k) {
    const double course = WrapCourse(firstCourse + (left ? -90.0 : 90.0) * k);
    const int spacings = k / 2 + 1;  // 1, 1, 2, 2, 3, 3 ...
    points.push_back(earth.Direct(points.back(), course, spacings * spacing));
  }
  return Joined(std::move(points), earth);
}

Result<SearchPattern> SectorSearch(GeoPoint datum, double radius, double firstCourse,
                                   const EarthMeasure& earth) {
  if (Result<Done> valid = SectorParameters(radius, firstCourse, earth); !valid) {
    return valid.error();
  }
  const auto at = [&](double turn) {
    return earth.Direct(datum, WrapCourse(firstCourse + turn), radius);
  };
  return Joined({datum, at(0), at(60), datum, at(240), at(300), datum, at(120), at(180), datum},
                earth);
}

}  // namespace kalderun

#include "calc/search_pattern.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kalderun {

namespace {

// Fills the legs and the track distance from the waypoints.
SearchPattern Joined(std::vector<GeoPoint> waypoints, const EarthMeasure& earth) {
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
  const double q = extent / spacing;
  const double whole = std::round(q);
  if (std::fabs(q - whole) <= 1e-9 * std::max(1.0, q)) return static_cast<long>(whole);
  return static_cast<long>(std::ceil(q));
}

}  // namespace

Result<SearchPattern> ParallelTrack(const GeoBox& box, double spacing, bool eastWestLegs,
                                    Corner start, const EarthMeasure& earth) {
  if (!Positive(spacing)) return Failure{"the spacing must be greater than 0"};
  const bool fromNorth = start == Corner::kNorthWest || start == Corner::kNorthEast;
  const bool fromWest = start == Corner::kNorthWest || start == Corner::kSouthWest;
  const GeoPoint northWest{box.north, box.west};
  const double northSouth = earth.Inverse(GeoPoint{box.south, box.west}, northWest).distance;
  const double nearEquator = std::fabs(box.north) < std::fabs(box.south) ? box.north : box.south;
  const double eastWest = (box.east - box.west) * earth.ParallelUnitsPerDegree(nearEquator);
  const double across = eastWestLegs ? northSouth : eastWest;
  if (spacing > across) {
    return Failure{"the spacing is larger than the cell (" + Hundredths(across) +
                   " across the legs)"};
  }
  const long n = LegCount(across, spacing);
  if (n > kMostPatternLegs) {
    return Failure{"the spacing gives " + std::to_string(n) + " legs, more than " +
                   std::to_string(kMostPatternLegs)};
  }
  const double used = across / static_cast<double>(n);
  std::vector<GeoPoint> points;
  // The legs alternate: the first from the start corner's side.
  bool forward = true;
  if (eastWestLegs) {
    const GeoPoint edge{fromNorth ? box.north : box.south, box.west};
    for (long i = 0; i < n; ++i) {
      const double lat =
          earth.Direct(edge, fromNorth ? 180 : 0, (static_cast<double>(i) + 0.5) * used).lat;
      const double inset = used / 2 / earth.ParallelUnitsPerDegree(lat);
      if (box.west + inset >= box.east - inset) {
        return Failure{"the spacing leaves the legs no length across the cell"};
      }
      GeoPoint west{lat, box.west + inset}, east{lat, box.east - inset};
      const bool eastward = fromWest == forward;
      points.push_back(eastward ? west : east);
      points.push_back(eastward ? east : west);
      forward = !forward;
    }
  } else {
    const double step = (box.east - box.west) / static_cast<double>(n);
    for (long i = 0; i < n; ++i) {
      const double offset = (static_cast<double>(i) + 0.5) * step;
      const double lon = fromWest ? box.west + offset : box.east - offset;
      const GeoPoint north = earth.Direct(GeoPoint{box.north, lon}, 180, used / 2);
      const GeoPoint south = earth.Direct(GeoPoint{box.south, lon}, 0, used / 2);
      if (south.lat >= north.lat) {
        return Failure{"the spacing leaves the legs no length across the cell"};
      }
      const GeoPoint n1{north.lat, lon}, s1{south.lat, lon};
      const bool southward = fromNorth == forward;
      points.push_back(southward ? n1 : s1);
      points.push_back(southward ? s1 : n1);
      forward = !forward;
    }
  }
  SearchPattern p = Joined(std::move(points), earth);
  p.spacingUsed = used;
  return p;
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

// A position and a latitude-longitude box: the one pair of each that the
// calculations, the map writers and the briefing sheets share. Decimal
// degrees, north and east positive.
#pragma once

#include <algorithm>

namespace kalderun {

struct GeoPoint {
  double lat = 0;  // [-90, 90]
  double lon = 0;  // [-180, 180)
};

// North above south, west of east; no box crosses the antimeridian.
struct GeoBox {
  double north = 0;
  double south = 0;
  double west = 0;
  double east = 0;
};

// The box {-90, 90, 180, -180} holds nothing: growing it by a point gives
// that point's box.
inline constexpr GeoBox kEmptyGeoBox{-90, 90, 180, -180};

// Grows the box to hold the point (or the other box).
inline void Grow(GeoBox& box, const GeoPoint& p) {
  box.north = std::max(box.north, p.lat);
  box.south = std::min(box.south, p.lat);
  box.west = std::min(box.west, p.lon);
  box.east = std::max(box.east, p.lon);
}
inline void Grow(GeoBox& box, const GeoBox& other) {
  box.north = std::max(box.north, other.north);
  box.south = std::min(box.south, other.south);
  box.west = std::min(box.west, other.west);
  box.east = std::max(box.east, other.east);
}

// Edges included.
inline bool Within(const GeoBox& box, const GeoPoint& p) {
  return p.lat <= box.north && p.lat >= box.south && p.lon >= box.west && p.lon <= box.east;
}

}  // namespace kalderun

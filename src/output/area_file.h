// A search area drawn on a map: the polygons of a GeoJSON file (RFC 7946:
// Polygon, MultiPolygon, in a Feature, a FeatureCollection or a
// GeometryCollection) or of a KML file (every Polygon, its outer and inner
// boundaries). Other geometries (points, lines) are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calc/result.h"
#include "calc/search_area.h"

namespace kalderun::output {

// The polygons of an area file's bytes, or the reason there are none.
// The bytes are KML when their first character that is not blank is "<",
// GeoJSON otherwise.
Result<SearchPolygons> ReadAreaText(std::string_view bytes);

// What both readers take: an area file nests at most kMostAreaDepth deep (a
// polygon needs four levels of coordinates, a MultiPolygon in a Feature of a
// FeatureCollection eight levels of GeoJSON, a KML polygon in a few folders
// a dozen elements; deeper input is refused before it is walked), and each
// of its points is finite and within [-90, 90] and [-180, 180].
inline constexpr int kMostAreaDepth = 32;
bool OnTheGlobe(const GeoPoint& p);

}  // namespace kalderun::output

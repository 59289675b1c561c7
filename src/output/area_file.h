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

}  // namespace kalderun::output

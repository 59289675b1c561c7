// A search area drawn on a map: the polygons of a GeoJSON file (RFC 7946:
// Polygon, MultiPolygon, in a Feature, a FeatureCollection or a
// GeometryCollection) or of a KML file (every Polygon, its outer and inner
// boundaries). Other geometries (points, lines) are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calc/search_area.h"

namespace kalderun::locate {

enum class AreaFileError {
  kNone,
  kCannotOpen,  // missing, not a regular file, unreadable or too large
  kNotAnArea,   // read, but no polygon in it or a malformed one
};

// The polygons of the file at `path`; nullopt with the reason in `why`.
// A file is KML when its first character that is not blank is "<", GeoJSON
// otherwise.
std::optional<SearchPolygons> ReadAreaFile(const std::string& path, std::string& why,
                                           AreaFileError& error);

// The same from the file's bytes.
std::optional<SearchPolygons> ReadAreaText(std::string_view bytes, std::string& why);

}  // namespace kalderun::locate

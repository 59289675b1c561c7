/*
 * Turns the bytes of an area file into a list of polygons, or the reason there are none.
 * ReadAreaText picks the KML or the GeoJSON reader by the first character that is not blank.
 * GeoJSON has its nesting counted on the raw bytes, is then parsed, and is walked by ReadGeometry,
 * which adds the polygons it meets at any level to one shared list. The first malformed part ends
 * the reading, and the polygons gathered until then are dropped.
 */
#include "output/area_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "output/xml_formats.h"

namespace kalderun::output {

namespace {

using nlohmann::json;

// How deep the GeoJSON's arrays and objects nest, counted on its bytes
// (brackets inside strings are text); stops counting past kMostAreaDepth.
int JsonDepth(std::string_view bytes) {
  int depth = 0;
  int most = 0;
  bool inString = false;
  // Ends at the first level past the limit, so for deeper input the result is kMostAreaDepth + 1,
  // which is enough for the caller's comparison.
  for (std::size_t i = 0; i < bytes.size() && most <= kMostAreaDepth; ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and a bracket after it
        // still counts as text.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      // Unmatched closing brackets can take this below zero; such text is not JSON, and the parser
      // refuses it afterwards.
      --depth;
    }
  }
  return most;
}

// Longitude comes first: [10, 50] is 50 north, 10 east, and [10, 95] is refused. Further elements,
// such as an altitude, are ignored. Use `p` only when this returns true, as it is filled before
// the range check.
bool ReadPosition(const json& position, GeoPoint& p) {
  if (!position.is_array() || position.size() < 2 || !position[0].is_number() ||
      !position[1].is_number()) {
    return false;
  }
  p.lon = position[0].get<double>();
  p.lat = position[1].get<double>();
  return OnTheGlobe(p);
}

// One bad position fails the whole polygon, so a search area is not read with a corner left out.
Result<std::vector<GeoRing>> ReadPolygon(const json& rings) {
  if (!rings.is_array() || rings.empty()) {
    return Failure{"a Polygon's coordinates are not a list of rings"};
  }
  std::vector<GeoRing> polygon;
  for (const json& ring : rings) {
    GeoRing points;
    if (!ring.is_array()) return Failure{"a Polygon's ring is not a list of positions"};
    for (const json& position : ring) {
      GeoPoint p;
      if (!ReadPosition(position, p)) {
        return Failure{"a Polygon's position is not [longitude, latitude]: " + position.dump()};
      }
      points.push_back(p);
    }
    polygon.push_back(std::move(points));
  }
  return polygon;
}

// The polygons of a geometry added to `out`. Recursive, within the nesting
// ReadGeoJson has bounded.
Result<Done> ReadGeometry(const json& geometry, SearchPolygons& out) {
  // Other values that are not objects add nothing either: a document of [1, 2] gets through here
  // and is refused by ReadAreaText for holding no polygon.
  if (!geometry.is_object()) return Done{};  // a null geometry
  const auto type = geometry.find("type");
  if (type == geometry.end() || !type->is_string()) {
    return Failure{"a GeoJSON object without a type"};
  }
  const std::string& t = type->get_ref<const std::string&>();
  // A member that is absent reads as null, so one type check covers both a missing and a mistyped
  // member. The static null keeps the returned reference valid after the call.
  const auto member = [&](const char* name) -> const json& {
    static const json kNull;
    const auto it = geometry.find(name);
    return it == geometry.end() ? kNull : *it;
  };
  if (t == "FeatureCollection") {
    if (!member("features").is_array()) return Failure{"a FeatureCollection without features"};
    for (const json& f : member("features")) {
      if (Result<Done> read = ReadGeometry(f, out); !read) return read;
    }
  } else if (t == "Feature") {
    // A Feature without a geometry passes null on and so adds nothing, without failing.
    return ReadGeometry(member("geometry"), out);
  } else if (t == "GeometryCollection") {
    if (!member("geometries").is_array()) {
      return Failure{"a GeometryCollection without geometries"};
    }
    for (const json& g : member("geometries")) {
      if (Result<Done> read = ReadGeometry(g, out); !read) return read;
    }
  } else if (t == "Polygon") {
    Result<std::vector<GeoRing>> polygon = ReadPolygon(member("coordinates"));
    if (!polygon) return polygon.error();
    out.polygons.push_back(std::move(*polygon));
  } else if (t == "MultiPolygon") {
    if (!member("coordinates").is_array()) {
      return Failure{"a MultiPolygon's coordinates are not a list of polygons"};
    }
    for (const json& rings : member("coordinates")) {
      Result<std::vector<GeoRing>> polygon = ReadPolygon(rings);
      if (!polygon) return polygon.error();
      out.polygons.push_back(std::move(*polygon));
    }
  }
  // Types not named above, points and lines among them, arrive here with nothing added.
  return Done{};
}

Result<SearchPolygons> ReadGeoJson(std::string_view bytes) {
  // Has to come before the walk, since ReadGeometry calls itself once for each level of nested
  // collections.
  if (JsonDepth(bytes) > kMostAreaDepth) {
    return Failure{"the GeoJSON is nested deeper than " + std::to_string(kMostAreaDepth) +
                   " levels"};
  }
  // The last argument turns exceptions off: a syntax error gives a discarded value, tested next.
  const json doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded()) return Failure{"the area file is neither GeoJSON nor KML"};
  SearchPolygons out;
  if (Result<Done> read = ReadGeometry(doc, out); !read) return read.error();
  return out;
}

}  // namespace

Result<SearchPolygons> ReadAreaText(std::string_view bytes) {
  // A UTF-8 byte order mark is not among the blanks skipped below; left in place, it would hide
  // the "<" and send KML to the GeoJSON reader.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
  // Empty or blank input finds no character, goes to the GeoJSON reader and fails there as
  // unparsable.
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  Result<SearchPolygons> area = first != std::string_view::npos && bytes[first] == '<'
                                    ? ReadKmlArea(bytes)
                                    : ReadGeoJson(bytes);
  if (!area) return area.error();
  // Covers both readers: a file that is well formed but holds only points or lines is a failure,
  // not an empty area.
  if (area->polygons.empty()) return Failure{"the area file holds no Polygon or MultiPolygon"};
  return std::move(*area);
}

// The limits themselves are included, so a pole and a longitude of 180 or -180 pass; a NaN or an
// infinity does not.
bool OnTheGlobe(const GeoPoint& p) {
  return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 &&
         std::fabs(p.lon) <= 180;
}

}  // namespace kalderun::output

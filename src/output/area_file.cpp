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
  for (std::size_t i = 0; i < bytes.size() && most <= kMostAreaDepth; ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

bool ReadPosition(const json& position, GeoPoint& p) {
  if (!position.is_array() || position.size() < 2 || !position[0].is_number() ||
      !position[1].is_number()) {
    return false;
  }
  p.lon = position[0].get<double>();
  p.lat = position[1].get<double>();
  return OnTheGlobe(p);
}

bool ReadPolygon(const json& rings, std::vector<GeoRing>& polygon, std::string& why) {
  if (!rings.is_array() || rings.empty()) {
    why = "a Polygon's coordinates are not a list of rings";
    return false;
  }
  for (const json& ring : rings) {
    GeoRing points;
    if (!ring.is_array()) {
      why = "a Polygon's ring is not a list of positions";
      return false;
    }
    for (const json& position : ring) {
      GeoPoint p;
      if (!ReadPosition(position, p)) {
        why = "a Polygon's position is not [longitude, latitude]: " + position.dump();
        return false;
      }
      points.push_back(p);
    }
    polygon.push_back(std::move(points));
  }
  return true;
}

// Recursive, within the nesting ReadGeoJson has bounded.
bool ReadGeometry(const json& geometry, SearchPolygons& out, std::string& why) {
  if (!geometry.is_object()) return true;  // a null geometry
  const auto type = geometry.find("type");
  if (type == geometry.end() || !type->is_string()) {
    why = "a GeoJSON object without a type";
    return false;
  }
  const std::string& t = type->get_ref<const std::string&>();
  const auto member = [&](const char* name) -> const json& {
    static const json kNull;
    const auto it = geometry.find(name);
    return it == geometry.end() ? kNull : *it;
  };
  if (t == "FeatureCollection") {
    if (!member("features").is_array()) {
      why = "a FeatureCollection without features";
      return false;
    }
    for (const json& f : member("features")) {
      if (!ReadGeometry(f, out, why)) return false;
    }
  } else if (t == "Feature") {
    return ReadGeometry(member("geometry"), out, why);
  } else if (t == "GeometryCollection") {
    if (!member("geometries").is_array()) {
      why = "a GeometryCollection without geometries";
      return false;
    }
    for (const json& g : member("geometries")) {
      if (!ReadGeometry(g, out, why)) return false;
    }
  } else if (t == "Polygon") {
    std::vector<GeoRing> polygon;
    if (!ReadPolygon(member("coordinates"), polygon, why)) return false;
    out.polygons.push_back(std::move(polygon));
  } else if (t == "MultiPolygon") {
    if (!member("coordinates").is_array()) {
      why = "a MultiPolygon's coordinates are not a list of polygons";
      return false;
    }
    for (const json& rings : member("coordinates")) {
      std::vector<GeoRing> polygon;
      if (!ReadPolygon(rings, polygon, why)) return false;
      out.polygons.push_back(std::move(polygon));
    }
  }
  return true;
}

std::optional<SearchPolygons> ReadGeoJson(std::string_view bytes, std::string& why) {
  if (JsonDepth(bytes) > kMostAreaDepth) {
    why = "the GeoJSON is nested deeper than " + std::to_string(kMostAreaDepth) + " levels";
    return std::nullopt;
  }
  const json doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded()) {
    why = "the area file is neither GeoJSON nor KML";
    return std::nullopt;
  }
  SearchPolygons out;
  if (!ReadGeometry(doc, out, why)) return std::nullopt;
  return out;
}

}  // namespace

Result<SearchPolygons> ReadAreaText(std::string_view bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
  std::string why;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  std::optional<SearchPolygons> area;
  if (first != std::string_view::npos && bytes[first] == '<') {
    Result<SearchPolygons> kml = ReadKmlArea(bytes);
    if (!kml) return kml.error();
    area = std::move(*kml);
  } else {
    area = ReadGeoJson(bytes, why);
    if (!area) return Failure{why};
  }
  if (area->polygons.empty()) return Failure{"the area file holds no Polygon or MultiPolygon"};
  return std::move(*area);
}

bool OnTheGlobe(const GeoPoint& p) {
  return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 &&
         std::fabs(p.lon) <= 180;
}

}  // namespace kalderun::output

#include "output/area_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace kalderun::output {

namespace {

using nlohmann::json;

// The deepest nesting an area file may have: a polygon needs four levels of
// coordinates, a MultiPolygon in a Feature of a FeatureCollection eight
// levels of GeoJSON, a KML polygon in a few folders a dozen elements.
// Deeper input is refused before it is walked.
constexpr int kMostDepth = 32;

// How deep the GeoJSON's arrays and objects nest, counted on its bytes
// (brackets inside strings are text); stops counting past kMostDepth.
int JsonDepth(std::string_view bytes) {
  int depth = 0;
  int most = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size() && most <= kMostDepth; ++i) {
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
  return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 &&
         std::fabs(p.lon) <= 180;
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
  if (JsonDepth(bytes) > kMostDepth) {
    why = "the GeoJSON is nested deeper than " + std::to_string(kMostDepth) + " levels";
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

// The element's name without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node c : node.children()) {
    if (LocalName(c) == name) return c;
  }
  return {};
}

// KML coordinates: "lon,lat[,alt]" tuples apart by white space.
bool ReadKmlRing(const pugi::xml_node& boundary, GeoRing& ring, std::string& why) {
  const pugi::xml_node coordinates = Child(Child(boundary, "LinearRing"), "coordinates");
  if (!coordinates) {
    why = "a KML boundary without LinearRing coordinates";
    return false;
  }
  const std::string text = coordinates.text().get();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string tuple = text.substr(i, end - i);
    i = end;
    json position = json::array();
    std::size_t start = 0;
    bool ok = true;
    while (ok && start <= tuple.size()) {
      const std::size_t comma = std::min(tuple.find(',', start), tuple.size());
      const std::string field = tuple.substr(start, comma - start);
      char* stop = nullptr;
      const double value = std::strtod(field.c_str(), &stop);
      ok = !field.empty() && stop == field.c_str() + field.size();
      position.push_back(value);
      start = comma + 1;
    }
    GeoPoint p;
    if (!ok || !ReadPosition(position, p)) {
      why = "a KML coordinate is not longitude,latitude: " + tuple;
      return false;
    }
    ring.push_back(p);
  }
  return true;
}

// A KML Polygon: its outer boundary and any inner ones.
bool ReadKmlPolygon(const pugi::xml_node& node, SearchPolygons& out, std::string& why) {
  std::vector<GeoRing> polygon(1);
  const pugi::xml_node outer = Child(node, "outerBoundaryIs");
  if (!outer) {
    why = "a KML Polygon without outerBoundaryIs";
    return false;
  }
  if (!ReadKmlRing(outer, polygon.front(), why)) return false;
  for (pugi::xml_node inner : node.children()) {
    if (LocalName(inner) != "innerBoundaryIs") continue;
    GeoRing ring;
    if (!ReadKmlRing(inner, ring, why)) return false;
    polygon.push_back(std::move(ring));
  }
  out.polygons.push_back(std::move(polygon));
  return true;
}

// Every Polygon under `root` in document order (a Polygon's own elements
// are its boundaries, not searched further), walked by the tree's links
// rather than by recursion; an element deeper than kMostDepth is refused.
bool KmlPolygons(const pugi::xml_node& root, SearchPolygons& out, std::string& why) {
  pugi::xml_node node = root.first_child();
  int depth = 1;
  while (node) {
    bool descend = false;
    if (node.type() == pugi::node_element) {
      if (depth > kMostDepth) {
        why = "the KML is nested deeper than " + std::to_string(kMostDepth) + " levels";
        return false;
      }
      if (LocalName(node) == "Polygon") {
        if (!ReadKmlPolygon(node, out, why)) return false;
      } else {
        descend = static_cast<bool>(node.first_child());
      }
    }
    if (descend) {
      node = node.first_child();
      ++depth;
      continue;
    }
    // The next sibling, or that of the nearest ancestor that has one.
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
  return true;
}

std::optional<SearchPolygons> ReadKml(std::string_view bytes, std::string& why) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    why = std::string("the KML is not well-formed XML: ") + parsed.description() + " at byte " +
          std::to_string(parsed.offset);
    return std::nullopt;
  }
  SearchPolygons out;
  if (!KmlPolygons(doc, out, why)) return std::nullopt;
  return out;
}

}  // namespace

Result<SearchPolygons> ReadAreaText(std::string_view bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
  std::string why;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  std::optional<SearchPolygons> area;
  if (first != std::string_view::npos && bytes[first] == '<') {
    area = ReadKml(bytes, why);
  } else {
    area = ReadGeoJson(bytes, why);
  }
  if (!area) return Failure{why};
  if (area->polygons.empty()) return Failure{"the area file holds no Polygon or MultiPolygon"};
  return std::move(*area);
}

}  // namespace kalderun::output

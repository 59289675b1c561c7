// An area file's KML through pugixml: every Polygon, its outer and inner
// boundaries.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "output/area_file.h"
#include "output/xml_formats.h"

namespace kalderun::output {

namespace {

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
Result<GeoRing> ReadKmlRing(const pugi::xml_node& boundary) {
  const pugi::xml_node coordinates = Child(Child(boundary, "LinearRing"), "coordinates");
  if (!coordinates) return Failure{"a KML boundary without LinearRing coordinates"};
  GeoRing ring;
  const std::string text = coordinates.text().get();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string tuple = text.substr(i, end - i);
    i = end;
    std::vector<double> position;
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
    const GeoPoint p = position.size() >= 2 ? GeoPoint{position[1], position[0]} : GeoPoint{};
    if (!ok || position.size() < 2 || !OnTheGlobe(p)) {
      return Failure{"a KML coordinate is not longitude,latitude: " + tuple};
    }
    ring.push_back(p);
  }
  return ring;
}

// A KML Polygon: its outer boundary and any inner ones.
Result<std::vector<GeoRing>> ReadKmlPolygon(const pugi::xml_node& node) {
  const pugi::xml_node outer = Child(node, "outerBoundaryIs");
  if (!outer) return Failure{"a KML Polygon without outerBoundaryIs"};
  Result<GeoRing> outerRing = ReadKmlRing(outer);
  if (!outerRing) return outerRing.error();
  std::vector<GeoRing> polygon{std::move(*outerRing)};
  for (pugi::xml_node inner : node.children()) {
    if (LocalName(inner) != "innerBoundaryIs") continue;
    Result<GeoRing> ring = ReadKmlRing(inner);
    if (!ring) return ring.error();
    polygon.push_back(std::move(*ring));
  }
  return polygon;
}

// Every Polygon under `root` in document order (a Polygon's own elements
// are its boundaries, not searched further), walked by the tree's links
// rather than by recursion; an element deeper than kMostAreaDepth is refused.
Result<SearchPolygons> KmlPolygons(const pugi::xml_node& root) {
  SearchPolygons out;
  pugi::xml_node node = root.first_child();
  int depth = 1;
  while (node) {
    bool descend = false;
    if (node.type() == pugi::node_element) {
      if (depth > kMostAreaDepth) {
        return Failure{"the KML is nested deeper than " + std::to_string(kMostAreaDepth) +
                       " levels"};
      }
      if (LocalName(node) == "Polygon") {
        Result<std::vector<GeoRing>> polygon = ReadKmlPolygon(node);
        if (!polygon) return polygon.error();
        out.polygons.push_back(std::move(*polygon));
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
  return out;
}

}  // namespace

Result<SearchPolygons> ReadKmlArea(std::string_view bytes) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    return Failure{std::string("the KML is not well-formed XML: ") + parsed.description() +
                   " at byte " + std::to_string(parsed.offset)};
  }
  return KmlPolygons(doc);
}

}  // namespace kalderun::output

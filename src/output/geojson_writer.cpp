// GeoJSON (RFC 7946): one FeatureCollection for the run, a feature a line.
// Positions [lon, lat]; polygon rings closed and counter-clockwise.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "output/map_writer.h"

namespace kalderun::output {

namespace {

using nlohmann::ordered_json;

// Builds the run's map records into features and appends them to the caller's string as text, so
// the finished features are not kept here. A callback gathers its properties, wraps them with
// Properties, Geometry and Feature, and hands the result to Add, which writes the separator and
// the dump. Two members last between calls: first_ decides the separator and the closing text, and
// layer_ marks what is added after a Layer. Begin has to come before the first feature and End
// after the last, or the brackets do not match.
ordered_json Position(double lat, double lon) {
  return ordered_json::array({lon, lat});
}

// A value holding none of the three types becomes JSON null, so its key stays in the feature
// without a value.
ordered_json FromValue(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* i = std::get_if<long long>(&value)) return *i;
  return nullptr;
}

// Appends dumped JSON with DEL and the C1 controls (U+007F to U+009F),
// which the dump leaves raw, escaped as \u007f ... \u009f, as JSON Lines
// writes them. Outside its strings the dump is ASCII without DEL, so every
// one of them is in a string.
void AppendEscapingControls(std::string& out, std::string_view dumped) {
  static const char kHex[] = "0123456789abcdef";
  // Room for the text as it stands. An escape takes six bytes in place of one or two, so the
  // string may still grow past this.
  out.reserve(out.size() + dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto c = static_cast<unsigned char>(dumped[i]);
    unsigned code = 0;
    if (c == 0x7F) {
      // DEL is a single byte in UTF-8, so the byte is its own code: 0x7F gives the digits 7 and f.
      code = c;
    } else if (c == 0xC2 && i + 1 < dumped.size() &&
               static_cast<unsigned char>(dumped[i + 1]) < 0xA0) {
      code = static_cast<unsigned char>(dumped[++i]);
    } else {
      out += dumped[i];
      continue;
    }
    out += "\\u00";
    // The high four bits, then the low four. The code is at most 0x9F, so two digits after the
    // fixed 00 are enough.
    out += kHex[code >> 4];
    out += kHex[code & 15];
  }
}

template <class T>
ordered_json Maybe(const std::optional<T>& value) {
  // Both arms are spelled as ordered_json because the conditional needs one type. An empty
  // optional gives null, not a missing key.
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Returns a Polygon's whole coordinates, a list holding one ring of five positions, the first
// repeated to close it. The overload below returns a bare ring, which its caller has to collect
// into such a list.
ordered_json Ring(const GeoBox& b) {
  // Counter-clockwise from the south-west corner.
  return ordered_json::array({ordered_json::array(
      {Position(b.south, b.west), Position(b.south, b.east), Position(b.north, b.east),
       Position(b.north, b.west), Position(b.south, b.west)})});
}

// A polygon's ring, closed and turned as RFC 7946 wants it.
ordered_json Ring(const std::vector<GeoPoint>& ring, bool outer) {
  // Made an array from the start, since a default value is null and a ring without points would
  // stay null.
  ordered_json positions = ordered_json::array();
  for (const GeoPoint& p : ClosedRing(ring, outer)) positions.push_back(Position(p.lat, p.lon));
  return positions;
}

// Takes both parts by value, so a caller can move in properties it is done with or pass a copy of
// those it still needs. A nullptr geometry becomes JSON null, which is how Failure and an Area
// without shapes say that they have no position.
ordered_json Feature(ordered_json geometry, ordered_json properties) {
  ordered_json feature;
  feature["type"] = "Feature";
  feature["geometry"] = std::move(geometry);
  feature["properties"] = std::move(properties);
  return feature;
}

ordered_json Geometry(const char* type, ordered_json coordinates) {
  ordered_json geometry;
  geometry["type"] = type;
  geometry["coordinates"] = std::move(coordinates);
  return geometry;
}

ordered_json Properties(const char* kind, long long target) {
  // The object keeps its keys in order of insertion, so kind and target come before whatever the
  // caller adds.
  ordered_json properties;
  properties["kind"] = kind;
  properties["target"] = target;
  return properties;
}

class GeoJsonWriter : public MapWriter {
 public:
  // Leaves the object and its array open and ends without a line break, as Add puts one before
  // each feature.
  void Begin(std::string& out) override { out += "{\"type\":\"FeatureCollection\",\"features\":["; }

  Result<Done> Target(const MapTarget& t, std::string& out) override {
    {
      ordered_json p = Properties("target", t.number);
      // A field named like a key already there replaces that key's value, since an object holds a
      // key once.
      for (const Field& f : t.fields) p[f.name] = FromValue(f.value);
      Add(out, Feature(Geometry("Point", Position(t.lat, t.lon)), std::move(p)));
    }
    if (t.cell) {
      const MapCell& c = *t.cell;
      ordered_json p = Properties("cell", t.number);
      p["label"] = c.label;
      p["chart"] = c.chart;
      p["chart_ident"] = c.chartIdent;
      p["grid"] = c.grid;
      // Passes a copy, because the quarter's feature below starts from the same properties.
      Add(out, Feature(Geometry("Polygon", Ring(c.cell)), p));
      if (c.quarter != 0) {
        // Overwrites what differs and keeps the chart and grid: a cell labelled 12 with quarter B
        // becomes a second feature of kind quarter, labelled 12B.
        p["kind"] = "quarter";
        p["label"] = c.label + c.quarter;
        p["quarter"] = std::string(1, c.quarter);
        Add(out, Feature(Geometry("Polygon", Ring(c.quarterBox)), std::move(p)));
      }
    }
    for (const MapStation& s : t.stations) {
      ordered_json p = Properties("station", t.number);
      p["ident"] = s.ident;
      p["name"] = s.name;
      p["type"] = Maybe(s.type);
      p["freq"] = Maybe(s.freq);
      p["distance"] = s.distance;
      p["bearing_true"] = s.bearingTrue;
      p["radial_magnetic"] = Maybe(s.radialMagnetic);
      Add(out, Feature(Geometry("Point", Position(s.lat, s.lon)), p));
      ordered_json radial = Properties("radial", t.number);
      radial["ident"] = s.ident;
      radial["distance"] = s.distance;
      radial["bearing_true"] = s.bearingTrue;
      // Read from the station's properties after they were added, which is why they are copied
      // into that feature and not moved.
      radial["radial_magnetic"] = p["radial_magnetic"];
      Add(out, Feature(Geometry("LineString", ordered_json::array({Position(s.lat, s.lon),
                                                                   Position(t.lat, t.lon)})),
                       std::move(radial)));
    }
    for (const MapAirport& a : t.airports) {
      ordered_json p = Properties("airport", t.number);
      p["ident"] = a.ident;
      p["name"] = a.name;
      p["distance"] = a.distance;
      p["bearing_true"] = a.bearingTrue;
      p["bearing_magnetic"] = a.bearingMagnetic;
      Add(out, Feature(Geometry("Point", Position(a.lat, a.lon)), std::move(p)));
    }
    return Done{};
  }

  // The pattern's waypoints and its track, the base and the transit legs
  // from it and back to it.
  Result<Done> Route(const MapRoute& route, std::string& out) override {
    ordered_json line = ordered_json::array();
    std::size_t seq = 0;
    bool baseWritten = false;
    for (const MapRoutePoint& p : route.points) {
      ordered_json properties;
      if (p.base) {
        // A route that comes back to its base holds it twice, and only the first gets a feature.
        // Bases take no seq and stay out of the track: base, A, B, base numbers A as 1 and B as 2
        // and draws the track from A to B.
        if (baseWritten) continue;
        baseWritten = true;
        properties["kind"] = "base";
        properties["route"] = route.name;
        properties["name"] = p.name;
        properties["ident"] = p.ident;
        properties["description"] = p.description;
      } else {
        properties["kind"] = "waypoint";
        properties["route"] = route.name;
        properties["seq"] = ++seq;
        properties["name"] = p.name;
        properties["description"] = p.description;
        line.push_back(Position(p.lat, p.lon));
      }
      if (!p.time.empty()) properties["time"] = p.time;
      Add(out, Feature(Geometry("Point", Position(p.lat, p.lon)), std::move(properties)));
    }
    ordered_json properties;
    properties["kind"] = "track";
    properties["route"] = route.name;
    properties["description"] = route.description;
    for (const Field& f : route.fields) properties[f.name] = FromValue(f.value);
    Add(out, Feature(Geometry("LineString", std::move(line)), std::move(properties)));
    for (std::size_t i = 0; i + 1 < route.points.size(); ++i) {
      const MapRoutePoint& from = route.points[i];
      const MapRoutePoint& to = route.points[i + 1];
      // A leg is kept with the point it leaves from. Legs between two waypoints are skipped, as
      // the track already draws them, so base, A, B, base gives base to A and B to base. A point
      // without a leg gives no transit.
      if ((!from.base && !to.base) || !from.leg) continue;
      ordered_json transit;
      transit["kind"] = "transit";
      transit["route"] = route.name;
      transit["from"] = from.base ? from.ident : from.name;
      transit["to"] = to.base ? to.ident : to.name;
      transit["course_true"] = from.leg->courseTrue;
      transit["course_magnetic"] = from.leg->courseMagnetic;
      transit["distance"] = from.leg->distance;
      transit["time_minutes"] = Maybe(from.leg->minutes);
      Add(out, Feature(Geometry("LineString", ordered_json::array({Position(from.lat, from.lon),
                                                                   Position(to.lat, to.lon)})),
                       std::move(transit)));
    }
    return Done{};
  }

  void Area(const MapArea& area, std::string& out) override {
    ordered_json properties;
    properties["kind"] = "area";
    properties["name"] = area.name;
    properties["description"] = area.description;
    for (const Field& f : area.fields) properties[f.name] = FromValue(f.value);
    for (const auto& polygon : area.polygons) {
      ordered_json rings = ordered_json::array();
      // The first ring is the outer boundary and the rest are holes, which RFC 7946 turns the
      // other way; the flag tells ClosedRing which it has.
      for (std::size_t i = 0; i < polygon.size(); ++i) rings.push_back(Ring(polygon[i], i == 0));
      // Each polygon is a feature of its own with a copy of the same properties.
      Add(out, Feature(Geometry("Polygon", std::move(rings)), properties));
    }
    if (!area.line.empty()) {
      ordered_json line = ordered_json::array();
      for (const GeoPoint& p : area.line) line.push_back(Position(p.lat, p.lon));
      Add(out, Feature(Geometry("LineString", std::move(line)), properties));
    }
    // An area without any shape still gets a feature, so that its name, description and fields
    // reach the output.
    if (area.polygons.empty() && area.line.empty()) Add(out, Feature(nullptr, properties));
  }

  Result<Done> Cell(const MapAreaCell& c, std::string& out) override {
    ordered_json p;
    p["kind"] = "cell";
    p["number"] = c.number;
    p["label"] = c.Label();
    // A quarter of 0 means none and becomes null. The character is made a string first, since the
    // library would store a bare char as a number.
    p["quarter"] = c.cell.quarter != 0 ? ordered_json(std::string(1, c.cell.quarter)) : nullptr;
    p["chart"] = c.cell.chart;
    p["chart_ident"] = c.cell.chartIdent;
    p["grid"] = c.cell.grid;
    p["coverage"] = c.coverage;
    p["distance"] = Maybe(c.distance);
    Add(out, Feature(Geometry("Polygon", Ring(c.Listed())), std::move(p)));
    return Done{};
  }

  void Layer(const MapLayer& layer, std::string& out) override {
    layer_.clear();
    ordered_json p;
    p["kind"] = "subarea";
    p["name"] = layer.name;
    p["description"] = layer.description;
    for (const Field& f : layer.fields) p[f.name] = FromValue(f.value);
    // Set before Add, so the layer's own point carries the subarea key too. It holds for every
    // later feature until the next Layer.
    layer_ = layer.name;
    Add(out, Feature(Geometry("Point", Position(layer.centre.lat, layer.centre.lon)), p));
  }

  void Failure(const MapFailure& f, std::string& out) override {
    ordered_json p = Properties("error", f.number);
    p["input"] = f.input;
    p["line"] = Maybe(f.line);
    p["error"] = f.error;
    Add(out, Feature(nullptr, std::move(p)));
  }

  void End(std::string& out, const std::function<void()>&) override {
    // Without features the array closes on Begin's line as an empty list; otherwise the bracket
    // gets a line of its own.
    out += first_ ? "]}\n" : "\n]}\n";
  }

 private:
  void Add(std::string& out, ordered_json feature) {
    // The comma goes before a feature and not after it, so no feature needs to know whether it is
    // the last.
    out += first_ ? "\n" : ",\n";
    first_ = false;
    if (!layer_.empty()) feature["properties"]["subarea"] = layer_;
    // Text that is not UTF-8 becomes U+FFFD rather than failing the run.
    AppendEscapingControls(out,
                           feature.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  }

  bool first_ = true;
  std::string layer_;  // the layer of what is added, from Layer
};

}  // namespace

std::unique_ptr<MapWriter> NewGeoJsonWriter() {
  return std::make_unique<GeoJsonWriter>();
}

}  // namespace kalderun::output

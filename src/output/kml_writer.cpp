// KML 2.2: a Folder per target holding its Placemarks (the target, the cell
// named by its label, the quarter, each station with its radial, each
// airport), styled so that they look different, with the fields in
// ExtendedData (but a station's or airport's name is its description:
// readers take a field "name" for the Placemark's own). Only what ForeFlight reads too: Point,
// LineString, Polygon, and Style with IconStyle, LineStyle and PolyStyle.

#include <optional>
#include <string>

#include "output/numbers.h"
#include "output/xml_formats.h"
#include "output/xml_stream.h"

namespace kalderun::output {

namespace {

// Writes the run's records as one KML document through an XmlStream, which the callbacks drain
// into the caller's string. StartPlacemark leaves a Placemark and its ExtendedData open, Data
// calls fill it, one End closes the data, the geometry follows, and a last End closes the
// Placemark. Begin has to run first, since it defines the styles that Placemarks refer to by id.
// The folders of Area and Layer stay open between calls so that later cells land inside them, and
// two flags tell End which ones to close.
std::string Coordinates(double lat, double lon) {
  return Decimal(lon) + "," + Decimal(lat);
}

// Five tuples for four corners, longitude first in each, with a space between tuples and none
// inside one, since white space is what separates them.
std::string Ring(const GeoBox& b) {
  // Counter-clockwise from the south-west corner, closed.
  return Coordinates(b.south, b.west) + " " + Coordinates(b.south, b.east) + " " +
         Coordinates(b.north, b.east) + " " + Coordinates(b.north, b.west) + " " +
         Coordinates(b.south, b.west);
}

std::string Line(const std::vector<GeoPoint>& points) {
  std::string text;
  // The space goes before every tuple but the first, so the text has none at either end. No points
  // give an empty text.
  for (const GeoPoint& p : points) text += (text.empty() ? "" : " ") + Coordinates(p.lat, p.lon);
  return text;
}

// Numbers with a fraction go through Decimal, while whole ones are printed as they are. A value of
// no listed type gives an empty text, so its Data element is still written.
std::string Text(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* d = std::get_if<double>(&value)) return Decimal(*d);
  if (const auto* i = std::get_if<long long>(&value)) return std::to_string(*i);
  return "";
}

// Chosen for optionals, while a Value takes the overload above. The branches are picked at compile
// time because std::to_string has no form for a string, and a plain if would not compile for one.
// Doubles go to Decimal, as std::to_string would always print six decimals.
template <class T>
std::string Text(const std::optional<T>& value) {
  if (!value) return "";
  if constexpr (std::is_same_v<T, std::string>) {
    return *value;
  } else if constexpr (std::is_same_v<T, double>) {
    return Decimal(*value);
  } else {
    return std::to_string(*value);
  }
}

class KmlWriter : public MapWriter {
 public:
  void Begin(std::string& out) override {
    xml_.StartDocument();
    xml_.Start("kml");
    xml_.Namespace("http://www.opengis.net/kml/2.2");
    xml_.Start("Document");
    // Style ids are the kinds that StartPlacemark is given, so a new kind needs a style here or
    // the name of an existing one passed along. Three kinds borrow: base takes airport, transit
    // takes track and subarea takes waypoint.
    xml_.Element("name", "kalderun");
    // Colours are aabbggrr.
    IconStyle("target", "ff0000ff", "1.2");
    // Read as aabbggrr, ffff5500 is opaque, with blue ff, green 55 and red 00, so a station is
    // blue and not orange.
    IconStyle("station", "ffff5500", "0.9");
    IconStyle("airport", "ff00aa00", "0.8");
    // The last colour is the fill, with alpha 40 of ff, about a quarter opaque, so the map shows
    // through the cell.
    LineStyle("cell", "ff0000ff", "3", "400000ff");
    LineStyle("quarter", "ff00a5ff", "2", "2000a5ff");
    // The fill's alpha is 00, so an area shows only its outline and does not tint the cells inside
    // it.
    LineStyle("area", "ffff00ff", "3", "00000000");
    IconStyle("waypoint", "ff00ffff", "0.8");
    LineStyle("radial", "ffff5500", "2");
    LineStyle("track", "ff00ffff", "3");
    xml_.Drain(out);
  }

  Result<Done> Target(const MapTarget& t, std::string& out) override {
    // Stays open until the end of the method, so that the cell, stations and airports are grouped
    // under the input they belong to.
    xml_.Start("Folder");
    xml_.Element("name", t.input);
    StartPlacemark("target " + std::to_string(t.number), "target");
    Data("target", std::to_string(t.number));
    for (const Field& f : t.fields) Data(f.name.c_str(), Text(f.value));
    EndPointPlacemark(t.lat, t.lon);
    if (t.cell) {
      const MapCell& c = *t.cell;
      // Handed to the private Area, which calls it while the ExtendedData is open. Cells of an
      // area go through the same method with other fields.
      const auto target = [&] { Data("target", std::to_string(t.number)); };
      Area(c.label, "cell", c, c.cell, target);
      if (c.quarter != 0) Area(c.label + c.quarter, "quarter", c, c.quarterBox, target);
    }
    for (const MapStation& s : t.stations) {
      StartPlacemark(s.ident, "station", s.name);
      Data("target", std::to_string(t.number));
      Data("ident", s.ident);
      Data("type", Text(s.type));
      Data("freq", Text(s.freq));
      Data("distance", Decimal(s.distance));
      Data("bearing_true", std::to_string(s.bearingTrue));
      Data("radial_magnetic", Text(s.radialMagnetic));
      EndPointPlacemark(s.lat, s.lon);

      // The radial's name joins the ident, the magnetic radial when there is one, and the
      // distance: ident ABC with radial 123 starts with ABC R123, and without a radial the
      // distance follows ABC directly.
      StartPlacemark(
          s.ident + (s.radialMagnetic ? " R" + std::to_string(*s.radialMagnetic) : std::string()) +
              " " + Decimal(s.distance),
          "radial");
      Data("target", std::to_string(t.number));
      Data("ident", s.ident);
      Data("distance", Decimal(s.distance));
      Data("bearing_true", std::to_string(s.bearingTrue));
      Data("radial_magnetic", Text(s.radialMagnetic));
      // Closes the ExtendedData. EndPointPlacemark cannot be used here, as it would write a point
      // in place of the line.
      xml_.End();
      LineString(Coordinates(s.lat, s.lon) + " " + Coordinates(t.lat, t.lon));
      xml_.End();
    }
    for (const MapAirport& a : t.airports) {
      StartPlacemark(a.ident, "airport", a.name);
      Data("target", std::to_string(t.number));
      Data("ident", a.ident);
      Data("distance", Decimal(a.distance));
      Data("bearing_true", std::to_string(a.bearingTrue));
      Data("bearing_magnetic", std::to_string(a.bearingMagnetic));
      EndPointPlacemark(a.lat, a.lon);
    }
    xml_.End();  // Folder
    xml_.Drain(out);
    return Done{};
  }

  // The pattern's waypoints and its track (with the pattern's fields), the
  // base and the transit legs from it and back to it.
  Result<Done> Route(const MapRoute& route, std::string& out) override {
    StartFolder(route.name, route.description);
    std::vector<GeoPoint> track;
    std::size_t seq = 0;
    bool baseWritten = false;
    for (const MapRoutePoint& p : route.points) {
      if (p.base) {
        // The base stands first and last in a route that returns to it, and a second Placemark
        // would lie on top of the first. Skipping it here leaves its legs alone, as the loop below
        // goes over all the points again.
        if (baseWritten) continue;
        baseWritten = true;
        StartPlacemark(p.name, "base", p.description, "airport");
        Data("ident", p.ident);
      } else {
        StartPlacemark(p.name, "waypoint", p.description);
        Data("seq", std::to_string(++seq));
        // Only waypoints enter the track and the numbering, so base, A, B, base draws A to B, with
        // A as 1 and B as 2.
        track.push_back({p.lat, p.lon});
      }
      if (!p.time.empty()) Data("time", p.time);
      EndPointPlacemark(p.lat, p.lon);
    }
    StartPlacemark(route.name, "track");
    for (const Field& f : route.fields) Data(f.name.c_str(), Text(f.value));
    xml_.End();
    LineString(Line(track));
    xml_.End();
    // The bound is written as i + 1 < size because size - 1 would wrap around for a route without
    // points.
    for (std::size_t i = 0; i + 1 < route.points.size(); ++i) {
      const MapRoutePoint& from = route.points[i];
      const MapRoutePoint& to = route.points[i + 1];
      // A leg belongs to the point it starts from. Those between two waypoints are in the track
      // already, so only legs touching a base are written, and none where the point has no leg.
      if ((!from.base && !to.base) || !from.leg) continue;
      const std::string fromName = from.base ? from.ident : from.name;
      const std::string toName = to.base ? to.ident : to.name;
      StartPlacemark(fromName + " to " + toName, "transit", std::nullopt, "track");
      Data("from", fromName);
      Data("to", toName);
      Data("course_true", Decimal(from.leg->courseTrue));
      Data("course_magnetic", Decimal(from.leg->courseMagnetic));
      Data("distance", Decimal(from.leg->distance));
      Data("time_minutes", Text(from.leg->minutes));
      xml_.End();
      LineString(Coordinates(from.lat, from.lon) + " " + Coordinates(to.lat, to.lon));
      xml_.End();
    }
    xml_.End();  // Folder
    xml_.Drain(out);
    return Done{};
  }

  // The area's Placemarks open the folder of its cells, closed at the end.
  void Area(const MapArea& area, std::string& out) override {
    StartFolder(area.name, area.description);
    // The folder is left open on purpose: cells and layers that come later are written inside it,
    // and End closes it.
    cellsFolder_ = true;
    // Writes everything up to the geometry and leaves the Placemark open, so the caller adds one
    // shape and then closes it. Each polygon and the line get a Placemark of their own with the
    // same name and fields.
    const auto placemark = [&] {
      StartPlacemark(area.name, "area", area.description);
      for (const Field& f : area.fields) Data(f.name.c_str(), Text(f.value));
      xml_.End();
    };
    for (const auto& polygon : area.polygons) {
      placemark();
      xml_.Start("Polygon");
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        // The first ring is the outer boundary and the others are holes. The same test picks the
        // element and tells ClosedRing which way to turn the ring.
        Boundary(i == 0 ? "outerBoundaryIs" : "innerBoundaryIs",
                 Line(ClosedRing(polygon[i], i == 0)));
      }
      xml_.End();
      xml_.End();
    }
    if (!area.line.empty()) {
      placemark();
      LineString(Line(area.line));
      xml_.End();
    }
    xml_.Drain(out);
  }

  Result<Done> Cell(const MapAreaCell& c, std::string& out) override {
    Area(c.Label(), "cell", c.cell, c.Listed(), [&] {
      Data("number", std::to_string(c.number));
      // A quarter of 0 means none and gives an empty value, so every cell has the same set of Data
      // names.
      Data("quarter", c.cell.quarter != 0 ? std::string(1, c.cell.quarter) : std::string());
      Data("coverage", Decimal(c.coverage));
      Data("distance", Text(c.distance));
    });
    xml_.Drain(out);
    return Done{};
  }

  // A Folder inside the area's, its name a point Placemark at its centre.
  void Layer(const MapLayer& layer, std::string& out) override {
    // Closes the previous layer's folder first; otherwise each layer would be nested in the one
    // before it.
    if (layerFolder_) xml_.End();
    StartFolder(layer.name, layer.description);
    layerFolder_ = true;
    StartPlacemark(layer.name, "subarea", layer.description, "waypoint");
    for (const Field& f : layer.fields) Data(f.name.c_str(), Text(f.value));
    EndPointPlacemark(layer.centre.lat, layer.centre.lon);
    xml_.Drain(out);
  }

  void Failure(const MapFailure& f, std::string& out) override {
    // The folder holds no Placemark: its name is the input and its description the error.
    StartFolder(f.input, f.error);
    xml_.End();
    xml_.Drain(out);
  }

  void End(std::string& out, const std::function<void()>&) override {
    // One End for each folder still open, the layer's before the area's that encloses it. Document
    // and kml, opened in Begin, are left to EndDocument.
    if (layerFolder_) xml_.End();
    if (cellsFolder_) xml_.End();
    xml_.EndDocument();
    xml_.Drain(out);
  }

 private:
  void IconStyle(const char* id, const char* colour, const char* scale) {
    xml_.Start("Style");
    xml_.Attribute("id", id);
    xml_.Start("IconStyle");
    xml_.Element("color", colour);
    xml_.Element("scale", scale);
    xml_.End();
    xml_.End();
  }

  // A line's style, and an area's when it has a `fill`.
  void LineStyle(const char* id, const char* colour, const char* width,
                 const char* fill = nullptr) {
    xml_.Start("Style");
    // The id has to follow Start directly, as an attribute belongs to the start tag and cannot
    // come after a child element.
    xml_.Attribute("id", id);
    xml_.Start("LineStyle");
    xml_.Element("color", colour);
    xml_.Element("width", width);
    xml_.End();
    if (fill != nullptr) {
      xml_.Start("PolyStyle");
      xml_.Element("color", fill);
      xml_.End();
    }
    xml_.End();
  }

  void Data(const char* name, const std::string& value) {
    xml_.Start("Data");
    xml_.Attribute("name", name);
    xml_.Element("value", value);
    xml_.End();
  }

  void StartFolder(const std::string& name, const std::string& description) {
    xml_.Start("Folder");
    xml_.Element("name", name);
    xml_.Element("description", description);
  }

  // <Placemark> with its name, its description when it has one and the
  // style of its kind, and <ExtendedData> open for its fields after the
  // kind's. A kind without a style of its own takes `style`'s.
  void StartPlacemark(const std::string& name, const char* kind,
                      const std::optional<std::string>& description = std::nullopt,
                      const char* style = nullptr) {
    // Leaves two elements open. A caller owes one End for the ExtendedData, then the geometry,
    // then one End for the Placemark; EndPointPlacemark does all three for a point.
    xml_.Start("Placemark");
    xml_.Element("name", name);
    if (description) xml_.Element("description", *description);
    // The style only changes the look: a base points to #airport, while its kind below still says
    // base.
    xml_.Element("styleUrl", std::string("#") + (style != nullptr ? style : kind));
    xml_.Start("ExtendedData");
    Data("kind", kind);
  }

  // Closes the ExtendedData of StartPlacemark and the Placemark at a point.
  void EndPointPlacemark(double lat, double lon) {
    xml_.End();
    Point(lat, lon);
    xml_.End();
  }

  // Writes outer and inner boundaries alike. The coordinates have to be closed by the caller,
  // which Ring and ClosedRing do.
  void Boundary(const char* which, const std::string& coordinates) {
    xml_.Start(which);
    xml_.Start("LinearRing");
    xml_.Element("coordinates", coordinates);
    xml_.End();
    xml_.End();
  }

  void LineString(const std::string& coordinates) {
    xml_.Start("LineString");
    // Lets a line lying on the ground follow the terrain instead of cutting through it.
    xml_.Element("tessellate", "1");
    xml_.Element("coordinates", coordinates);
    xml_.End();
  }

  void Point(double lat, double lon) {
    xml_.Start("Point");
    xml_.Element("coordinates", Coordinates(lat, lon));
    xml_.End();
  }

  // A cell's or quarter's Placemark; `more` adds to its ExtendedData.
  void Area(const std::string& label, const char* kind, const MapCell& c, const GeoBox& box,
            const std::function<void()>& more) {
    // The data that more adds comes after the kind and before the label, so a target or cell
    // number leads the fields shared by all cells.
    StartPlacemark(label, kind);
    more();
    Data("label", label);
    Data("chart", c.chart);
    Data("chart_ident", c.chartIdent);
    Data("grid", std::to_string(c.grid));
    xml_.End();
    xml_.Start("Polygon");
    Boundary("outerBoundaryIs", Ring(box));
    xml_.End();
    xml_.End();
  }

  XmlStream xml_;
  // Set by Area and read by End; a run without an area has no such folder to close.
  bool cellsFolder_ = false;
  bool layerFolder_ = false;  // a Layer's Folder is open, inside the area's
};

}  // namespace

std::unique_ptr<MapWriter> NewKmlWriter() {
  return std::make_unique<KmlWriter>();
}

}  // namespace kalderun::output

// GPX 1.1: a waypoint for each target and for each cell's corners and
// centre, then a route around each cell from its north-west corner. The
// schema puts every route after every waypoint, so the routes are written
// at the end from the cells met (their corners' names and positions).
#include "output/map_writer.h"
#include "output/numbers.h"
#include "output/waypoint_set.h"
#include "output/xml_stream.h"

namespace kalderun::output {

namespace {

class GpxWriter : public MapWriter {
 public:
  void Begin(std::string& out) override {
    xml_.StartDocument();
    xml_.Start("gpx");
    xml_.Namespace("http://www.topografix.com/GPX/1/1");
    xml_.Attribute("version", "1.1");
    xml_.Attribute("creator", "kalderun");
    xml_.Drain(out);
  }

  bool Target(const MapTarget& t, std::string& out, std::string& why) override {
    const std::optional<std::vector<NamedPoint>> points = waypoints_.Of(t, why);
    if (!points) return false;
    for (std::size_t i = 0; i < points->size(); ++i) {
      const NamedPoint& p = (*points)[i];
      Point("wpt", p);
      // The target's own waypoint says what was asked.
      if (i == 0) xml_.Element("desc", t.input);
      xml_.Element("sym", i == 0 ? "Crossing" : "Flag, Red");
      xml_.End();
    }
    xml_.Drain(out);
    return true;
  }

  // The summary as the file's metadata, which comes before any waypoint.
  void Area(const MapArea& area, std::string& out) override {
    xml_.Start("metadata");
    xml_.Element("name", area.name);
    xml_.Element("desc", area.description);
    xml_.End();
    xml_.Drain(out);
  }

  bool Cell(const MapAreaCell& c, std::string& out, std::string& why) override {
    const std::optional<std::vector<NamedPoint>> points = waypoints_.Of(c, why);
    if (!points) return false;
    for (const NamedPoint& p : *points) {
      Point("wpt", p);
      xml_.Element("sym", "Flag, Red");
      xml_.End();
    }
    xml_.Drain(out);
    return true;
  }

  // The points now as waypoints; the route at the end, after every one.
  bool Route(const MapRoute& route, std::string& out, std::string&) override {
    for (const MapRoutePoint& p : route.points) {
      Point("wpt", {p.name, p.description, p.lat, p.lon});
      xml_.Element("sym", "Flag, Blue");
      xml_.End();
    }
    xml_.Drain(out);
    routes_.push_back(route);
    return true;
  }

  void Failure(const MapFailure&, std::string&) override {}

  void End(std::string& out, const std::function<void()>& drain) override {
    for (const CellRoute& route : waypoints_.Routes()) {
      xml_.Start("rte");
      xml_.Element("name", route.label);
      xml_.Element("desc", route.label + " around the cell from its north-west corner");
      for (std::size_t i = 0; i < route.names.size(); ++i) {
        Point("rtept", route.Corner(i));
        xml_.End();
      }
      Point("rtept", route.Corner(0));
      xml_.End();
      xml_.End();
      xml_.Drain(out);
      drain();
    }
    for (const MapRoute& route : routes_) {
      xml_.Start("rte");
      xml_.Element("name", route.name);
      xml_.Element("desc", route.description);
      for (const MapRoutePoint& p : route.points) {
        Point("rtept", {p.name, p.description, p.lat, p.lon});
        xml_.End();
      }
      xml_.End();
      xml_.Drain(out);
      drain();
    }
    xml_.EndDocument();
    xml_.Drain(out);
  }

 private:
  // Starts a point element with its position, name and comment.
  void Point(const char* element, const NamedPoint& p) {
    xml_.Start(element);
    xml_.Attribute("lat", Decimal(p.lat));
    xml_.Attribute("lon", Decimal(BelowAntimeridian(p.lon)));
    xml_.Element("name", p.name);
    xml_.Element("cmt", p.description);
  }

  XmlStream xml_;
  WaypointSet waypoints_;
  std::vector<MapRoute> routes_;
};

}  // namespace

std::unique_ptr<MapWriter> NewGpxWriter() {
  return std::make_unique<GpxWriter>();
}

}  // namespace kalderun::output

// GPX 1.1: a waypoint for each target and for each cell's corners and
// centre, then a route around each cell from its north-west corner (and a
// pattern's from its base and back, each point with its time). The
// schema puts every route after every waypoint, so the routes are written
// at the end from the cells met (their corners' names and positions).
// A route longer than a unit takes (a pattern's) is refused, or, when the
// file may be split, cut into files each ending where the next begins.
#include <unordered_set>

#include "output/numbers.h"
#include "output/waypoint_set.h"
#include "output/xml_formats.h"
#include "output/xml_stream.h"

namespace kalderun::output {

namespace {

class GpxWriter : public MapWriter {
 public:
  GpxWriter(PartSink parts, const std::string& sortie)
      : parts_(std::move(parts)), waypoints_(sortie) {}

  void Begin(std::string& out) override {
    Open();
    Emit(out, false);
  }

  Result<Done> Target(const MapTarget& t, std::string& out) override {
    const Result<std::vector<NamedPoint>> points = waypoints_.Of(t);
    if (!points) return points.error();
    for (std::size_t i = 0; i < points->size(); ++i) {
      const NamedPoint& p = (*points)[i];
      Point("wpt", p);
      // The target's own waypoint says what was asked.
      if (i == 0) xml_.Element("desc", t.input);
      xml_.Element("sym", i == 0 ? "Crossing" : "Flag, Red");
      xml_.End();
    }
    Emit(out, false);
    return Done{};
  }

  // The summary as the file's metadata, which comes before any waypoint.
  void Area(const MapArea& area, std::string& out) override {
    xml_.Start("metadata");
    xml_.Element("name", area.name);
    xml_.Element("desc", area.description);
    xml_.End();
    Emit(out, false);
  }

  Result<Done> Cell(const MapAreaCell& c, std::string& out) override {
    const Result<std::vector<NamedPoint>> points = waypoints_.Of(c);
    if (!points) return points.error();
    for (const NamedPoint& p : *points) {
      Point("wpt", p);
      xml_.Element("sym", "Flag, Red");
      xml_.End();
    }
    Emit(out, false);
    return Done{};
  }

  // The points now as waypoints; the route at the end, after every one.
  // A route over what a unit takes goes in pieces of it, a file each,
  // each piece starting at the point the last one ended on.
  Result<Done> Route(const MapRoute& route, std::string& out) override {
    const std::size_t count = route.points.size();
    if (count > kMostRoutePoints && !parts_) {
      tooLarge_ = true;
      return kalderun::Failure{
          "the route would hold more than " + std::to_string(kMostRoutePoints) +
          " points, beyond which a unit cuts it without a word; give --output DIR to split it"
          " into numbered files"};
    }
    const std::size_t step = kMostRoutePoints - 1;
    const std::size_t pieces = count <= kMostRoutePoints ? 1 : (count - 2) / step + 1;
    for (std::size_t k = 0; k < pieces; ++k) {
      if (k > 0) {
        End(out, [] {});
        Open();
      }
      MapRoute piece{route.name, route.description, {}, route.fields};
      if (pieces > 1) {
        piece.name += " part " + std::to_string(k + 1);
        piece.description += ", part " + std::to_string(k + 1) + " of " + std::to_string(pieces);
      }
      const std::size_t first = k * step;
      const std::size_t last = pieces == 1 ? count : std::min(count, first + kMostRoutePoints);
      piece.points.assign(route.points.begin() + static_cast<std::ptrdiff_t>(first),
                          route.points.begin() + static_cast<std::ptrdiff_t>(last));
      for (const MapRoutePoint& p : piece.points) {
        // The base, first and last, is one waypoint of the file.
        if (p.base && !basesWritten_.insert(p.name).second) continue;
        Point("wpt", {p.name, p.description, p.lat, p.lon});
        xml_.Element("sym", p.base ? "Airport" : "Flag, Blue");
        xml_.End();
      }
      Emit(out, false);
      routes_.push_back(std::move(piece));
    }
    return Done{};
  }

  void Failure(const MapFailure&, std::string&) override {}

  bool TooLarge() const override { return tooLarge_; }

  void End(std::string& out, const std::function<void()>& drain) override {
    const std::vector<CellRoute>& cells = waypoints_.Routes();
    for (; cellRoutesWritten_ < cells.size(); ++cellRoutesWritten_) {
      const CellRoute& route = cells[cellRoutesWritten_];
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
      Emit(out, false);
      drain();
    }
    for (const MapRoute& route : routes_) {
      xml_.Start("rte");
      xml_.Element("name", route.name);
      xml_.Element("desc", route.description);
      for (const MapRoutePoint& p : route.points) {
        Point("rtept", {p.name, p.description, p.lat, p.lon}, p.time);
        xml_.End();
      }
      xml_.End();
      Emit(out, false);
      drain();
    }
    routes_.clear();
    xml_.EndDocument();
    Emit(out, true);
  }

 private:
  // Starts a point element with its position, the time it is passed
  // ("2027-01-03T14:05Z", or empty for none), name and comment.
  void Point(const char* element, const NamedPoint& p, const std::string& time = {}) {
    xml_.Start(element);
    xml_.Attribute("lat", Decimal(p.lat));
    xml_.Attribute("lon", Decimal(BelowAntimeridian(p.lon)));
    // The schema's dateTime has its seconds.
    if (!time.empty()) xml_.Element("time", time.substr(0, time.size() - 1) + ":00Z");
    xml_.Element("name", p.name);
    xml_.Element("cmt", p.description);
  }

  void Open() {
    xml_.StartDocument();
    xml_.Start("gpx");
    xml_.Namespace("http://www.topografix.com/GPX/1/1");
    xml_.Attribute("version", "1.1");
    xml_.Attribute("creator", "kalderun");
  }

  // What is written so far: onto `out`, or the part's file.
  void Emit(std::string& out, bool end) {
    if (!parts_) {
      xml_.Drain(out);
      return;
    }
    std::string text;
    xml_.Drain(text);
    parts_(number_, text, end);
    if (end) ++number_;
  }

  PartSink parts_;
  XmlStream xml_;
  WaypointSet waypoints_;
  std::vector<MapRoute> routes_;
  std::unordered_set<std::string> basesWritten_;  // the names of the bases written as waypoints
  std::size_t cellRoutesWritten_ = 0;
  int number_ = 1;  // the file being written, from 1
  bool tooLarge_ = false;
};

}  // namespace

std::unique_ptr<MapWriter> NewGpxWriter(PartSink parts, const std::string& sortie) {
  return std::make_unique<GpxWriter>(std::move(parts), sortie);
}

}  // namespace kalderun::output

// A Garmin flight plan (FlightPlan v1, the .fpl files of the G1000 and GTN
// SD cards): a waypoint table of USER WAYPOINTs (each target, each cell's
// corners and centre, each pattern point) and one route through the
// corners of each cell in turn, each from its north-west corner and back to
// it, then through the pattern's points. The table comes
// before the route, so the route is written at the end from the cells met.
#include "output/map_writer.h"
#include "output/numbers.h"
#include "output/waypoint_set.h"
#include "output/xml_stream.h"

namespace kalderun::output {

namespace {

constexpr std::size_t kCommentLength = 25;  // what the units show of a comment
constexpr char kUserWaypoint[] = "USER WAYPOINT";

// The description shortened to capitals, digits and blanks, as the units
// show a comment: "ORD 309B NW CORNER".
std::string Comment(std::string text) {
  static const std::pair<const char*, const char*> kShort[] = {
      {"north-west corner", "NW CORNER"},     {"north-east corner", "NE CORNER"},
      {"south-east corner", "SE CORNER"},     {"south-west corner", "SW CORNER"},
      {"middle of the north edge", "N EDGE"}, {"middle of the east edge", "E EDGE"},
      {"middle of the south edge", "S EDGE"}, {"middle of the west edge", "W EDGE"},
  };
  for (const auto& [longer, shorter] : kShort) {
    if (const std::size_t at = text.find(longer); at != std::string::npos) {
      text.replace(at, std::char_traits<char>::length(longer), shorter);
    }
  }
  std::string comment;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    if (!kept || (c == ' ' && (comment.empty() || comment.back() == ' '))) continue;
    comment += c;
  }
  if (comment.size() > kCommentLength) comment.resize(kCommentLength);
  while (!comment.empty() && comment.back() == ' ') comment.pop_back();
  return comment;
}

class FplWriter : public MapWriter {
 public:
  void Begin(std::string& out) override {
    xml_.StartDocument();
    xml_.Start("flight-plan");
    xml_.Namespace("http://www8.garmin.com/xmlschemas/FlightPlan/v1");
    xml_.Start("waypoint-table");
    xml_.Drain(out);
  }

  bool Target(const MapTarget& t, std::string& out, std::string& why) override {
    return Load(t, out, why);
  }

  bool Cell(const MapAreaCell& c, std::string& out, std::string& why) override {
    return Load(c, out, why);
  }

  // The table has no place for the area's outline or summary.
  void Area(const MapArea&, std::string&) override {}

  // Its points in the table now; its route at the end.
  bool Route(const MapRoute& route, std::string& out, std::string&) override {
    std::vector<std::string> names;
    for (const MapRoutePoint& p : route.points) {
      Waypoint({p.name, p.description, p.lat, p.lon});
      names.push_back(p.name);
    }
    xml_.Drain(out);
    routeName_ = route.name;
    patternRoutes_.push_back(std::move(names));
    return true;
  }

  void Failure(const MapFailure&, std::string&) override {}

  void End(std::string& out, const std::function<void()>& drain) override {
    xml_.End();  // waypoint-table
    // One route (a flight plan holds one): around each cell in turn, then
    // through each pattern's points.
    const std::vector<CellRoute>& routes = waypoints_.Routes();
    if (!routes.empty() || !patternRoutes_.empty()) {
      xml_.Start("route");
      xml_.Element("route-name", Comment(routes.empty() && patternRoutes_.size() == 1 ? routeName_
                                         : routes.size() == 1 && patternRoutes_.empty()
                                             ? routes.front().label
                                             : std::to_string(routes.size()) + " CELLS"));
      xml_.Element("flight-plan-index", "1");
      for (const CellRoute& route : routes) {
        for (const std::string& name : route.names) RoutePoint(name);
        RoutePoint(route.names.front());
        xml_.Drain(out);
        drain();
      }
      for (const std::vector<std::string>& names : patternRoutes_) {
        for (const std::string& name : names) RoutePoint(name);
      }
      xml_.End();
    }
    xml_.EndDocument();
    xml_.Drain(out);
  }

 private:
  // The waypoints of a target or an area's cell into the table.
  template <class Named>
  bool Load(const Named& named, std::string& out, std::string& why) {
    const std::optional<std::vector<NamedPoint>> points = waypoints_.Of(named, why);
    if (!points) return false;
    for (const NamedPoint& p : *points) Waypoint(p);
    xml_.Drain(out);
    return true;
  }

  void Waypoint(const NamedPoint& p) {
    xml_.Start("waypoint");
    xml_.Element("identifier", p.name);
    xml_.Element("type", kUserWaypoint);
    xml_.Element("country-code", "");
    xml_.Element("lat", Decimal(p.lat));
    xml_.Element("lon", Decimal(BelowAntimeridian(p.lon)));
    xml_.Element("comment", Comment(p.description));
    xml_.End();
  }

  void RoutePoint(const std::string& name) {
    xml_.Start("route-point");
    xml_.Element("waypoint-identifier", name);
    xml_.Element("waypoint-type", kUserWaypoint);
    xml_.Element("waypoint-country-code", "");
    xml_.End();
  }

  XmlStream xml_;
  WaypointSet waypoints_;
  std::string routeName_;                                // the last pattern's
  std::vector<std::vector<std::string>> patternRoutes_;  // each pattern's point names
};

}  // namespace

std::unique_ptr<MapWriter> NewFplWriter() {
  return std::make_unique<FplWriter>();
}

}  // namespace kalderun::output

// A Garmin flight plan (FlightPlan v1, the .fpl files of the G1000 and GTN
// SD cards): a waypoint table of USER WAYPOINTs (each target, each cell's
// corners and centre, each pattern point) and one route through the
// corners of each cell in turn, each from its north-west corner and back to
// it, then through the pattern's points.
//
// The table comes before the route, and a unit cuts a file beyond its
// limits without a word, so a plan is held until it is whole: at End, or,
// when it may be split, once its table or route is full. The next plan
// then starts at the point the last one ended on, so that flown one after
// the other they fly the whole route.
#include <ctime>
#include <unordered_set>

#include "calc/calendar.h"
#include "output/numbers.h"
#include "output/waypoint_set.h"
#include "output/xml_formats.h"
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

// "2027-01-03T05:40:12Z": now, in UTC.
std::string CreatedNow() {
  return UtcTimeOfUnixTime(std::time(nullptr));
}

class FplWriter : public MapWriter {
 public:
  FplWriter(PartSink parts, const std::string& sortie)
      : parts_(std::move(parts)), waypoints_(sortie) {}

  void Begin(std::string&) override { created_ = CreatedNow(); }

  Result<Done> Target(const MapTarget& t, std::string&) override { return Load(t); }

  Result<Done> Cell(const MapAreaCell& c, std::string&) override { return Load(c); }

  // The table has no place for the area's outline or summary.
  void Area(const MapArea&, std::string&) override {}

  // Its points into the table and the route, in flight order.
  Result<Done> Route(const MapRoute& route, std::string&) override {
    routeName_ = route.name;
    ++patterns_;
    for (const MapRoutePoint& p : route.points) {
      const NamedPoint point{p.name, p.description, p.lat, p.lon};
      if (Result<Done> taken = Waypoint(point); !taken) return taken;
      if (Result<Done> taken = RoutePoint(point); !taken) return taken;
    }
    return Done{};
  }

  void Failure(const MapFailure&, std::string&) override {}

  bool TooLarge() const override { return tooLarge_; }

  void End(std::string& out, const std::function<void()>& drain) override {
    if (!plan_.table.empty()) Close(out, false);
    drain();
  }

 private:
  // The plan being filled: its table, its route, and what its route name says.
  struct Plan {
    std::vector<NamedPoint> table;
    std::unordered_set<std::string> names;  // the table's
    std::vector<NamedPoint> route;
    std::size_t cells = 0;  // cells whose route starts in this plan
    std::string firstCell;  // the first one's label
  };

  // The waypoints of a target or an area's cell into the table, and the
  // route around its cell when the cell is new.
  template <class Named>
  Result<Done> Load(const Named& named) {
    const std::size_t routes = waypoints_.Routes().size();
    const Result<std::vector<NamedPoint>> points = waypoints_.Of(named);
    if (!points) return points.error();
    for (const NamedPoint& p : *points) {
      if (Result<Done> taken = Waypoint(p); !taken) return taken;
    }
    if (waypoints_.Routes().size() == routes) return Done{};
    const CellRoute& cell = waypoints_.Routes().back();
    ++plan_.cells;
    if (plan_.cells == 1) plan_.firstCell = cell.label;
    for (std::size_t i = 0; i <= cell.names.size(); ++i) {
      if (Result<Done> taken = RoutePoint(cell.Corner(i % cell.names.size())); !taken) return taken;
    }
    return Done{};
  }

  // A point into the plan's table, unless it is there already. A full
  // table ends the plan.
  Result<Done> Waypoint(const NamedPoint& p) {
    if (plan_.names.contains(p.name)) return Done{};
    if (plan_.table.size() == kMostFileWaypoints) {
      if (Result<Done> next = Next(std::to_string(kMostFileWaypoints) + " waypoints"); !next) {
        return next;
      }
    }
    plan_.names.insert(p.name);
    plan_.table.push_back(p);
    return Done{};
  }

  // The route's next point, its waypoint in the table. A full route ends
  // the plan; the next one starts at the point it ended on.
  Result<Done> RoutePoint(const NamedPoint& p) {
    if (plan_.route.size() == kMostRoutePoints) {
      if (Result<Done> next = Next(std::to_string(kMostRoutePoints) + " route points"); !next) {
        return next;
      }
    }
    if (Result<Done> taken = Waypoint(p); !taken) return taken;
    plan_.route.push_back(p);
    return Done{};
  }

  // Ends the full plan and starts the next, or says why it cannot.
  // `limit` says what is full ("300 route points").
  Result<Done> Next(const std::string& limit) {
    if (!parts_) {
      tooLarge_ = true;
      return kalderun::Failure{
          "the flight plan would hold more than " + limit +
          ", beyond which a unit cuts it without a word; give --output DIR to split it into"
          " numbered plans"};
    }
    if (number_ == kMostPlans) {
      tooLarge_ = true;
      return kalderun::Failure{"the flight plan would need more than " +
                               std::to_string(kMostPlans) + " numbered plans (each at most " +
                               limit + ")"};
    }
    std::string ignored;
    Close(ignored, true);
    if (!joint_) return Done{};
    const NamedPoint joint = *joint_;
    plan_.names.insert(joint.name);
    plan_.table.push_back(joint);
    plan_.route.push_back(joint);
    return Done{};
  }

  // Writes the plan, to `out` or as the next part, and empties it.
  void Close(std::string& out, bool full) {
    split_ = split_ || full;
    xml_.StartDocument();
    xml_.Start("flight-plan");
    xml_.Namespace("http://www8.garmin.com/xmlschemas/FlightPlan/v1");
    xml_.Element("created", created_);
    xml_.Start("waypoint-table");
    for (const NamedPoint& p : plan_.table) WriteWaypoint(p);
    xml_.End();
    if (!plan_.route.empty()) {
      xml_.Start("route");
      std::string name = patterns_ == 1 && plan_.cells == 0 ? Comment(routeName_)
                         : plan_.cells == 1                 ? Comment(plan_.firstCell)
                                            : std::to_string(plan_.cells) + " CELLS";
      if (split_) {
        const std::string part = " PART " + std::to_string(number_);
        name.resize(std::min(name.size(), kCommentLength - part.size()));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        name += part;
      }
      xml_.Element("route-name", name);
      xml_.Element("flight-plan-index", std::to_string(number_));
      for (const NamedPoint& p : plan_.route) WriteRoutePoint(p.name);
      xml_.End();
    }
    xml_.EndDocument();
    std::string text;
    xml_.Drain(text);
    if (parts_) {
      parts_(number_, text, true);
    } else {
      out += text;
    }
    joint_ = plan_.route.empty() ? std::nullopt : std::optional<NamedPoint>(plan_.route.back());
    plan_ = Plan{};
    ++number_;
  }

  void WriteWaypoint(const NamedPoint& p) {
    xml_.Start("waypoint");
    xml_.Element("identifier", p.name);
    xml_.Element("type", kUserWaypoint);
    xml_.Element("country-code", "");
    xml_.Element("lat", Decimal(p.lat));
    xml_.Element("lon", Decimal(BelowAntimeridian(p.lon)));
    xml_.Element("comment", Comment(p.description));
    xml_.End();
  }

  void WriteRoutePoint(const std::string& name) {
    xml_.Start("route-point");
    xml_.Element("waypoint-identifier", name);
    xml_.Element("waypoint-type", kUserWaypoint);
    xml_.Element("waypoint-country-code", "");
    xml_.End();
  }

  PartSink parts_;
  XmlStream xml_;
  WaypointSet waypoints_;
  std::string created_;
  Plan plan_;
  std::optional<NamedPoint> joint_;  // where the last plan's route ended
  std::string routeName_;            // the last pattern's
  int patterns_ = 0;
  int number_ = 1;  // the plan being filled, from 1
  bool split_ = false;
  bool tooLarge_ = false;
};

}  // namespace

std::unique_ptr<MapWriter> NewFplWriter(PartSink parts, const std::string& sortie) {
  return std::make_unique<FplWriter>(std::move(parts), sortie);
}

}  // namespace kalderun::output

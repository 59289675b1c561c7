// ForeFlight's user_waypoints.csv: name, description, latitude, longitude,
// by position and without a header; the same waypoints, with the same
// names, as the GPX and the flight plan of the run.
#include "calc/base.h"
#include "output/csv.h"
#include "output/map_writer.h"
#include "output/numbers.h"
#include "output/waypoint_set.h"

namespace kalderun::output {

namespace {

class ForeFlightWriter : public MapWriter {
 public:
  explicit ForeFlightWriter(const std::string& sortie) : waypoints_(sortie) {}
  void Begin(std::string&) override {}

  Result<Done> Target(const MapTarget& t, std::string& out) override {
    const Result<std::vector<NamedPoint>> points = waypoints_.Of(t);
    if (!points) return points.error();
    for (std::size_t i = 0; i < points->size(); ++i) {
      const NamedPoint& p = (*points)[i];
      Row(out, p.name, i == 0 ? p.description + ": " + t.input : p.description, p.lat, p.lon);
    }
    return Done{};
  }

  Result<Done> Cell(const MapAreaCell& c, std::string& out) override {
    const Result<std::vector<NamedPoint>> points = waypoints_.Of(c);
    if (!points) return points.error();
    for (const NamedPoint& p : *points) Row(out, p.name, p.description, p.lat, p.lon);
    return Done{};
  }

  Result<Done> Route(const MapRoute& route, std::string& out) override {
    for (const MapRoutePoint& p : route.points) {
      // The base, first and last, is one waypoint.
      if (p.base && &p != &route.points.front()) continue;
      Row(out, p.name, p.description, p.lat, p.lon);
    }
    return Done{};
  }

  // A list of waypoints has no place for an outline or a summary.
  void Area(const MapArea&, std::string&) override {}

  void Failure(const MapFailure&, std::string&) override {}
  void End(std::string&, const std::function<void()>&) override {}

 private:
  static void Row(std::string& out, std::string_view name, std::string_view description, double lat,
                  double lon) {
    AppendCsvField(out, name);
    out += ',';
    // The description may quote the target as typed: no control byte of it
    // goes into the file.
    AppendCsvField(out, EscapeControls(description));
    out += ',' + Decimal(lat) + ',' + Decimal(lon) + '\n';
  }

  WaypointSet waypoints_;
};

}  // namespace

std::unique_ptr<MapWriter> NewForeFlightWriter(const std::string& sortie) {
  return std::make_unique<ForeFlightWriter>(sortie);
}

}  // namespace kalderun::output

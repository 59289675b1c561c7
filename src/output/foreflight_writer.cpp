// ForeFlight's user_waypoints.csv: name, description, latitude, longitude,
// by position and without a header; the same waypoints, with the same
// names, as the GPX and the flight plan of the run.
#include "output/csv.h"
#include "output/map_writer.h"
#include "output/numbers.h"
#include "output/waypoint_set.h"

namespace kalderun::output {

namespace {

class ForeFlightWriter : public MapWriter {
 public:
  void Begin(std::string&) override {}

  bool Target(const MapTarget& t, std::string& out, std::string& why) override {
    const std::optional<std::vector<NamedPoint>> points = waypoints_.Of(t, why);
    if (!points) return false;
    for (std::size_t i = 0; i < points->size(); ++i) {
      const NamedPoint& p = (*points)[i];
      AppendCsvField(out, p.name);
      out += ',';
      AppendCsvField(out, i == 0 ? p.description + ": " + t.input : p.description);
      out += ',' + Decimal(p.lat) + ',' + Decimal(p.lon) + '\n';
    }
    return true;
  }

  void Failure(const MapFailure&, std::string&) override {}
  void End(std::string&, const std::function<void()>&) override {}

 private:
  WaypointSet waypoints_;
};

}  // namespace

std::unique_ptr<MapWriter> NewForeFlightWriter() {
  return std::make_unique<ForeFlightWriter>();
}

}  // namespace kalderun::output

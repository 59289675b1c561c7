// kalderun locate: the cost of one target (reading it, answering it and
// writing its JSON line) over the bundled data; loading the data; and the
// cost of a query as the number of points grows, for the k-d tree that
// locate uses and for a latitude-sorted band, the other index considered.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "calc/geodesy.h"
#include "locate/locate_data.h"
#include "locate/locator.h"
#include "locate/output.h"
#include "locate/point_index.h"
#include "locate/target.h"
#include "support/navigation_data.h"
#include "support/ok.h"

namespace kalderun::locate {
namespace {

using test::AddAirport;

// The bundled DAT files, read as `kalderun locate` reads them.
DataLocation BundledDatFiles() {
  DataLocation where;
  where.vorDat = std::string(KALDERUN_SOURCE_DIR) + "/data/VOR.DAT";
  where.airportDat = std::string(KALDERUN_SOURCE_DIR) + "/data/AIRPORT.DAT";
  return where;
}

const NavigationData& BundledData() {
  static const NavigationData kData = kalderun::test::Ok(LoadNavigationData(BundledDatFiles()));
  return kData;
}

// Targets drawn as the side-by-side bench's are: uniform over 25 to 49 N,
// 67 to 124 W, six decimals, hemisphere letters.
std::vector<std::string> Targets(std::size_t n) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> lat(25, 49), west(67, 124);
  std::vector<std::string> targets;
  char buffer[64];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buffer, sizeof buffer, "%.6fN %.6fW", lat(random), west(random));
    targets.emplace_back(buffer);
  }
  return targets;
}

void BmLocateOneTargetToJson(benchmark::State& state) {
  LocateSettings settings;
  settings.model.wgs84 = state.range(0) != 0;
  const Locator locator(BundledData(), settings);
  // The first target is answered without the airport index, the second
  // builds it: both before the timing.
  for (int warm = 0; warm < 2; ++warm) (void)locator.Locate(41.6667, -87.8333);
  const std::vector<std::string> targets = Targets(1000);
  std::size_t i = 0;
  std::string out;
  for (auto _ : state) {
    Outcome o;
    o.input = targets[i++ % targets.size()];
    const Position p = kalderun::test::Ok(ReadTarget(o.input, locator));
    o.answer = kalderun::test::Ok(locator.Locate(p.lat, p.lon));
    out.clear();
    AppendOutcome(Format::kJson, o, locator.Settings(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(settings.model.wgs84 ? "wgs84" : "sphere");
}
BENCHMARK(BmLocateOneTargetToJson)->Arg(0)->Arg(1);

void BmLoadDatFilesAndIndex(benchmark::State& state) {
  for (auto _ : state) {
    const Locator locator(kalderun::test::Ok(LoadNavigationData(BundledDatFiles())),
                          LocateSettings{});
    benchmark::DoNotOptimize(&locator);
  }
}
BENCHMARK(BmLoadDatFilesAndIndex)->Unit(benchmark::kMillisecond);

// ---- The one-target process's start-up in its parts: the data read as
// `kalderun locate` reads them (from the DAT files, or from the database),
// then the indexes built over them.

void BmLoadDatFiles(benchmark::State& state) {
  for (auto _ : state) {
    const NavigationData data = kalderun::test::Ok(LoadNavigationData(BundledDatFiles()));
    benchmark::DoNotOptimize(data.airportLat.data());
  }
}
BENCHMARK(BmLoadDatFiles)->Unit(benchmark::kMillisecond);

void BmLoadDatabase(benchmark::State& state) {
  const std::string path = std::string(KALDERUN_SOURCE_DIR) + "/data/navdata.sqlite";
  for (auto _ : state) {
    const NavigationData data = kalderun::test::Ok(LoadDatabase(path));
    benchmark::DoNotOptimize(data.airportLat.data());
  }
}
BENCHMARK(BmLoadDatabase)->Unit(benchmark::kMillisecond);

void BmBuildIndexes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NavigationData data = BundledData();
    state.ResumeTiming();
    const Locator locator(std::move(data), LocateSettings{});
    benchmark::DoNotOptimize(&locator);
  }
}
BENCHMARK(BmBuildIndexes)->Unit(benchmark::kMillisecond);

// What a one-target process does once its data are read: the locator made
// and the first target answered into its JSON line.
void BmFirstTarget(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NavigationData data = BundledData();
    state.ResumeTiming();
    const Locator locator(std::move(data), LocateSettings{});
    Outcome o;
    o.input = "41.6667N 87.8333W";
    o.answer = kalderun::test::Ok(locator.Locate(41.6667, -87.8333));
    std::string out;
    AppendOutcome(Format::kJson, o, locator.Settings(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BmFirstTarget)->Unit(benchmark::kMillisecond);

// The airport index over the bundled airports, as built for a second target.
void BmBuildAirportIndex(benchmark::State& state) {
  std::vector<double> lats, lons;
  for (std::size_t i = 0; i < BundledData().AirportCount(); ++i) {
    lats.push_back(BundledData().AirportAt(i).lat);
    lons.push_back(BundledData().AirportAt(i).lon);
  }
  for (auto _ : state) {
    const PointIndex index(lats, lons);
    benchmark::DoNotOptimize(&index);
  }
}
BENCHMARK(BmBuildAirportIndex)->Unit(benchmark::kMillisecond);

// ---- Index scaling. Points uniform over the contiguous United States'
// box; the arc of a query shrinks as the points grow denser, so that about
// 20 points lie within it whatever the number of points.

struct Cloud {
  std::vector<double> lats, lons;
  double arc;  // degrees holding about 20 points
};

Cloud MakeCloud(std::size_t n) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> lat(24, 50), lon(-125, -66);
  Cloud c;
  for (std::size_t i = 0; i < n; ++i) {
    c.lats.push_back(lat(random));
    c.lons.push_back(lon(random));
  }
  const double area = 26.0 * 59.0 * std::cos(DegToRad(37));  // square degrees, roughly
  c.arc = std::sqrt(20 * area / (kPi * static_cast<double>(n)));
  return c;
}

// A latitude-sorted band: the points between the query's latitude minus
// and plus the arc, tested one by one.
class LatitudeBand {
 public:
  LatitudeBand(const std::vector<double>& lats, const std::vector<double>& lons) {
    for (std::size_t i = 0; i < lats.size(); ++i) {
      const double phi = DegToRad(lats[i]), lambda = DegToRad(lons[i]);
      points_.push_back({lats[i], std::cos(phi) * std::cos(lambda),
                         std::cos(phi) * std::sin(lambda), std::sin(phi), i});
    }
    std::sort(points_.begin(), points_.end(),
              [](const Point& a, const Point& b) { return a.lat < b.lat; });
  }
  void Within(double lat, double lon, double arc, std::vector<std::size_t>& out) const {
    out.clear();
    const double phi = DegToRad(lat), lambda = DegToRad(lon);
    const double qx = std::cos(phi) * std::cos(lambda), qy = std::cos(phi) * std::sin(lambda),
                 qz = std::sin(phi), least = std::cos(DegToRad(arc));
    auto it = std::lower_bound(points_.begin(), points_.end(), lat - arc,
                               [](const Point& p, double v) { return p.lat < v; });
    for (; it != points_.end() && it->lat <= lat + arc; ++it) {
      if (it->x * qx + it->y * qy + it->z * qz >= least) out.push_back(it->index);
    }
  }

 private:
  struct Point {
    double lat, x, y, z;
    std::size_t index;
  };
  std::vector<Point> points_;
};

// Points within the arc around each point in turn, by either index.
template <class Index>
void BmWithin(benchmark::State& state) {
  const Cloud c = MakeCloud(static_cast<std::size_t>(state.range(0)));
  const Index index(c.lats, c.lons);
  std::vector<std::size_t> out;
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const std::size_t q = i++ % c.lats.size();
    index.Within(c.lats[q], c.lons[q], c.arc, out);
    found += out.size();
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
}
BENCHMARK(BmWithin<PointIndex>)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BmWithin<LatitudeBand>)->RangeMultiplier(10)->Range(1000, 1000000);

void BmKdTreeNearest3(benchmark::State& state) {
  const Cloud c = MakeCloud(static_cast<std::size_t>(state.range(0)));
  const PointIndex index(c.lats, c.lons);
  std::vector<std::size_t> out;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t q = i++ % c.lats.size();
    index.Nearest(c.lats[q] + 0.01, c.lons[q], 3, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BmKdTreeNearest3)->RangeMultiplier(10)->Range(1000, 1000000);

// The whole answer with as many stations as airports, N of each, and a
// radius holding about 20 airports.
void BmLocateScaling(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const Cloud c = MakeCloud(n);
  NavigationData data;
  for (std::size_t i = 0; i < n; ++i) {
    data.stations.push_back(
        {"S", "STATION", std::nullopt, std::nullopt, c.lats[i], c.lons[i], std::nullopt});
    AddAirport(data, {"A", "AIRPORT", std::nullopt, std::nullopt, std::nullopt,
                      c.lats[(i * 7919) % n], c.lons[(i * 7919) % n]});
  }
  LocateSettings settings;
  settings.radius = c.arc * 60;
  const Locator locator(std::move(data), settings);
  for (int warm = 0; warm < 2; ++warm) (void)locator.Locate(c.lats[0], c.lons[0]);  // as above
  std::size_t i = 0, airports = 0;
  for (auto _ : state) {
    const std::size_t q = i++ % n;
    const Answer a = kalderun::test::Ok(locator.Locate(c.lats[q] + 0.01, c.lons[q]));
    airports += a.airports.size();
  }
  state.counters["airports"] = static_cast<double>(airports) / static_cast<double>(i);
}
BENCHMARK(BmLocateScaling)->RangeMultiplier(10)->Range(1000, 1000000);

}  // namespace
}  // namespace kalderun::locate

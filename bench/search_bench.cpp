// Search planning: the cells a circle of 25, 100 and 250 NM and a 500 NM
// route corridor touch (the figure to watch is the time per cell as the
// area grows), a zigzag polygon of many points and a route of many legs,
// the patterns over a cell, the sweeps over a polygon of many points, and
// the whole `kalderun cells`, `kalderun
// pattern` and `kalderun assign` runs over the bundled data, to /dev/null,
// one of them a whole sortie from its base with times and daylight.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/search_area.h"
#include "calc/search_pattern.h"
#include "locate/assign.h"
#include "locate/cells.h"
#include "locate/earth.h"
#include "locate/pattern.h"

namespace kalderun {
namespace {

void BmCellsOfCircle(benchmark::State& state) {
  const SphereMeasure sphere(60);
  const SearchCircle circle{{39.5, -95.0}, static_cast<double>(state.range(0))};
  const bool quarters = state.range(1) != 0;
  std::size_t cells = 0;
  for (auto _ : state) {
    Result<CellsCovered> got = CellsOfCircle(circle, quarters, 60, sphere);
    cells = got->cells.size();
    benchmark::DoNotOptimize(got);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["per_cell_us"] =
      benchmark::Counter(static_cast<double>(cells) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BmCellsOfCircle)
    ->ArgsProduct({{25, 100, 250}, {0, 1}})
    ->ArgNames({"radius_nm", "quarters"})
    ->Unit(benchmark::kMillisecond);

// Times the cells of a corridor; how many there are.
std::size_t TimeCellsOfCorridor(benchmark::State& state, const SearchCorridor& corridor,
                                const SphereMeasure& sphere) {
  std::size_t cells = 0;
  for (auto _ : state) {
    Result<CellsCovered> got = CellsOfCorridor(corridor, false, 60, sphere);
    cells = got->cells.size();
    benchmark::DoNotOptimize(got);
  }
  return cells;
}

void BmCellsOfCorridor500(benchmark::State& state) {
  const SphereMeasure sphere(60);
  // About 500 NM from Kansas City to Columbus in four legs, 3 NM each side.
  const SearchCorridor corridor{
      {{39.1, -94.6}, {38.7, -91.0}, {39.4, -88.0}, {39.8, -85.0}, {39.95, -84.05}},
      static_cast<double>(state.range(0))};
  const std::size_t cells = TimeCellsOfCorridor(state, corridor, sphere);
  double length = 0;
  for (std::size_t i = 1; i < corridor.route.size(); ++i) {
    length += sphere.Inverse(corridor.route[i - 1], corridor.route[i]).distance;
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["route_nm"] = length;
}
BENCHMARK(BmCellsOfCorridor500)
    ->Arg(3)
    ->Arg(10)
    ->ArgName("width_nm")
    ->Unit(benchmark::kMillisecond);

// A polygon of N points zigzagging north and south across the charts (every
// parallel meets nearly all its edges): the figure to watch is that the
// time grows with N, not with N times the cells.
void BmCellsOfZigzag(benchmark::State& state) {
  const SphereMeasure sphere(60);
  const auto n = static_cast<std::size_t>(state.range(0));
  GeoRing ring;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    ring.push_back({i % 2 == 0 ? 25.0 : 49.0,
                    -125 + 58.0 * static_cast<double>(i) / static_cast<double>(n - 3)});
  }
  ring.push_back({24.5, -67});
  ring.push_back({24.5, -125});
  const SearchPolygons area{{{ring}}};
  std::size_t cells = 0;
  for (auto _ : state) {
    Result<CellsCovered> got = CellsOfPolygons(area, false, sphere);
    cells = got->cells.size();
    benchmark::DoNotOptimize(got);
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BmCellsOfZigzag)->Arg(2000)->Arg(20000)->ArgName("points")->Unit(benchmark::kMillisecond);

// A route of N waypoints wandering over the charts in legs of up to about
// three degrees, 10 NM each side: the time grows with the cells plus the
// legs, not their product.
void BmCellsOfLongRoute(benchmark::State& state) {
  const SphereMeasure sphere(60);
  SearchCorridor corridor{{}, 10};
  double lat = 40, lon = -100;
  std::uint32_t seed = 5;
  const auto next = [&seed] {  // a fixed sequence in [-1, 1)
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1 << 23) - 1;
  };
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    lat = std::clamp(lat + 3 * next(), 25.5, 48.5);
    lon = std::clamp(lon + 3.5 * next(), -123.0, -70.0);
    corridor.route.push_back({lat, lon});
  }
  state.counters["cells"] = static_cast<double>(TimeCellsOfCorridor(state, corridor, sphere));
}
BENCHMARK(BmCellsOfLongRoute)
    ->Arg(101)
    ->Arg(1000)
    ->ArgName("waypoints")
    ->Unit(benchmark::kMillisecond);

// A route that does not come back over itself: rows of legs a degree of
// longitude long, 50 a row, each row a degree south of the one before, so
// that every cell has the same few legs near it and the cells grow with the
// legs. 10 times the waypoints should take about 10 times as long.
void BmCellsOfRowsRoute(benchmark::State& state) {
  const SphereMeasure sphere(60);
  SearchCorridor corridor{{}, 10};
  constexpr int kLegsARow = 50;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::int64_t row = i / (kLegsARow + 1);
    const std::int64_t along = i % (kLegsARow + 1);
    const double lon = -122.0 + static_cast<double>(row % 2 == 0 ? along : kLegsARow - along);
    corridor.route.push_back({48.0 - static_cast<double>(row), lon});
  }
  state.counters["cells"] = static_cast<double>(TimeCellsOfCorridor(state, corridor, sphere));
}
BENCHMARK(BmCellsOfRowsRoute)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("waypoints")
    ->Unit(benchmark::kMillisecond);

void BmParallelTrackOverACell(benchmark::State& state) {
  const SphereMeasure sphere(60);
  for (auto _ : state) {
    Result<SearchPattern> p =
        ParallelTrack({41.75, 41.5, -88, -87.75}, 0.5, true, Corner::kNorthWest, sphere);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BmParallelTrackOverACell)->Unit(benchmark::kMicrosecond);

// The whole command, data search and load included, as a planner runs it.
void RunToDevNull(benchmark::State& state,
                  int (*command)(const std::vector<std::string>&, int, int),
                  const std::vector<std::string>& args) {
  const int null = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    if (command(args, null, null) != 0) state.SkipWithError("the command failed");
  }
  ::close(null);
}

void BmCellsCommand100NmCircle(benchmark::State& state) {
  RunToDevNull(state, locate::RunCells,
               {"--data", std::string(KALDERUN_SOURCE_DIR) + "/data", "--radius", "100", "39.5 -95",
                "--format", "json"});
}
BENCHMARK(BmCellsCommand100NmCircle)->Unit(benchmark::kMillisecond);

// The same circle's 208 cells split among six aircraft, and with each
// one's parallel track at 2 NM, timed at 90 kt.
void BmAssignCommand100NmCircle(benchmark::State& state) {
  std::vector<std::string> args = {"--data",   std::string(KALDERUN_SOURCE_DIR) + "/data",
                                   "--radius", "100",
                                   "39.5 -95", "--aircraft",
                                   "6",        "--format",
                                   "json"};
  if (state.range(0) != 0) args.insert(args.end(), {"--spacing", "2", "--speed", "90"});
  RunToDevNull(state, locate::RunAssign, args);
}
BENCHMARK(BmAssignCommand100NmCircle)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tracks")
    ->Unit(benchmark::kMillisecond);

// A parallel track and a creeping line on an oblique axis over a circle of
// 50 NM drawn with 1000 points, 99 legs 1.01 NM apart, on the sphere and on
// WGS84: the oblique legs are geodesics whose ends are found by halving.
void BmSweepOverACircle(benchmark::State& state) {
  const bool oblique = state.range(0) != 0;
  const std::unique_ptr<EarthMeasure> earth =
      locate::MeasureOf(locate::EarthModel{kNauticalMiles, state.range(1) != 0});
  const SphereMeasure sphere(60);
  GeoRing ring;
  for (int k = 0; k < 1000; ++k) ring.push_back(sphere.Direct({41.5, -87.7}, k * 0.36, 50));
  SweepArea area;
  area.polygons.polygons = {{ring}};
  std::size_t waypoints = 0;
  for (auto _ : state) {
    Result<SearchPattern> got =
        oblique ? CreepingLine(area, {1.01, 30, true, false}, *earth)
                : ParallelTrack(area, {1.01, true, Corner::kNorthWest, false}, *earth);
    waypoints = got->waypoints.size();
    benchmark::DoNotOptimize(got);
  }
  state.counters["waypoints"] = static_cast<double>(waypoints);
}
BENCHMARK(BmSweepOverACircle)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"oblique", "wgs84"})
    ->Unit(benchmark::kMillisecond);

void BmPatternCommandParallel(benchmark::State& state) {
  RunToDevNull(state, locate::RunPattern,
               {"--data", std::string(KALDERUN_SOURCE_DIR) + "/data", "parallel", "ORD 309",
                "--spacing", "1", "--format", "json"});
}
BENCHMARK(BmPatternCommandParallel)->Unit(benchmark::kMillisecond);

// A sortie as a crew is briefed: from an airport (found by its ident in
// the database), the transit out and back, the times, the sun.
void BmPatternCommandSortie(benchmark::State& state) {
  RunToDevNull(state, locate::RunPattern,
               {"--data",      std::string(KALDERUN_SOURCE_DIR) + "/data",
                "square",      "41.5 -87.3",
                "--spacing",   "1.5",
                "--legs",      "24",
                "--speed",     "110",
                "--from",      "KJOT",
                "--depart",    "14:00",
                "--endurance", "4:30",
                "--date",      "2027-01-03",
                "--format",    "json"});
}
BENCHMARK(BmPatternCommandSortie)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalderun

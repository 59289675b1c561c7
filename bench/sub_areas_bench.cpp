// The split of an area's cells among aircraft: circles of 25, 100, 250 and
// 500 NM (20, 208, 1 206 and 4 694 cells; with quarter cells 64, 786, 4 680
// and 18 444) for 2, 6 and 8 aircraft, the growth to watch as the cells and
// the aircraft grow.
#include <benchmark/benchmark.h>

#include "calc/search_area.h"
#include "calc/sub_areas.h"

namespace kalderun {
namespace {

void BmSplitIntoSubAreas(benchmark::State& state) {
  const SphereMeasure sphere(60);
  const Result<CellsCovered> cells = CellsOfCircle(
      {{39.5, -95.0}, static_cast<double>(state.range(0))}, state.range(2) != 0, 60, sphere);
  if (!cells) {
    state.SkipWithError(cells.reason().c_str());
    return;
  }
  const int aircraft = static_cast<int>(state.range(1));
  bool balanced = false;
  for (auto _ : state) {
    Result<SubAreaSplit> split = SplitIntoSubAreas(cells->cells, aircraft);
    balanced = split && split->balanced;
    benchmark::DoNotOptimize(split);
  }
  state.counters["cells"] = static_cast<double>(cells->cells.size());
  state.counters["balanced"] = balanced ? 1 : 0;
}
BENCHMARK(BmSplitIntoSubAreas)
    ->ArgsProduct({{25, 100, 250, 500}, {2, 6, 8}, {0, 1}})
    ->ArgNames({"radius_nm", "aircraft", "quarters"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalderun

// One distance and bearing solution, as each station and airport costs it.
#include <benchmark/benchmark.h>

#include "calc/geodesy.h"

namespace kalderun {
namespace {

void BmSolveDistanceBearing(benchmark::State& state) {
  Real targetLat = 41.6667;
  Real targetLon = -87.8333;
  Real stationLat = 42.0;
  Real stationLon = -88.0;
  Real units = 60;
  for (auto _ : state) {
    benchmark::DoNotOptimize(targetLat);
    benchmark::DoNotOptimize(stationLat);
    benchmark::DoNotOptimize(
        SolveDistanceBearing(targetLat, targetLon, stationLat, stationLon, units));
  }
}
BENCHMARK(BmSolveDistanceBearing);

}  // namespace
}  // namespace kalderun

// The classic screen's work with the bundled data (data/VOR.DAT and
// data/AIRPORT.DAT), over the 1 000 targets of tests/fixtures: the start-up
// load, the reports per target, and the whole target after the last Enter
// (grid, both reports, all drawn into the screen value). Nautical miles,
// radius 25, colour display, printed record on. Run with
// --benchmark_repetitions=10 for medians.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "grid/locate_grid.h"
#include "navdata/navdata.h"
#include "reports/reports.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::ReadSourceFile;

// Keeps nothing it is given: no tones, no time, the printed bytes counted
// only; every key read at a page pause gets "x".
class BenchPlatform : public test::ScriptedPlatform {
 public:
  BenchPlatform() {
    SetFile("VOR.DAT", ReadSourceFile("data/VOR.DAT"));
    SetFile("AIRPORT.DAT", ReadSourceFile("data/AIRPORT.DAT"));
  }
  void StartTone(unsigned) override {}
  void StopTone() override {}
  void PrinterWrite(std::string_view text) override { printed += text.size(); }
  std::size_t printed = 0;

 protected:
  int NextKeyCode() override { return 'x'; }
  bool KeyCodeWaiting() override { return true; }
  bool BreakPending() override { return false; }
  void Sleep(unsigned) override {}
};

Settings BenchSettings() {
  Settings s;
  s.ColourDisplay = true;
  s.PrintLog = true;
  s.UnitLabel = "NM";
  s.UnitsPerDegree = 60;
  s.SearchRadius = 25;
  return s;
}

struct Loaded {
  NavData data;
  DataBox box;
};

Loaded Load(BenchPlatform& pc) {
  Loaded loaded;
  ResetDataBox(loaded.box);
  static_cast<void>(LoadVorData(pc, loaded.data, loaded.box));
  static_cast<void>(LoadAirportData(pc, loaded.data, loaded.box));
  WidenDataBox(loaded.box);
  return loaded;
}

// The targets that reach the reports (on a chart and inside the data box).
std::vector<Target> ReportedTargets(const DataBox& box) {
  std::ifstream in(std::string(KALDERUN_FIXTURES) + "/targets_1000.txt");
  std::vector<Target> targets;
  Real lat = 0;
  Real lon = 0;
  while (in >> lat >> lon) {
    if (FindGrid(lat, lon) && InsideDataBox(box, lat, lon)) targets.push_back({lat, lon, true});
  }
  return targets;
}

void BM_StartUpLoad(benchmark::State& state) {
  BenchPlatform pc;
  for (auto _ : state) {
    Loaded loaded = Load(pc);
    benchmark::DoNotOptimize(loaded.data.AirportLat.data());
    pc.ClearScreen();
  }
}
BENCHMARK(BM_StartUpLoad)->Unit(benchmark::kMillisecond);

void BM_ReportsPerTarget(benchmark::State& state) {
  BenchPlatform pc;
  Loaded loaded = Load(pc);
  const Settings settings = BenchSettings();
  const std::vector<Target> targets = ReportedTargets(loaded.box);
  std::size_t next = 0;
  for (auto _ : state) {
    const Target& target = targets[next++ % targets.size()];
    ReportNearestVors(pc, settings, target, loaded.data);
    ReportAirports(pc, settings, target, loaded.data);
  }
  state.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(BM_ReportsPerTarget)->Unit(benchmark::kMicrosecond);

void BM_WholeTarget(benchmark::State& state) {
  BenchPlatform pc;
  Loaded loaded = Load(pc);
  const Settings settings = BenchSettings();
  const std::vector<Target> targets = ReportedTargets(loaded.box);
  std::size_t next = 0;
  for (auto _ : state) {
    const Target& target = targets[next++ % targets.size()];
    if (LocateGrid(pc, settings, target, loaded.box)) {
      ReportNearestVors(pc, settings, target, loaded.data);
      ReportAirports(pc, settings, target, loaded.data);
    }
  }
}
BENCHMARK(BM_WholeTarget)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalderun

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

#include "calc/dat_tables.h"
#include "classic/grid_screen.h"
#include "classic/report_screens.h"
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

// N 25 P+ on a colour display.
Settings BenchSettings() {
  return {.colourDisplay = true, .printLog = true, .searchRadius = 25};
}

// The bundled data loaded as at start-up, and the targets that reach the
// reports (on a chart and inside the data box).
struct Loaded {
  ClassicData data;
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

struct Bench {
  BenchPlatform pc;
  Loaded loaded = Load(pc);
  Settings settings = BenchSettings();
  std::vector<Target> targets;
  std::size_t next = 0;

  Bench() {
    std::ifstream in(std::string(KALDERUN_FIXTURES) + "/targets_1000.txt");
    Real lat = 0;
    Real lon = 0;
    while (in >> lat >> lon) {
      lon = -lon;  // the file's longitudes are west positive, as typed
      if (FindGrid(lat, lon) && InsideDataBox(loaded.box, lat, lon)) {
        targets.push_back({lat, lon, true});
      }
    }
  }
  const Target& NextTarget() { return targets[next++ % targets.size()]; }
};

void BmStartUpLoad(benchmark::State& state) {
  BenchPlatform pc;
  for (auto _ : state) {
    Loaded loaded = Load(pc);
    benchmark::DoNotOptimize(loaded.data.airportLat.data());
    pc.ClearScreen();
  }
}
BENCHMARK(BmStartUpLoad)->Unit(benchmark::kMillisecond);

void BmReportsPerTarget(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    const Target& target = b.NextTarget();
    ReportNearestVors(b.pc, b.settings, target, b.loaded.data);
    ReportAirports(b.pc, b.settings, target, b.loaded.data);
  }
  state.counters["targets"] = static_cast<double>(b.targets.size());
}
BENCHMARK(BmReportsPerTarget)->Unit(benchmark::kMicrosecond);

void BmWholeTarget(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    const Target& target = b.NextTarget();
    if (LocateGrid(b.pc, b.settings, target, b.loaded.box)) {
      ReportNearestVors(b.pc, b.settings, target, b.loaded.data);
      ReportAirports(b.pc, b.settings, target, b.loaded.data);
    }
  }
}
BENCHMARK(BmWholeTarget)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalderun

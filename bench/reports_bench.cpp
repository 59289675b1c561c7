// The per-target work of the reports over generated tables: the VOR choice,
// and the airport list with its reread of AIRPORT.DAT (the tables are made
// here, not loaded, so the texts are not kept: the path of a file that has
// changed since start-up), alone and after the VOR report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "classic/report_screens.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

// The contiguous United States, roughly.
constexpr Real kSouth = 24.5;
constexpr Real kNorth = 49.5;
// Longitudes west positive, as AIRPORT.DAT writes them.
constexpr Real kEast = 67;
constexpr Real kWest = 125;
const Target kMiddle{39.5, -98.5, true};

// A fixed sequence, so every run measures the same data.
class Lcg {
 public:
  Real Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<Real>(state_ >> 11) / static_cast<Real>(1ULL << 53);
  }

 private:
  std::uint64_t state_ = 12345;
};

ClassicData Stations(int count) {
  ClassicData data;
  Lcg random;
  for (int k = 0; k < count; ++k) {
    VorStation station;
    char name[24];
    std::snprintf(name, sizeof name, "STATION %d", k);
    station.ident = std::to_string(k % 1000);
    station.name = name;
    station.lat = kSouth + (kNorth - kSouth) * random.Next();
    station.lon = -(kEast + (kWest - kEast) * random.Next());
    data.vorTable.push_back(station);
  }
  data.vorCount = static_cast<std::uint16_t>(count);
  data.vorDataPresent = true;
  return data;
}

// AIRPORT.DAT of count lines in degrees, minutes and seconds, and the
// tables as the loader fills them from it.
void AddAirports(test::ScriptedPlatform& pc, ClassicData& data, int count) {
  Lcg random;
  std::string file;
  char line[160];
  for (int k = 0; k < count; ++k) {
    const int lat = static_cast<int>((kSouth + (kNorth - kSouth) * random.Next()) * 3600);
    const int lon = static_cast<int>((kEast + (kWest - kEast) * random.Next()) * 3600);
    std::snprintf(line, sizeof line,
                  "MUNICIPAL AIRPORT NUMBER %05d,SOMEWHERE %05d,%d,%d,%d,%d,%d,%d,\r\n", k, k,
                  lat / 3600, lat / 60 % 60, lat % 60, lon / 3600, lon / 60 % 60, lon % 60);
    file += line;
    const AirportLine parsed = ParseAirportLine(line);
    data.airportLat.push_back(parsed.lat);
    data.airportLon.push_back(parsed.lon);
  }
  data.airportCount = static_cast<std::uint16_t>(count);
  data.airportDataPresent = true;
  data.airportPath = "AIRPORT.DAT";
  pc.SetFile(data.airportPath, file);
}

// N 25 P- on a colour display: the scripted printer would keep every byte.
Settings BenchSettings() {
  return {.colourDisplay = true, .searchRadius = 25};
}

// Keys for the page pauses of one report.
int PausesPerReport(const ClassicData& data, const Settings& settings) {
  int listed = 0;
  for (std::size_t k = 0; k < data.airportCount; ++k) {
    if (AirportWithinRadius(kMiddle.targetLat, kMiddle.targetLon, data.airportLat[k],
                            data.airportLon[k], settings.unitsPerDegree, settings.searchRadius)) {
      ++listed;
    }
  }
  return listed / 13;
}

// The choice as the report makes it: over the index built at load.
void BmChooseNearestVors(benchmark::State& state) {
  ClassicData data = Stations(static_cast<int>(state.range(0)));
  const StationIndex index(data.vorTable);
  for (auto _ : state) {
    benchmark::DoNotOptimize(NearestStations(index, kMiddle.targetLat, kMiddle.targetLon, 60));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BmChooseNearestVors)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same choice solving every station.
void BmChooseNearestVorsSolvingAll(benchmark::State& state) {
  ClassicData data = Stations(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        NearestStations(data.vorTable, kMiddle.targetLat, kMiddle.targetLon, 60));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BmChooseNearestVorsSolvingAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BmReportAirportsRereading(benchmark::State& state) {
  test::ScriptedPlatform pc;
  ClassicData data;
  AddAirports(pc, data, static_cast<int>(state.range(0)));
  const Settings settings = BenchSettings();
  const int pauses = PausesPerReport(data, settings);
  state.counters["listed_pages"] = pauses;
  for (auto _ : state) {
    pc.AddKeys(std::string(static_cast<std::size_t>(pauses), 'x'));
    ReportAirports(pc, settings, kMiddle, data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BmReportAirportsRereading)->Arg(20000)->Unit(benchmark::kMillisecond);

// Everything after the last key of the longitude but the grid and siren.
void BmReportsPerTargetRereading(benchmark::State& state) {
  test::ScriptedPlatform pc;
  ClassicData data = Stations(1000);
  AddAirports(pc, data, 20000);
  const Settings settings = BenchSettings();
  const int pauses = PausesPerReport(data, settings);
  for (auto _ : state) {
    pc.AddKeys(std::string(static_cast<std::size_t>(pauses), 'x'));
    ReportNearestVors(pc, settings, kMiddle, data);
    ReportAirports(pc, settings, kMiddle, data);
  }
}
BENCHMARK(BmReportsPerTargetRereading)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalderun

/*
 * Loads the two optional data files at start-up into the tables, counts and search indexes that
 * the reports use, growing one shared data box with the points of both. The two loaders follow the
 * same path: a missing file is a success with nothing loaded, while a present one is announced,
 * read up to a size limit and parsed. A parse failure returns before the tables are filled, so the
 * caller must check the result before using the data.
 */
#include "classic/loaders.h"

#include <utility>

#include "classic/console.h"

namespace kalderun {

Result<Done> LoadVorData(Platform& pc, ClassicData& data, DataBox& box) {
  data.vorDataPresent = FileExists(pc, "VOR.DAT");
  if (!data.vorDataPresent) return Done{};
  // The message reaches the terminal before a slow read begins.
  pc.WriteText(" .....Loading    VOR    data.....");
  pc.WriteLineEnd();
  pc.Present();
  const FilePrefix contents = pc.ReadFilePrefix(pc.ResolveFileName("VOR.DAT"), kMaxFileBytes);
  Result<std::vector<VorStation>> stations = ReadVorStations(contents.bytes, contents.complete);
  if (!stations) return Failure{stations.reason()};
  data.vorTable = std::move(*stations);
  // ReportNearestVors searches the index only while its size equals this count, and otherwise
  // scans the table, so table, count and index must change together.
  data.vorCount = static_cast<std::uint16_t>(data.vorTable.size());
  data.vorIndex = StationIndex(data.vorTable);
  for (const VorStation& station : data.vorTable) GrowDataBox(box, station.lat, station.lon);
  return Done{};
}

Result<Done> LoadAirportData(Platform& pc, ClassicData& data, DataBox& box) {
  data.airportDataPresent = FileExists(pc, "AIRPORT.DAT");
  if (!data.airportDataPresent) return Done{};
  pc.WriteText(" .....Loading  AIRPORT  data.....");
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  pc.Present();
  data.airportPath = pc.ResolveFileName("AIRPORT.DAT");
  const std::optional<FileIdentity> before = pc.IdentifyFile(data.airportPath);
  const FilePrefix contents = pc.ReadFilePrefix(data.airportPath, kMaxFileBytes);
  Result<AirportTable> table = ReadAirports(contents.bytes, contents.complete);
  if (!table) return Failure{table.reason()};
  const std::optional<FileIdentity> after = pc.IdentifyFile(data.airportPath);
  data.airportLat = std::move(table->lat);
  data.airportLon = std::move(table->lon);
  data.airportCount = static_cast<std::uint16_t>(data.airportLat.size());
  data.airportIndex = LatitudeIndex(data.airportLat, data.airportLon);
  for (std::size_t k = 0; k < data.airportLat.size(); ++k) {
    GrowDataBox(box, data.airportLat[k], data.airportLon[k]);
  }
  // The texts of the line read last.
  const AirportTexts last = table->texts[table->texts.size() - 1];
  data.airportText1 = last.text1;
  data.airportText2 = last.text2;
  data.keptTexts = std::move(table->texts);
  // Without a kept identity ReportAirports cannot match the file to the kept texts, so it reads
  // AIRPORT.DAT again.
  data.keptIdentity = before == after ? before : std::nullopt;
  return Done{};
}

}  // namespace kalderun

#include "classic/loaders.h"

#include <utility>

#include "classic/console.h"

namespace kalderun {

Result<Done> LoadVorData(Platform& pc, NavData& data, DataBox& box) {
  data.VorDataPresent = FileExists(pc, "VOR.DAT");
  if (!data.VorDataPresent) return Done{};
  // The message reaches the terminal before a slow read begins.
  pc.WriteText(" .....Loading    VOR    data.....");
  pc.WriteLineEnd();
  pc.Present();
  const FilePrefix contents = pc.ReadFilePrefix(pc.ResolveFileName("VOR.DAT"), kMaxFileBytes);
  Result<std::vector<VorStation>> stations = ReadVorStations(contents.bytes, contents.complete);
  if (!stations) return Failure{stations.reason()};
  data.VorTable = std::move(*stations);
  data.VorCount = static_cast<std::uint16_t>(data.VorTable.size());
  data.VorIndex = StationIndex(data.VorTable);
  for (const VorStation& station : data.VorTable) GrowDataBox(box, station.Lat, station.Lon);
  return Done{};
}

Result<Done> LoadAirportData(Platform& pc, NavData& data, DataBox& box) {
  data.AirportDataPresent = FileExists(pc, "AIRPORT.DAT");
  if (!data.AirportDataPresent) return Done{};
  pc.WriteText(" .....Loading  AIRPORT  data.....");
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  pc.Present();
  data.AirportPath = pc.ResolveFileName("AIRPORT.DAT");
  const std::optional<FileIdentity> before = pc.IdentifyFile(data.AirportPath);
  const FilePrefix contents = pc.ReadFilePrefix(data.AirportPath, kMaxFileBytes);
  Result<AirportTable> table = ReadAirports(contents.bytes, contents.complete);
  if (!table) return Failure{table.reason()};
  const std::optional<FileIdentity> after = pc.IdentifyFile(data.AirportPath);
  data.AirportLat = std::move(table->Lat);
  data.AirportLon = std::move(table->Lon);
  data.AirportCount = static_cast<std::uint16_t>(data.AirportLat.size());
  data.AirportIndex = LatitudeIndex(data.AirportLat);
  for (std::size_t k = 0; k < data.AirportLat.size(); ++k) {
    GrowDataBox(box, data.AirportLat[k], data.AirportLon[k]);
  }
  // The texts of the line read last.
  const AirportTexts last = table->Texts[table->Texts.size() - 1];
  data.AirportText1 = last.Text1;
  data.AirportText2 = last.Text2;
  data.KeptTexts = std::move(table->Texts);
  data.KeptIdentity = before == after ? before : std::nullopt;
  return Done{};
}

}  // namespace kalderun

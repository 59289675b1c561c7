#include "convert.h"

#include <map>
#include <optional>
#include <vector>

#include "csv_reader.h"
#include "dat_format.h"
#include "station_state.h"

namespace kalderun::tool {

std::size_t FileResult::Skipped() const {
  std::size_t total = 0;
  for (std::size_t n : skipped) total += n;
  return total;
}

namespace {

void AppendLine(FileResult& result, const std::string& line) {
  result.bytes += line;
  result.bytes += "\r\n";
  ++result.kept;
}

void Count(FileResult& result, Skip kind) {
  ++result.skipped[static_cast<std::size_t>(kind)];
}

}  // namespace

Conversion Convert(std::string_view navaids_csv, std::string_view airports_csv,
                   const Selection& selection, std::string_view navaids_name,
                   std::string_view airports_name) {
  Conversion conversion;

  // Airports first: the stations take their regions from them.
  CsvReader airports(airports_csv);
  const Header ah = ReadHeader(airports, airports_name);
  const std::size_t a_ident = ah.Required("ident");
  const std::size_t a_type = ah.Required("type");
  const std::size_t a_name = ah.Required("name");
  const std::size_t a_lat = ah.Required("latitude_deg");
  const std::size_t a_lon = ah.Required("longitude_deg");
  const std::size_t a_country = ah.Required("iso_country");
  const std::size_t a_region = ah.Required("iso_region");
  const std::size_t a_place = ah.Required("municipality");

  CsvReader navaids(navaids_csv);
  const Header nh = ReadHeader(navaids, navaids_name);
  const std::size_t n_ident = nh.Required("ident");
  const std::size_t n_name = nh.Required("name");
  const std::size_t n_type = nh.Required("type");
  const std::size_t n_lat = nh.Required("latitude_deg");
  const std::size_t n_lon = nh.Required("longitude_deg");
  const std::size_t n_country = nh.Required("iso_country");
  const std::optional<std::size_t> n_airport = nh.Optional("associated_airport");

  std::vector<PlacedAirport> placed;  // every airport of the country with a position
  FileResult& ar = conversion.airports;
  ForEachRecord(airports, airports_name, [&](const std::vector<std::string>& row) {
    if (row.size() != ah.count) return Count(ar, Skip::kMalformed);
    if (row[a_country] != selection.country) return;
    Position p;
    const std::optional<Skip> bad = CheckPosition(row[a_lat], row[a_lon], p);
    if (!bad) placed.push_back({row[a_ident], row[a_region], p});
    if (selection.airport_types.count(row[a_type]) == 0) return;
    if (bad) return Count(ar, *bad);
    if (!InRegions(selection, row[a_region]) || !InBoxes(selection, p)) {
      return Count(ar, Skip::kOutsideRegion);
    }
    AppendLine(ar, AirportLine(AirportText1(row[a_ident], row[a_name]),
                               AirportText2(row[a_place], row[a_region]), p.lat, p.lon_west));
  });

  std::map<std::string_view, const PlacedAirport*> by_ident;
  for (const PlacedAirport& airport : placed) by_ident.emplace(airport.ident, &airport);

  FileResult& vr = conversion.vor;
  ForEachRecord(navaids, navaids_name, [&](const std::vector<std::string>& row) {
    if (row.size() != nh.count) return Count(vr, Skip::kMalformed);
    if (row[n_country] != selection.country) return;
    const std::string& type = row[n_type];
    if (type != "VOR" && type != "VOR-DME" && type != "VORTAC") return;
    Position p;
    if (const std::optional<Skip> bad = CheckPosition(row[n_lat], row[n_lon], p)) {
      return Count(vr, *bad);
    }
    if (selection.regions) {
      std::string region;
      if (n_airport) {
        const auto it = by_ident.find(row[*n_airport]);
        if (it != by_ident.end()) region = it->second->region;
      }
      if (region.empty()) region = NearbyRegion(placed, p);
      if (!InRegions(selection, region)) return Count(vr, Skip::kOutsideRegion);
    }
    if (!InBoxes(selection, p)) return Count(vr, Skip::kOutsideRegion);
    AppendLine(vr, VorLine(row[n_ident], row[n_name], p.lat, p.lon_west));
  });
  return conversion;
}

std::string Summary(const Conversion& conversion) {
  const auto part = [](const char* file, const FileResult& result) {
    std::string text = std::string(file) + ": " + std::to_string(result.kept) + " kept, " +
                       std::to_string(result.Skipped()) + " skipped";
    std::string reasons;
    for (std::size_t k = 0; k < kSkipKinds; ++k) {
      if (result.skipped[k] == 0) continue;
      if (!reasons.empty()) reasons += ", ";
      reasons += std::to_string(result.skipped[k]) + " " + SkipName(static_cast<Skip>(k));
    }
    if (!reasons.empty()) text += " (" + reasons + ")";
    return text;
  };
  return part("VOR.DAT", conversion.vor) + "; " + part("AIRPORT.DAT", conversion.airports);
}

}  // namespace kalderun::tool

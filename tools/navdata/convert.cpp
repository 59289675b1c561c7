#include "convert.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "csv_reader.h"
#include "dat_format.h"
#include "nasr.h"
#include "station_state.h"

namespace kalderun::tool {

std::size_t FileResult::Skipped() const {
  std::size_t total = 0;
  for (std::size_t n : skipped) total += n;
  return total;
}

namespace {

// The identifier length VOR.DAT holds.
constexpr std::size_t kVorIdentBound = 3;

void AppendLine(FileResult& result, const std::string& line) {
  result.bytes += line;
  result.bytes += "\r\n";
  ++result.kept;
}

std::optional<std::string> NonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The field at an optional column, "" when the file has no such column.
const std::string& FieldOr(const std::vector<std::string>& row, std::optional<std::size_t> at) {
  static const std::string kNone;
  return at ? row[*at] : kNone;
}

// AIRPORT.DAT and its records; returns every airport of the country with a
// position, from which stations without a region take theirs.
std::vector<PlacedAirport> ConvertAirports(const CsvSource& source, const Selection& selection,
                                           Conversion& conversion) {
  CsvReader reader(source.bytes);
  const Header h = ReadHeader(reader, source.name);
  const std::size_t c_ident = h.Required("ident");
  const std::size_t c_type = h.Required("type");
  const std::size_t c_name = h.Required("name");
  const std::size_t c_lat = h.Required("latitude_deg");
  const std::size_t c_lon = h.Required("longitude_deg");
  const std::size_t c_country = h.Required("iso_country");
  const std::size_t c_region = h.Required("iso_region");
  const std::size_t c_place = h.Required("municipality");
  const std::optional<std::size_t> c_local = h.Optional("local_code");
  const std::optional<std::size_t> c_icao = h.Optional("icao_code");
  const std::optional<std::size_t> c_elevation = h.Optional("elevation_ft");

  std::vector<PlacedAirport> placed;
  FileResult& result = conversion.airports;
  ForEachRecord(reader, source.name, [&](const std::vector<std::string>& row) {
    if (row.size() != h.count) return result.Count(Skip::kMalformed);
    if (row[c_country] != selection.country) return;
    Position p;
    const std::optional<Skip> bad = CheckPosition(row[c_lat], row[c_lon], p);
    if (!bad) placed.push_back({row[c_ident], row[c_region], p});
    if (selection.airport_types.count(row[c_type]) == 0) return;
    if (bad) return result.Count(*bad);
    if (!InRegions(selection, row[c_region]) || !InBoxes(selection, p)) {
      return result.Count(Skip::kOutsideRegion);
    }
    // The FAA local code is the identifier people know (ORD, 3MT7), where
    // OurAirports has one and uses another (KORD, US-1234, an old code).
    const std::string& local = FieldOr(row, c_local);
    std::string ident = AsUtf8(row[c_ident]);
    if (!local.empty() && local != ident) {
      ident = local;
      ++conversion.local_code_idents;
    }
    // A file saved in Latin-1 rather than UTF-8 is read as Latin-1.
    const std::string name = AsUtf8(row[c_name]);
    const std::string place = AsUtf8(row[c_place]);
    AppendLine(result, AirportLine(AirportText1(ident, name), AirportText2(place, row[c_region]),
                                   p.lat, p.lon));
    conversion.airport_records.push_back({ident, NonEmpty(local), NonEmpty(FieldOr(row, c_icao)),
                                          name, NonEmpty(place),
                                          NonEmpty(StateOfRegion(row[c_region])), row[c_type],
                                          ParseDecimal(FieldOr(row, c_elevation))});
  });
  return placed;
}

// The stations of OurAirports' navaids.csv.
std::vector<Station> NavaidStations(const CsvSource& source, const Selection& selection,
                                    const std::vector<PlacedAirport>& placed, FileResult& counts) {
  CsvReader reader(source.bytes);
  const Header h = ReadHeader(reader, source.name);
  const std::size_t c_ident = h.Required("ident");
  const std::size_t c_name = h.Required("name");
  const std::size_t c_type = h.Required("type");
  const std::size_t c_lat = h.Required("latitude_deg");
  const std::size_t c_lon = h.Required("longitude_deg");
  const std::size_t c_country = h.Required("iso_country");
  const std::optional<std::size_t> c_airport = h.Optional("associated_airport");
  const std::optional<std::size_t> c_freq = h.Optional("frequency_khz");
  const std::optional<std::size_t> c_channel = h.Optional("dme_channel");
  const std::optional<std::size_t> c_elevation = h.Optional("elevation_ft");
  const std::optional<std::size_t> c_slaved = h.Optional("slaved_variation_deg");
  const std::optional<std::size_t> c_variation = h.Optional("magnetic_variation_deg");

  std::map<std::string_view, const PlacedAirport*> by_ident;
  for (const PlacedAirport& airport : placed) by_ident.emplace(airport.ident, &airport);

  std::vector<Station> stations;
  ForEachRecord(reader, source.name, [&](const std::vector<std::string>& row) {
    if (row.size() != h.count) return counts.Count(Skip::kMalformed);
    if (row[c_country] != selection.country) return;
    const std::string& type = row[c_type];
    if (type != "VOR" && type != "VOR-DME" && type != "VORTAC") return;
    Station station;
    const Position& p = station.position;
    if (const std::optional<Skip> bad = CheckPosition(row[c_lat], row[c_lon], station.position)) {
      return counts.Count(*bad);
    }
    std::string region;
    if (c_airport) {
      const auto it = by_ident.find(row[*c_airport]);
      if (it != by_ident.end()) region = it->second->region;
    }
    if (region.empty()) region = NearbyRegion(placed, p);
    if (!InRegions(selection, region) || !InBoxes(selection, p)) {
      return counts.Count(Skip::kOutsideRegion);
    }
    StationRecord& r = station.record;
    r.ident = AsUtf8(row[c_ident]);
    r.name = AsUtf8(row[c_name]);
    r.type = type == "VOR-DME" ? "VOR/DME" : type;
    if (const auto khz = ParseDecimal(FieldOr(row, c_freq))) r.freq = *khz / 1000;
    // A VOR's frequency lies in the band 108 to 117.95 MHz.
    if (r.freq && !(*r.freq >= 108 && *r.freq <= 117.95)) return counts.Count(Skip::kNoFrequency);
    // "074X" -> "74X", as NASR writes a channel.
    std::string channel = FieldOr(row, c_channel);
    while (channel.size() > 1 && channel[0] == '0') channel.erase(0, 1);
    r.channel = NonEmpty(channel);
    r.elevation = ParseDecimal(FieldOr(row, c_elevation));
    r.mag_var = ParseDecimal(FieldOr(row, c_slaved));
    if (!r.mag_var) r.mag_var = ParseDecimal(FieldOr(row, c_variation));
    if (r.mag_var && !(std::fabs(*r.mag_var) <= 180)) return counts.Count(Skip::kBadVariation);
    r.state = NonEmpty(StateOfRegion(region));
    r.country = row[c_country];
    r.source = "OurAirports";
    stations.push_back(std::move(station));
  });
  return stations;
}

}  // namespace

Conversion Convert(const Sources& sources, const Selection& selection) {
  Conversion conversion;
  // Airports first: OurAirports' stations take their regions from them.
  const std::vector<PlacedAirport> placed =
      ConvertAirports(sources.airports, selection, conversion);
  FileResult& vor = conversion.vor;
  std::vector<Station> stations =
      sources.nasr ? NasrStations(*sources.nasr, selection, vor, conversion.stations_cycle)
                   : NavaidStations(sources.navaids, selection, placed, vor);
  for (Station& station : stations) {
    StationRecord& r = station.record;
    // A longer identifier cut to three characters would name another
    // station, or none.
    if (DatText(r.ident).size() > kVorIdentBound) {
      vor.Count(Skip::kLongIdent);
      conversion.long_idents.push_back(r.ident);
      continue;
    }
    AppendLine(vor, VorLine(r.ident, r.name, station.position.lat, station.position.lon));
    conversion.stations.push_back(std::move(r));
  }
  return conversion;
}

Conversion Convert(std::string_view navaids_csv, std::string_view airports_csv,
                   const Selection& selection, std::string_view navaids_name,
                   std::string_view airports_name) {
  Sources sources;
  sources.airports = {airports_csv, std::string(airports_name)};
  sources.navaids = {navaids_csv, std::string(navaids_name)};
  return Convert(sources, selection);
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
  return part("VOR.DAT", conversion.vor) + "; " + part("AIRPORT.DAT", conversion.airports) + ", " +
         std::to_string(conversion.local_code_idents) + " idents from local codes";
}

}  // namespace kalderun::tool

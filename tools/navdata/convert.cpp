/*
 * Turns airport and navaid tables into the lines of AIRPORT.DAT and VOR.DAT, with a matching list
 * of records for each. Convert runs the airports first, since the placed airports they yield
 * supply regions to the stations of the navaids table. Stations come from NASR when that source is
 * given, otherwise from the navaids table, and both paths end in the same loop that writes
 * VOR.DAT. Rows that are refused are counted by reason in each file's FileResult, from which
 * Summary builds its text. An error from any reading step ends the conversion and is returned in
 * place of a result.
 */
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

// Adds the line and its count together, so kept equals the number of lines in bytes. Lines end in
// CR LF.
void AppendLine(FileResult& result, const std::string& line) {
  result.bytes += line;
  result.bytes += "\r\n";
  ++result.kept;
}

// Turns an empty CSV field into nullopt, so that a record tells a missing value from text.
std::optional<std::string> NonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The field at an optional column, "" when the file has no such column.
const std::string& FieldOr(const std::vector<std::string>& row, std::optional<std::size_t> at) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string kNone;
  // The index is not checked here, so callers compare the row's size with the header's count
  // first.
  return at ? row[*at] : kNone;
}

// AIRPORT.DAT and its records; returns every airport of the country with a
// position, from which stations without a region take theirs.
ToolResult<std::vector<PlacedAirport>> ConvertAirports(const CsvSource& source,
                                                       const Selection& selection,
                                                       Conversion& conversion,
                                                       ProgressMeter* progress) {
  CsvReader reader(source.bytes);
  const ToolResult<Header> header = ReadHeader(reader, source.name);
  if (!header) return header.error();
  const Header& h = *header;
  std::size_t cIdent = 0, cType = 0, cName = 0, cLat = 0, cLon = 0, cCountry = 0, cRegion = 0,
              cPlace = 0;
  // Required fills the indices through these pointers; the zeros they start with are not usable
  // columns until it has succeeded.
  const std::pair<std::string_view, std::size_t*> columns[] = {
      {"ident", &cIdent},       {"type", &cType},          {"name", &cName},
      {"latitude_deg", &cLat},  {"longitude_deg", &cLon},  {"iso_country", &cCountry},
      {"iso_region", &cRegion}, {"municipality", &cPlace},
  };
  if (const ToolResult<Done> found = h.Required(columns); !found) return found.error();
  // These columns may be absent from the file; FieldOr then reads them as empty, and the
  // conversion goes on.
  const std::optional<std::size_t> cLocal = h.Optional("local_code");
  const std::optional<std::size_t> cIcao = h.Optional("icao_code");
  const std::optional<std::size_t> cElevation = h.Optional("elevation_ft");

  // Holds more than AIRPORT.DAT gets: airports of unselected types or outside the regions are kept
  // here too, because a station may stand near one of them.
  std::vector<PlacedAirport> placed;
  FileResult& result = conversion.airports;
  if (progress) {
    progress->Begin("reading airports", std::nullopt, static_cast<long long>(source.bytes.size()));
  }
  long long rows = 0;
  const ToolResult<Done> read = ForEachRecord(reader, source.name, [&](const CsvRecord& row) {
    // Progress is measured in bytes read, the same unit as the total given to Begin, while the row
    // count goes along beside it.
    if (progress) progress->Step(++rows, static_cast<long long>(reader.Position()));
    // Must come before any field is read, since a short row would be indexed past its end.
    if (row.size() != h.count) return result.Count(Skip::kMalformed);
    // Rows of other countries are left out without being counted as skipped.
    if (row[cCountry] != selection.country) return;
    GeoPoint p;
    const std::optional<Skip> bad = CheckPosition(row[cLat], row[cLon], p);
    // Comes before the type and region filters, so that an airport they refuse can still give a
    // station its region.
    if (!bad) placed.push_back({row[cIdent], row[cRegion], p});
    // The type is tested before a bad position is counted, so the skip counts cover only airports
    // of the wanted types.
    if (selection.airportTypes.count(row[cType]) == 0) return;
    if (bad) return result.Count(*bad);
    if (!InRegions(selection, row[cRegion]) || !InBoxes(selection, p)) {
      return result.Count(Skip::kOutsideRegion);
    }
    // The FAA local code is the identifier people know (ORD, 3MT7), where
    // OurAirports has one and uses another (KORD, US-1234, an old code).
    const std::string& local = FieldOr(row, cLocal);
    std::string ident = AsUtf8(row[cIdent]);
    // For example, ident KORD with local code ORD is written as ORD and counted. The count covers
    // only rows that passed the filters above, so it never exceeds the kept lines.
    if (!local.empty() && local != ident) {
      ident = local;
      ++conversion.localCodeIdents;
    }
    // A file saved in Latin-1 rather than UTF-8 is read as Latin-1.
    const std::string name = AsUtf8(row[cName]);
    const std::string place = AsUtf8(row[cPlace]);
    AppendLine(result, AirportLine(AirportText1(ident, name), AirportText2(place, row[cRegion]),
                                   p.lat, p.lon));
    // Pushed once for each line appended, so the records stay in the order of the file's lines.
    conversion.airportRecords.push_back({ident, NonEmpty(local), NonEmpty(FieldOr(row, cIcao)),
                                         name, NonEmpty(place),
                                         NonEmpty(StateOfRegion(row[cRegion])), row[cType],
                                         ParseDecimal(FieldOr(row, cElevation))});
  });
  if (!read) return read.error();
  return placed;
}

// The stations of OurAirports' navaids.csv.
ToolResult<std::vector<Station>> NavaidStations(const CsvSource& source, const Selection& selection,
                                                const std::vector<PlacedAirport>& placed,
                                                FileResult& counts) {
  CsvReader reader(source.bytes);
  const ToolResult<Header> header = ReadHeader(reader, source.name);
  if (!header) return header.error();
  const Header& h = *header;
  std::size_t cIdent = 0, cName = 0, cType = 0, cLat = 0, cLon = 0, cCountry = 0;
  const std::pair<std::string_view, std::size_t*> columns[] = {
      {"ident", &cIdent},      {"name", &cName},         {"type", &cType},
      {"latitude_deg", &cLat}, {"longitude_deg", &cLon}, {"iso_country", &cCountry},
  };
  if (const ToolResult<Done> found = h.Required(columns); !found) return found.error();
  const std::optional<std::size_t> cAirport = h.Optional("associated_airport");
  const std::optional<std::size_t> cFreq = h.Optional("frequency_khz");
  const std::optional<std::size_t> cChannel = h.Optional("dme_channel");
  const std::optional<std::size_t> cElevation = h.Optional("elevation_ft");
  const std::optional<std::size_t> cSlaved = h.Optional("slaved_variation_deg");
  const std::optional<std::size_t> cVariation = h.Optional("magnetic_variation_deg");

  // The keys and pointers refer into placed, which must stay unchanged while the map is in use.
  // Where two airports share an ident, emplace keeps the first.
  std::map<std::string_view, const PlacedAirport*> byIdent;
  for (const PlacedAirport& airport : placed) byIdent.emplace(airport.ident, &airport);

  std::vector<Station> stations;
  const ToolResult<Done> read = ForEachRecord(reader, source.name, [&](const CsvRecord& row) {
    if (row.size() != h.count) return counts.Count(Skip::kMalformed);
    if (row[cCountry] != selection.country) return;
    const std::string& type = row[cType];
    // Other kinds of navaid are passed over uncounted; only these three go on to the checks that
    // count a skip.
    if (type != "VOR" && type != "VOR-DME" && type != "VORTAC") return;
    Station station;
    // An alias for the station's own position, which CheckPosition fills just below; it holds
    // nothing useful before that.
    const GeoPoint& p = station.position;
    if (const std::optional<Skip> bad = CheckPosition(row[cLat], row[cLon], station.position)) {
      return counts.Count(*bad);
    }
    // The region comes from the associated airport when that is in the list and has one, otherwise
    // from the airports near the station. It has to be settled before the region filter.
    std::string region;
    if (cAirport) {
      const auto it = byIdent.find(row[*cAirport]);
      if (it != byIdent.end()) region = it->second->region;
    }
    if (region.empty()) region = NearbyRegion(placed, p);
    if (!InRegions(selection, region) || !InBoxes(selection, p)) {
      return counts.Count(Skip::kOutsideRegion);
    }
    StationRecord& r = station.record;
    r.ident = AsUtf8(row[cIdent]);
    r.name = AsUtf8(row[cName]);
    // Only the hyphenated form is rewritten; VOR and VORTAC pass through as they are.
    r.type = type == "VOR-DME" ? "VOR/DME" : type;
    // The column is in kHz and the record in MHz: 113900 becomes 113.9. A field that gives no
    // number leaves freq unset, and the band check below lets an unset frequency through.
    if (const auto khz = ParseDecimal(FieldOr(row, cFreq))) r.freq = *khz / 1000;
    // A VOR's frequency lies in the band 108 to 117.95 MHz.
    if (r.freq && !(*r.freq >= 108 && *r.freq <= 117.95)) return counts.Count(Skip::kNoFrequency);
    // "074X" -> "74X", as NASR writes a channel.
    std::string channel = FieldOr(row, cChannel);
    while (channel.size() > 1 && channel[0] == '0') channel.erase(0, 1);
    r.channel = NonEmpty(channel);
    r.elevation = ParseDecimal(FieldOr(row, cElevation));
    // The station's slaved variation takes precedence; the magnetic variation column is used only
    // when the first gives no number.
    r.magVar = ParseDecimal(FieldOr(row, cSlaved));
    if (!r.magVar) r.magVar = ParseDecimal(FieldOr(row, cVariation));
    // A missing variation is accepted. Written as a negated comparison, the test would refuse a
    // NaN as well as a value beyond 180 degrees either way.
    if (r.magVar && !(std::fabs(*r.magVar) <= 180)) return counts.Count(Skip::kBadVariation);
    r.state = NonEmpty(StateOfRegion(region));
    r.country = row[cCountry];
    r.source = "OurAirports";
    stations.push_back(std::move(station));
  });
  if (!read) return read.error();
  return stations;
}

}  // namespace

// The counts and records gather in one Conversion, which both the readers and the loop below fill.
// progress may be null, and is passed on only to the airport step.
ToolResult<Conversion> Convert(const Sources& sources, const Selection& selection,
                               ProgressMeter* progress) {
  Conversion conversion;
  // Airports first: OurAirports' stations take their regions from them.
  const ToolResult<std::vector<PlacedAirport>> placed =
      ConvertAirports(sources.airports, selection, conversion, progress);
  if (!placed) return placed.error();
  FileResult& vor = conversion.vor;
  // Both readers count their refused rows into vor, so its skip totals already hold those when the
  // loop below adds the long identifiers.
  ToolResult<std::vector<Station>> stations =
      sources.nasr ? NasrStations(*sources.nasr, selection, vor, conversion.stationsCycle)
                   : NavaidStations(sources.navaids, selection, *placed, vor);
  if (!stations) return stations.error();
  for (Station& station : *stations) {
    StationRecord& r = station.record;
    // A longer identifier cut to three characters would name another
    // station, or none.
    if (DatText(r.ident).size() > kVorIdentBound) {
      vor.Count(Skip::kLongIdent);
      // Kept by name as well as counted, so a caller can tell which stations were left out.
      conversion.longIdents.push_back(r.ident);
      continue;
    }
    AppendLine(vor, VorLine(r.ident, r.name, station.position.lat, station.position.lon));
    // The move comes last because the line above still reads the identifier and name from r.
    conversion.stations.push_back(std::move(r));
  }
  return conversion;
}

// Takes the two tables as text and fills only those sources, then hands over to the Convert above.
ToolResult<Conversion> Convert(std::string_view navaidsCsv, std::string_view airportsCsv,
                               const Selection& selection, std::string_view navaidsName,
                               std::string_view airportsName) {
  Sources sources;
  sources.airports = {airportsCsv, std::string(airportsName)};
  sources.navaids = {navaidsCsv, std::string(navaidsName)};
  return Convert(sources, selection);
}

// Gives one line of text, VOR.DAT before AIRPORT.DAT. With 5 lines kept and skips of 2 and 1 for
// two reasons, a part reads "5 kept, 3 skipped" and then the two counts with their names in
// brackets.
std::string Summary(const Conversion& conversion) {
  const auto part = [](const char* file, const FileResult& result) {
    std::string text = std::string(file) + ": " + std::to_string(result.kept) + " kept, " +
                       std::to_string(result.Skipped()) + " skipped";
    std::string reasons;
    // The index doubles as the Skip value, so reasons appear in the order of that enum; those with
    // a zero count are left out, and with none left the brackets go too.
    for (std::size_t k = 0; k < kSkipKinds; ++k) {
      if (result.skipped[k] == 0) continue;
      if (!reasons.empty()) reasons += ", ";
      reasons += std::to_string(result.skipped[k]) + " " + SkipName(static_cast<Skip>(k));
    }
    if (!reasons.empty()) text += " (" + reasons + ")";
    return text;
  };
  return part("VOR.DAT", conversion.vor) + "; " + part("AIRPORT.DAT", conversion.airports) + ", " +
         std::to_string(conversion.localCodeIdents) + " idents from local codes";
}

}  // namespace kalderun::tool

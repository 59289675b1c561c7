#include "nasr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "calc/base.h"
#include "csv_reader.h"
#include "dat_format.h"

namespace kalderun::tool {

namespace {

std::optional<std::string> NonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

bool IsVorType(const std::string& type) {
  return type == "VOR" || type == "VOR/DME" || type == "VORTAC";
}

// "2026/01/22" -> "2026-01-22"; "" when the text is not such a date.
std::string IsoDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '/' || text[7] != '/') return "";
  std::string iso = text;
  for (std::size_t i = 0; i < iso.size(); ++i) {
    if (i == 4 || i == 7) {
      iso[i] = '-';
    } else if (iso[i] < '0' || iso[i] > '9') {
      return "";
    }
  }
  return iso;
}

// The frequencies of the VOR band, MHz.
constexpr double kVorLowMhz = 108.0;
constexpr double kVorHighMhz = 117.95;

// Whole degrees with E or W; nullopt when either is missing or unknown.
std::optional<double> Variation(const std::string& degrees, const std::string& hemisphere) {
  const std::optional<double> value = ParseDecimal(degrees);
  if (!value) return std::nullopt;
  if (hemisphere == "E") return *value;
  if (hemisphere == "W") return 0.0 - *value;
  return std::nullopt;
}

}  // namespace

std::vector<Station> NasrStations(const CsvSource& source, const Selection& selection,
                                  FileResult& counts, std::string& cycle) {
  CsvReader reader(source.bytes);
  const Header h = ReadHeader(reader, source.name);
  // The table's first column is its effective date: a file without it is
  // some other table.
  const auto first = std::find_if(h.index.begin(), h.index.end(),
                                  [](const auto& entry) { return entry.second == 0; });
  if (first == h.index.end() || first->first != "EFF_DATE") {
    throw ToolError(kExitInput, source.name + ": line " + std::to_string(h.line) +
                                    ", column 1: \"" +
                                    (first == h.index.end() ? std::string() : first->first) +
                                    "\" where the NASR navaid table has \"EFF_DATE\"");
  }
  const std::size_t cDate = 0;
  const std::size_t cIdent = h.Required("NAV_ID");
  const std::size_t cType = h.Required("NAV_TYPE");
  const std::size_t cState = h.Required("STATE_CODE");
  const std::size_t cCountry = h.Required("COUNTRY_CODE");
  const std::size_t cStatus = h.Required("NAV_STATUS");
  const std::size_t cName = h.Required("NAME");
  const std::size_t cPublic = h.Required("PUBLIC_USE_FLAG");
  const std::size_t cLat = h.Required("LAT_DECIMAL");
  const std::size_t cLon = h.Required("LONG_DECIMAL");
  const std::size_t cElevation = h.Required("ELEV");
  const std::size_t cVariation = h.Required("MAG_VARN");
  const std::size_t cHemisphere = h.Required("MAG_VARN_HEMIS");
  const std::size_t cYear = h.Required("MAG_VARN_YEAR");
  const std::size_t cChannel = h.Required("CHAN");
  const std::size_t cFreq = h.Required("FREQ");

  std::vector<Station> stations;
  std::size_t cycleLine = 0;
  cycle.clear();
  ForEachRecord(reader, source.name, [&](const std::vector<std::string>& row) {
    if (row.size() != h.count) return counts.Count(Skip::kMalformed);
    // One table is one cycle.
    const std::string date = IsoDate(row[cDate]);
    // ForEachRecord puts the file's name first.
    const std::string where =
        "line " + std::to_string(reader.RecordLine()) + ", column 1 (EFF_DATE): ";
    if (date.empty()) {
      throw ToolError(kExitInput, where + "\"" + row[cDate] + "\" is not a date YYYY/MM/DD");
    }
    if (cycle.empty()) {
      cycle = date;
      cycleLine = reader.RecordLine();
    } else if (date != cycle) {
      throw ToolError(kExitInput, where + row[cDate] + " differs from the date on line " +
                                      std::to_string(cycleLine));
    }

    if (!IsVorType(row[cType]) || row[cStatus] == "SHUTDOWN") return;
    const std::string& country = row[cCountry];
    const bool own = country == selection.country;
    if (!own && (selection.neighbours.count(country) == 0 || selection.boxes.empty())) return;
    Station station;
    if (const std::optional<Skip> bad = CheckPosition(row[cLat], row[cLon], station.position)) {
      return counts.Count(*bad);
    }
    if ((own && !InRegions(selection, country + "-" + row[cState])) ||
        !InBoxes(selection, station.position)) {
      return counts.Count(Skip::kOutsideRegion);
    }
    const std::optional<double> freq = ParseDecimal(row[cFreq]);
    if (!freq || *freq < kVorLowMhz || *freq > kVorHighMhz) {
      return counts.Count(Skip::kNoFrequency);
    }
    StationRecord& r = station.record;
    r.ident = AsUtf8(row[cIdent]);
    r.name = AsUtf8(row[cName]);
    r.type = row[cType];
    r.freq = freq;
    r.channel = NonEmpty(AsUtf8(row[cChannel]));
    r.elevation = ParseDecimal(row[cElevation]);
    r.magVar = Variation(row[cVariation], row[cHemisphere]);
    if (r.magVar && !(std::fabs(*r.magVar) <= 180)) return counts.Count(Skip::kBadVariation);
    if (std::int32_t year = 0; ParseInteger(row[cYear], year)) r.magVarYear = year;
    r.state = NonEmpty(AsUtf8(row[cState]));
    r.country = country;
    r.status = NonEmpty(AsUtf8(row[cStatus]));
    if (row[cPublic] == "Y" || row[cPublic] == "N") r.publicUse = row[cPublic] == "Y";
    r.source = "FAA NASR";
    stations.push_back(std::move(station));
  });
  return stations;
}

}  // namespace kalderun::tool

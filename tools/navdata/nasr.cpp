#include "nasr.h"

#include <algorithm>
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
  const std::size_t c_date = 0;
  const std::size_t c_ident = h.Required("NAV_ID");
  const std::size_t c_type = h.Required("NAV_TYPE");
  const std::size_t c_state = h.Required("STATE_CODE");
  const std::size_t c_country = h.Required("COUNTRY_CODE");
  const std::size_t c_status = h.Required("NAV_STATUS");
  const std::size_t c_name = h.Required("NAME");
  const std::size_t c_public = h.Required("PUBLIC_USE_FLAG");
  const std::size_t c_lat = h.Required("LAT_DECIMAL");
  const std::size_t c_lon = h.Required("LONG_DECIMAL");
  const std::size_t c_elevation = h.Required("ELEV");
  const std::size_t c_variation = h.Required("MAG_VARN");
  const std::size_t c_hemisphere = h.Required("MAG_VARN_HEMIS");
  const std::size_t c_year = h.Required("MAG_VARN_YEAR");
  const std::size_t c_channel = h.Required("CHAN");
  const std::size_t c_freq = h.Required("FREQ");

  std::vector<Station> stations;
  std::size_t cycle_line = 0;
  cycle.clear();
  ForEachRecord(reader, source.name, [&](const std::vector<std::string>& row) {
    if (row.size() != h.count) return counts.Count(Skip::kMalformed);
    // One table is one cycle.
    const std::string date = IsoDate(row[c_date]);
    // ForEachRecord puts the file's name first.
    const std::string where =
        "line " + std::to_string(reader.RecordLine()) + ", column 1 (EFF_DATE): ";
    if (date.empty()) {
      throw ToolError(kExitInput, where + "\"" + row[c_date] + "\" is not a date YYYY/MM/DD");
    }
    if (cycle.empty()) {
      cycle = date;
      cycle_line = reader.RecordLine();
    } else if (date != cycle) {
      throw ToolError(kExitInput, where + row[c_date] + " differs from the date on line " +
                                      std::to_string(cycle_line));
    }

    if (!IsVorType(row[c_type]) || row[c_status] == "SHUTDOWN") return;
    const std::string& country = row[c_country];
    const bool own = country == selection.country;
    if (!own && (selection.neighbours.count(country) == 0 || selection.boxes.empty())) return;
    Station station;
    if (const std::optional<Skip> bad = CheckPosition(row[c_lat], row[c_lon], station.position)) {
      return counts.Count(*bad);
    }
    if ((own && !InRegions(selection, country + "-" + row[c_state])) ||
        !InBoxes(selection, station.position)) {
      return counts.Count(Skip::kOutsideRegion);
    }
    const std::optional<double> freq = ParseDecimal(row[c_freq]);
    if (!freq || *freq < kVorLowMhz || *freq > kVorHighMhz) {
      return counts.Count(Skip::kNoFrequency);
    }
    StationRecord& r = station.record;
    r.ident = row[c_ident];
    r.name = AsUtf8(row[c_name]);
    r.type = row[c_type];
    r.freq = freq;
    r.channel = NonEmpty(row[c_channel]);
    r.elevation = ParseDecimal(row[c_elevation]);
    r.mag_var = Variation(row[c_variation], row[c_hemisphere]);
    if (std::int32_t year = 0; ParseInteger(row[c_year], year)) r.mag_var_year = year;
    r.state = NonEmpty(row[c_state]);
    r.country = country;
    r.status = NonEmpty(row[c_status]);
    if (row[c_public] == "Y" || row[c_public] == "N") r.public_use = row[c_public] == "Y";
    r.source = "FAA NASR";
    stations.push_back(std::move(station));
  });
  return stations;
}

}  // namespace kalderun::tool

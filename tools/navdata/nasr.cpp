/*
 * Reads the navaid table row by row and turns the VOR rows that pass the selection into Station
 * records. The header is checked first, then each row goes through a chain of tests: shape, date,
 * type and status, country, position, area, frequency and variation. A row that fails one is
 * passed over, with or without a count, while a date that is bad or differs ends the whole read. A
 * station joins the result only after the last test, so none is half filled.
 */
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

// An exact match, so a TACAN or an NDB is not taken.
bool IsVorType(const std::string& type) {
  return type == "VOR" || type == "VOR/DME" || type == "VORTAC";
}

// "2026/01/22" -> "2026-01-22"; "" when the text is not such a date.
std::string IsoDate(const std::string& text) {
  // Checks the shape alone, ten characters with slashes and digits in their places: "2026/1/22"
  // has nine and gives "".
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
  // Subtracting from 0.0 instead of negating makes "0" with W a plain zero, not a negative one.
  // East is positive, so 12 W gives -12.
  if (hemisphere == "W") return 0.0 - *value;
  return std::nullopt;
}

}  // namespace

ToolResult<std::vector<Station>> NasrStations(const CsvSource& source, const Selection& selection,
                                              FileResult& counts, std::string& cycle) {
  CsvReader reader(source.bytes);
  const ToolResult<Header> header = ReadHeader(reader, source.name);
  if (!header) return header.error();
  const Header& h = *header;
  // The table's first column is its effective date: a file without it is
  // some other table.
  const auto first = std::find_if(h.index.begin(), h.index.end(),
                                  [](const auto& entry) { return entry.second == 0; });
  // The index maps names to positions, so the first column is searched for by its position. An
  // empty header has none and is reported as "".
  if (first == h.index.end() || first->first != "EFF_DATE") {
    return ToolFailure{kExitInput, source.name + ": line " + std::to_string(h.line) +
                                       ", column 1: \"" +
                                       (first == h.index.end() ? std::string() : first->first) +
                                       "\" where the NASR navaid table has \"EFF_DATE\""};
  }
  // The test above has proved that the date is in column 0, so it is not among the required
  // columns.
  const std::size_t cDate = 0;
  std::size_t cIdent = 0, cType = 0, cState = 0, cCountry = 0, cStatus = 0, cName = 0, cPublic = 0,
              cLat = 0, cLon = 0, cElevation = 0, cVariation = 0, cHemisphere = 0, cYear = 0,
              cChannel = 0, cFreq = 0;
  // The zeros are only placeholders: the positions hold once Required has succeeded, and it must
  // run before the first row is read.
  const std::pair<std::string_view, std::size_t*> columns[] = {
      {"NAV_ID", &cIdent},           {"NAV_TYPE", &cType},      {"STATE_CODE", &cState},
      {"COUNTRY_CODE", &cCountry},   {"NAV_STATUS", &cStatus},  {"NAME", &cName},
      {"PUBLIC_USE_FLAG", &cPublic}, {"LAT_DECIMAL", &cLat},    {"LONG_DECIMAL", &cLon},
      {"ELEV", &cElevation},         {"MAG_VARN", &cVariation}, {"MAG_VARN_HEMIS", &cHemisphere},
      {"MAG_VARN_YEAR", &cYear},     {"CHAN", &cChannel},       {"FREQ", &cFreq},
  };
  if (const ToolResult<Done> found = h.Required(columns); !found) return found.error();

  std::vector<Station> stations;
  std::size_t cycleLine = 0;
  // Stays empty when no row of the right width follows the header.
  cycle.clear();
  // Counts the row and reports success, so that the reading goes on with the next one.
  const auto skip = [&](Skip kind) -> ToolResult<Done> {
    counts.Count(kind);
    return Done{};
  };
  const ToolResult<Done> read =
      ForEachRecord(reader, source.name, [&](const CsvRecord& row) -> ToolResult<Done> {
        // Must come before any column is used, since a short row would be indexed past its end.
        if (row.size() != h.count) return skip(Skip::kMalformed);
        // One table is one cycle.
        const std::string date = IsoDate(row[cDate]);
        // ForEachRecord puts the file's name first.
        const std::string where =
            "line " + std::to_string(reader.RecordLine()) + ", column 1 (EFF_DATE): ";
        if (date.empty()) {
          return ToolFailure{kExitInput, where + "\"" + row[cDate] + "\" is not a date YYYY/MM/DD"};
        }
        // The first row sets the cycle and later ones must agree. This stands before the type
        // test, so rows of other navaids are held to the same date.
        if (cycle.empty()) {
          cycle = date;
          cycleLine = reader.RecordLine();
        } else if (date != cycle) {
          return ToolFailure{kExitInput, where + row[cDate] + " differs from the date on line " +
                                             std::to_string(cycleLine)};
        }

        // Other navaids and closed stations are outside the table's purpose here, so they leave
        // without being counted as skipped.
        if (!IsVorType(row[cType]) || row[cStatus] == "SHUTDOWN") return Done{};
        const std::string& country = row[cCountry];
        const bool own = country == selection.country;
        // A neighbouring country's station is taken only by position, so without boxes its rows
        // drop out, uncounted.
        if (!own && (selection.neighbours.count(country) == 0 || selection.boxes.empty())) {
          return Done{};
        }
        Station station;
        // Also fills in the position, which the box test below needs.
        if (const std::optional<Skip> bad = CheckPosition(row[cLat], row[cLon], station.position)) {
          return skip(*bad);
        }
        // The region list binds the own country alone, with a code such as "US-IL"; the boxes bind
        // neighbours too.
        if ((own && !InRegions(selection, country + "-" + row[cState])) ||
            !InBoxes(selection, station.position)) {
          return skip(Skip::kOutsideRegion);
        }
        const std::optional<double> freq = ParseDecimal(row[cFreq]);
        // Both ends of the band are allowed; a missing frequency, or one such as 0, is counted
        // under the same heading.
        if (!freq || *freq < kVorLowMhz || *freq > kVorHighMhz) {
          return skip(Skip::kNoFrequency);
        }
        StationRecord& r = station.record;
        r.ident = AsUtf8(row[cIdent]);
        r.name = AsUtf8(row[cName]);
        r.type = row[cType];
        r.freq = freq;
        r.channel = NonEmpty(AsUtf8(row[cChannel]));
        r.elevation = ParseDecimal(row[cElevation]);
        r.magVar = Variation(row[cVariation], row[cHemisphere]);
        // Written as "not at most 180" so that a NaN fails as well. A missing variation is no
        // reason to skip and stays unset.
        if (r.magVar && !(std::fabs(*r.magVar) <= 180)) return skip(Skip::kBadVariation);
        // A year that does not parse leaves the field unset and keeps the station.
        if (std::int32_t year = 0; ParseInteger(row[cYear], year)) r.magVarYear = year;
        r.state = NonEmpty(AsUtf8(row[cState]));
        // Needs no AsUtf8: it has just matched the selection's own text, as the type matched one
        // of three plain ones.
        r.country = country;
        r.status = NonEmpty(AsUtf8(row[cStatus]));
        // Any other flag leaves the field unset, so unknown is not mistaken for private use.
        if (row[cPublic] == "Y" || row[cPublic] == "N") r.publicUse = row[cPublic] == "Y";
        r.source = "FAA NASR";
        stations.push_back(std::move(station));
        return Done{};
      });
  if (!read) return read.error();
  return stations;
}

}  // namespace kalderun::tool

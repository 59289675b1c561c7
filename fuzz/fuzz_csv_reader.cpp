// kalderun-navdata's CSV reader over any bytes, and the conversion over a
// fuzzed pair of CSV files: every record written back in quotes reads the
// same, every line written reads back with the program's own parsers, and
// the database is built from the result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "navdata_tool.h"

using namespace kalderun;
using namespace kalderun::tool;

namespace {

using Records = std::vector<std::vector<std::string>>;

// The records, or nullopt when the reader refuses the bytes.
std::optional<Records> ReadAll(std::string_view bytes) {
  CsvReader reader(bytes);
  Records records;
  std::size_t line = 0;
  while (true) {
    // Three outcomes are told apart: an error (refused bytes), an empty optional (end of input)
    // and a record.
    ToolResult<std::optional<CsvRecord>> record = reader.Next();
    if (!record) {
      FUZZ_CHECK(record.error().code == kExitInput);
      FUZZ_CHECK(bytes.find('"') != std::string_view::npos);  // only a quote can be left open
      return std::nullopt;
    }
    if (!*record) break;
    FUZZ_CHECK(!(*record)->empty());
    // Strictly greater, not one more: a quoted field can hold line breaks, so a record may span
    // several lines.
    FUZZ_CHECK(reader.RecordLine() > line);  // records begin on later lines
    line = reader.RecordLine();
    records.push_back(std::move(**record));
  }
  return records;
}

// The records written as CSV with every field quoted.
std::string Quoted(const Records& records) {
  // Quoting every field protects commas, quotes and line breaks inside it, so that a second
  // reading can be compared field by field with the first.
  std::string out;
  for (const auto& record : records) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i > 0) out += ',';
      out += '"';
      // A quote inside a field is doubled: a"b is written as "a""b".
      for (char c : record[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

// Ends with a line break, as the other two headers do, so that fuzzed rows put after it start on a
// line of their own.
const char kNavaidsHeader[] =
    "id,filename,ident,name,type,frequency_khz,latitude_deg,longitude_deg,elevation_ft,"
    "iso_country,dme_frequency_khz,dme_channel,dme_latitude_deg,dme_longitude_deg,"
    "dme_elevation_ft,slaved_variation_deg,magnetic_variation_deg,usageType,power,"
    "associated_airport\n";
const char kAirportsHeader[] =
    "id,ident,type,name,latitude_deg,longitude_deg,elevation_ft,continent,iso_country,"
    "iso_region,municipality,scheduled_service,icao_code,iata_code,gps_code,local_code,"
    "home_link,wikipedia_link,keywords\n";

// Unlike the two headers above, this one has its names in quotes and ends in CR LF.
const char kNasrHeader[] =
    "\"EFF_DATE\",\"NAV_ID\",\"NAV_TYPE\",\"STATE_CODE\",\"CITY\",\"COUNTRY_CODE\",\"NAV_STATUS\","
    "\"NAME\",\"STATE_NAME\",\"REGION_CODE\",\"COUNTRY_NAME\",\"FAN_MARKER\",\"OWNER\","
    "\"OPERATOR\","
    "\"NAS_USE_FLAG\",\"PUBLIC_USE_FLAG\",\"NDB_CLASS_CODE\",\"OPER_HOURS\","
    "\"HIGH_ALT_ARTCC_ID\",\"HIGH_ARTCC_NAME\",\"LOW_ALT_ARTCC_ID\",\"LOW_ARTCC_NAME\","
    "\"LAT_DEG\",\"LAT_MIN\",\"LAT_SEC\",\"LAT_HEMIS\",\"LAT_DECIMAL\",\"LONG_DEG\",\"LONG_MIN\","
    "\"LONG_SEC\",\"LONG_HEMIS\",\"LONG_DECIMAL\",\"SURVEY_ACCURACY_CODE\",\"TACAN_DME_STATUS\","
    "\"TACAN_DME_LAT_DEG\",\"TACAN_DME_LAT_MIN\",\"TACAN_DME_LAT_SEC\","
    "\"TACAN_DME_LAT_HEMIS\",\"TACAN_DME_LAT_DECIMAL\",\"TACAN_DME_LONG_DEG\","
    "\"TACAN_DME_LONG_MIN\",\"TACAN_DME_LONG_SEC\",\"TACAN_DME_LONG_HEMIS\","
    "\"TACAN_DME_LONG_DECIMAL\",\"ELEV\",\"MAG_VARN\",\"MAG_VARN_HEMIS\",\"MAG_VARN_YEAR\","
    "\"SIMUL_VOICE_FLAG\",\"PWR_OUTPUT\",\"AUTO_VOICE_ID_FLAG\",\"MNT_CAT_CODE\",\"VOICE_CALL\","
    "\"CHAN\",\"FREQ\",\"MKR_IDENT\",\"MKR_SHAPE\",\"MKR_BRG\",\"ALT_CODE\",\"DME_SSV\","
    "\"LOW_NAV_ON_HIGH_CHART_FLAG\",\"Z_MKR_FLAG\",\"FSS_ID\",\"FSS_NAME\",\"FSS_HOURS\","
    "\"NOTAM_ID\",\"QUAD_IDENT\",\"PITCH_FLAG\",\"CATCH_FLAG\",\"SUA_ATCAA_FLAG\","
    "\"RESTRICTION_FLAG\",\"HIWAS_FLAG\"\r\n";

// Reads a converted file back as the program would: split into lines, then each parsed by the
// station or the airport parser, as vor selects.
void CheckFile(const FileResult& result, bool vor) {
  const std::vector<std::string> lines = fuzz::ModelLines(result.bytes);
  // One line for each record kept: a line break let through from a field would raise the number of
  // lines above the count.
  FUZZ_CHECK(lines.size() == result.kept);
  FUZZ_CHECK(result.bytes.empty() || result.bytes.ends_with("\r\n"));
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.size() < kLineBound);
    // Besides a stray line feed, 0x1A is refused because it is the DOS end-of-file mark.
    FUZZ_CHECK(line.find_first_of("\n\x1A") == std::string::npos);
    if (vor) {
      const VorStation s = ParseVorLine(line);
      FUZZ_CHECK(s.name.size() <= kVorNameBound);
      // Only the north-west quarter of the globe is accepted, with west longitudes negative once
      // parsed.
      FUZZ_CHECK(s.lat >= 0 && s.lat <= 90 && s.lon <= 0 && s.lon >= -180);
    } else {
      const kalderun::AirportLine a = ParseAirportLine(line);
      FUZZ_CHECK(a.text1.size() <= kAirportText1Bound && a.text2.size() <= kAirportText2Bound);
      FUZZ_CHECK(a.lat >= 0 && a.lat <= 90 && a.lon <= 0 && a.lon >= -180);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Only accepted bytes make the round trip; refused ones still go on to the conversion below.
  if (const auto records = ReadAll(bytes)) {
    const auto again = ReadAll(Quoted(*records));
    FUZZ_CHECK(again && *again == *records);
  }

  // The conversion: airport rows, a NUL, station rows; the known headers go
  // first unless the input begins with '#'; the station rows are NASR's
  // when it begins with 'N'.
  if (bytes.empty()) return 0;
  // The first byte only selects the mode and is then dropped from the rows. For example, 'N', rows
  // A, NUL, rows B gives A under the airport header and B under the NASR one. As '#' and 'N'
  // exclude each other, NASR rows always get their header.
  const bool headers = bytes[0] != '#';
  const bool nasr = bytes[0] == 'N';
  const std::string_view rest = bytes.substr(1);
  const std::size_t nul = rest.find('\0');
  std::string airports(rest.substr(0, nul));
  // Without a NUL all the rows are airports. The test is needed because npos + 1 wraps to 0, and
  // substr(0) would hand the same rows over as stations too.
  std::string navaids(nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1));
  if (headers) {
    airports = kAirportsHeader + airports;
    navaids = (nasr ? kNasrHeader : kNavaidsHeader) + navaids;
  }
  Sources sources;
  sources.airports = {airports, "airports.csv"};
  if (nasr) {
    sources.nasr = CsvSource{navaids, "NAV_BASE.csv"};
  } else {
    sources.navaids = {navaids, "navaids.csv"};
  }
  // The same sources are converted twice, first with the contiguous-US selection and then with
  // every state and type let through.
  for (const bool all : {false, true}) {
    // The parsed options are dereferenced unchecked, which relies on these fixed arguments being
    // accepted.
    const Selection selection =
        all ? ParseOptions({"--states", "all", "--types", "all"})->selection : ContiguousUs();
    const ToolResult<Conversion> converted = Convert(sources, selection);
    // Refusing the input is a valid result, but only with the input exit code; the other selection
    // is still tried.
    if (!converted) {
      FUZZ_CHECK(converted.error().code == kExitInput);
      continue;
    }
    const Conversion& c = *converted;
    CheckFile(c.vor, true);
    CheckFile(c.airports, false);
    // The records kept in memory must match the lines written, since the database is built from
    // the same conversion.
    FUZZ_CHECK(c.stations.size() == c.vor.kept);
    FUZZ_CHECK(c.airportRecords.size() == c.airports.kept);
    // The database takes one row from every line.
    if (all) {
      // Built only for the wider selection, once per input. Even a conversion that kept no rows
      // must give a non-empty database.
      const ToolResult<std::string> database = BuildDatabase(c, DatabaseInfo{});
      FUZZ_CHECK(database && !database->empty());
    }
  }
  return 0;
}

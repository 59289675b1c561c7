#include "navdata_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>

#include "base/base.h"
#include "base/cp437.h"

namespace kalderun::tool {

namespace {

constexpr const char* kProgram = "kalderun-navdata";

// Records the program can load: its counts are 16-bit.
constexpr std::size_t kMaxRecords = 65535;

std::string ErrnoText(int number) {
  return std::strerror(number);
}

}  // namespace

// ---------------------------------------------------------------- CSV

CsvReader::CsvReader(std::string_view bytes) : bytes_(bytes) {
  if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

std::optional<std::vector<std::string>> CsvReader::Next() {
  const std::size_t size = bytes_.size();
  // Empty lines are not records.
  while (pos_ < size) {
    if (bytes_[pos_] == '\n') {
      ++pos_;
    } else if (bytes_[pos_] == '\r' && pos_ + 1 < size && bytes_[pos_ + 1] == '\n') {
      pos_ += 2;
    } else {
      break;
    }
    ++line_;
  }
  if (pos_ >= size) return std::nullopt;
  record_line_ = line_;

  std::vector<std::string> fields;
  std::string field;
  while (true) {
    if (pos_ < size && bytes_[pos_] == '"') {
      ++pos_;
      while (true) {
        if (pos_ >= size) {
          throw ToolError(kExitInput, "unterminated quote in the record on line " +
                                          std::to_string(record_line_));
        }
        const char c = bytes_[pos_++];
        if (c == '"') {
          if (pos_ < size && bytes_[pos_] == '"') {
            field += '"';
            ++pos_;
          } else {
            break;
          }
        } else {
          if (c == '\n') ++line_;
          field += c;
        }
      }
    }
    // Unquoted text (or whatever follows a closing quote) up to the delimiter.
    while (pos_ < size) {
      const char c = bytes_[pos_];
      if (c == ',' || c == '\n') break;
      if (c == '\r' && pos_ + 1 < size && bytes_[pos_ + 1] == '\n') break;
      field += c;
      ++pos_;
    }
    fields.push_back(std::move(field));
    field.clear();
    if (pos_ < size && bytes_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (pos_ < size) {
      pos_ += bytes_[pos_] == '\r' ? 2 : 1;
      ++line_;
    }
    return fields;
  }
}

std::optional<double> ParseDecimal(std::string_view text) {
  // The program's own number rule, with blanks allowed after the number and
  // at least one digit required (a lone point is no position).
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  Real value = 0;
  if (text.find_first_of("0123456789") == std::string_view::npos || !ParseReal(text, value) ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// ---------------------------------------------------------------- texts

namespace {

// Decodes one UTF-8 sequence at text[pos]; a malformed one gives U+FFFD and
// consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + static_cast<std::size_t>(extra) >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Base letters of U+00C0..U+017F, upper case (two-letter ones apart).
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOOXOUUUUYTSAAAAAAACEEEEIIIIDNOOOOO?OUUUUYTY"
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKKLLLLLLL"
    "LLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUUUUUUUUWWYYYZZZZZZS";

// An ASCII spelling, upper case; empty for marks that carry no letter.
std::string_view Transliterate(char32_t cp) {
  switch (cp) {
    case 0xC6:
    case 0xE6:
      return "AE";
    case 0xDE:
    case 0xFE:
      return "TH";
    case 0xDF:
      return "SS";
    case 0x132:
    case 0x133:
      return "IJ";
    case 0x152:
    case 0x153:
      return "OE";
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02B9:
    case 0x02BB:
    case 0x02BC:
    case 0x02BD:
    case 0x00B4:
    case 0x02BE:
    case 0x02BF:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    case 0x00A9:
      return "(C)";
    case 0x00AE:
      return "(R)";
    case 0x2122:
      return "TM";
    case 0x00A0:
    case 0x202F:
    case 0x3000:
      return " ";
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0xFEFF:
      return "";
    default:
      break;
  }
  if (cp >= 0x2000 && cp <= 0x200A) return " ";
  if (cp >= 0x0300 && cp <= 0x036F) return "";  // combining accents
  if (cp >= 0xC0 && cp <= 0x17F) return kLatinBase.substr(cp - 0xC0, 1);
  return "?";
}

char32_t UpperCodePoint(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 'a' + 'A';
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  return cp;
}

bool IsBlank(char c) {
  return c == ' ';
}

// text with the whole word `word` at its end left out (and the blank
// before it), unless nothing would be left.
std::string DropFinalWord(std::string text, std::string_view word) {
  if (text.size() > word.size() && text.ends_with(word) &&
      text[text.size() - word.size() - 1] == ' ') {
    text.resize(text.size() - word.size() - 1);
  }
  return text;
}

// Every whole-word occurrence of `from` (words separated by blanks) made `to`.
std::string ReplaceWords(const std::string& text, std::string_view from, std::string_view to) {
  std::string padded = " " + text + " ";
  const std::string key = " " + std::string(from) + " ";
  const std::string with = " " + std::string(to) + " ";
  std::size_t pos = 0;
  while ((pos = padded.find(key, pos)) != std::string::npos) {
    padded.replace(pos, key.size(), with);
    pos += with.size() - 1;  // the trailing blank may start the next word
  }
  return padded.substr(1, padded.size() - 2);
}

// Fixed-point parts of |value| in units of 1/scale, rounded half away from zero.
long long ScaledUnits(double value, long long scale) {
  return std::llround(std::fabs(value) * static_cast<double>(scale));
}

// "deg,min.mmmm" (four decimals of a minute).
std::string DegreesMinutes(double value) {
  const long long units = ScaledUnits(value, 600000);  // 1/10000 minute
  const long long degrees = units / 600000;
  const long long rest = units % 600000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld,%lld.%04lld", degrees, rest / 10000, rest % 10000);
  return buffer;
}

// "deg,min,sec.ss" (two decimals of a second).
std::string DegreesMinutesSeconds(double value) {
  const long long units = ScaledUnits(value, 360000);  // 1/100 second
  const long long degrees = units / 360000;
  const long long minutes = units % 360000 / 6000;
  const long long hundredths = units % 6000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld,%lld,%lld.%02lld", degrees, minutes, hundredths / 100,
                hundredths % 100);
  return buffer;
}

}  // namespace

std::string DatText(std::string_view utf8) {
  std::string raw;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp < 32 || cp == 127) {
      raw += ' ';
    } else if (cp == ',') {
      raw += ';';
    } else if (cp < 128) {
      raw += static_cast<char>(UpperCodePoint(cp));
    } else {
      const char32_t upper = UpperCodePoint(cp);
      const auto code = upper == 0xDF || upper == 0xA0 ? std::nullopt : UnicodeToCp437(upper);
      if (code) {
        raw += static_cast<char>(*code);
      } else {
        raw += Transliterate(upper);
      }
    }
  }
  std::string out;
  for (char c : raw) {
    if (IsBlank(c) && (out.empty() || IsBlank(out.back()))) continue;
    out += c;
  }
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  return out;
}

std::string FitText(std::string_view text, std::size_t bound) {
  std::string out(text.substr(0, bound));
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  return out;
}

std::string VorLine(std::string_view ident, std::string_view name, double lat, double lon_west) {
  std::string id = DatText(ident).substr(0, 3);
  id.resize(3, ' ');
  return id + " " + FitText(DatText(name), kVorNameBound) + "," + DegreesMinutes(lat) + "," +
         DegreesMinutes(lon_west);
}

std::string AirportText1(std::string_view ident, std::string_view name) {
  const std::string id = DatText(ident);
  std::string text = DropFinalWord(DatText(name), "AIRPORT");
  const auto joined = [&] { return text.empty() ? id : id + " " + text; };
  if (joined().size() > kAirportText1Bound) {
    // "NAME AIRPORT / OTHER NAME", "NAME AIRPORT/OTHER NAME" or "NAME
    // AIRPORT, OTHER NAME" (the comma is a semicolon by now): NAME alone.
    std::size_t alternative = std::string::npos;
    for (std::string_view mark : {" / ", " AIRPORT/", " AIRPORT; "}) {
      alternative = std::min(alternative, text.find(mark));
    }
    if (alternative != std::string::npos) {
      text = DropFinalWord(text.substr(0, alternative), "AIRPORT");
    }
  }
  static constexpr std::pair<std::string_view, std::string_view> kShort[] = {
      {"INTERNATIONAL", "INTL"}, {"REGIONAL", "RGNL"},
      {"MUNICIPAL", "MUNI"},     {"COUNTY", "CO"},
      {"MEMORIAL", "MEML"},      {"NATIONAL", "NATL"},
      {"EXECUTIVE", "EXEC"},     {"RESTRICTED LANDING AREA", "RLA"},
      {"AIR FORCE BASE", "AFB"}, {"AUXILIARY", "AUX"},
      {"SEAPLANE BASE", "SPB"},  {"AIRPORT", "ARPT"},
      {"AIRFIELD", "AFLD"},      {"FIELD", "FLD"},
      {"MOUNTAIN", "MTN"},       {"SAINT", "ST"},
  };
  for (const auto& [from, to] : kShort) {
    if (joined().size() <= kAirportText1Bound) break;
    text = ReplaceWords(text, from, to);
  }
  return FitText(joined(), kAirportText1Bound);
}

std::string AirportText2(std::string_view municipality, std::string_view iso_region) {
  const std::string place = DatText(municipality);
  std::string state;
  const std::size_t dash = iso_region.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view code = iso_region.substr(dash + 1);
    if (!code.empty() && code.find('-') == std::string_view::npos) state = DatText(code);
  }
  if (state.empty()) return FitText(place, kAirportText2Bound);
  if (state.size() + 1 >= kAirportText2Bound) return FitText(state, kAirportText2Bound);
  std::string cut = FitText(place, kAirportText2Bound - state.size() - 1);
  while (!cut.empty() && (cut.back() == ';' || IsBlank(cut.back()))) cut.pop_back();
  return cut.empty() ? state : cut + " " + state;
}

std::string AirportLine(std::string_view text1, std::string_view text2, double lat,
                        double lon_west) {
  return std::string(text1) + "," + std::string(text2) + "," + DegreesMinutesSeconds(lat) + "," +
         DegreesMinutesSeconds(lon_west) + ",";
}

// ---------------------------------------------------------------- selection

bool Box::Contains(double lat, double lon_west) const {
  return lat >= south && lat <= north && lon_west <= west && lon_west >= east;
}

Selection ContiguousUs() {
  Selection selection;
  selection.country = "US";
  std::set<std::string> regions;
  for (const char* state :
       {"AL", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "ID", "IL", "IN",
        "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE",
        "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC",
        "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "U-A"}) {
    regions.insert(std::string("US-") + state);
  }
  selection.regions = std::move(regions);
  // Key West to the Northwest Angle, West Quoddy Head to Cape Alava.
  selection.boxes.push_back(Box{24.0, 50.0, 125.0, 66.0});
  selection.airport_types = DefaultAirportTypes();
  return selection;
}

std::set<std::string> DefaultAirportTypes() {
  return {"small_airport", "medium_airport", "large_airport", "seaplane_base"};
}

const char* SkipName(Skip kind) {
  switch (kind) {
    case Skip::kMalformed:
      return "malformed";
    case Skip::kNoPosition:
      return "no position";
    case Skip::kSouth:
      return "south of the equator";
    case Skip::kEast:
      return "east of Greenwich";
    case Skip::kOutsideRegion:
      return "outside region";
  }
  return "?";
}

std::size_t FileResult::Skipped() const {
  std::size_t total = 0;
  for (std::size_t n : skipped) total += n;
  return total;
}

namespace {

struct Header {
  std::string file;
  std::map<std::string, std::size_t, std::less<>> index;
  std::size_t count = 0;

  std::size_t Required(std::string_view name) const {
    const auto it = index.find(name);
    if (it == index.end()) {
      throw ToolError(kExitInput, file + ": no column \"" + std::string(name) + "\"");
    }
    return it->second;
  }
  std::optional<std::size_t> Optional(std::string_view name) const {
    const auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    return it->second;
  }
};

Header ReadHeader(CsvReader& reader, std::string_view file) {
  Header header;
  header.file = std::string(file);
  std::optional<std::vector<std::string>> names;
  try {
    names = reader.Next();
  } catch (const ToolError& error) {
    throw ToolError(error.code, header.file + ": " + error.what());
  }
  if (!names) throw ToolError(kExitInput, header.file + ": no header line");
  header.count = names->size();
  for (std::size_t i = 0; i < names->size(); ++i) header.index.emplace((*names)[i], i);
  return header;
}

// Reads every record; a broken CSV names the file.
template <typename Fn>
void ForEachRecord(CsvReader& reader, std::string_view file, Fn&& fn) {
  try {
    while (auto record = reader.Next()) fn(*record);
  } catch (const ToolError& error) {
    throw ToolError(error.code, std::string(file) + ": " + error.what());
  }
}

struct Position {
  double lat = 0;
  double lon_west = 0;
};

// The position of a row, or why it has none the program can use.
std::optional<Skip> CheckPosition(std::string_view lat_text, std::string_view lon_text,
                                  Position& position) {
  const auto lat = ParseDecimal(lat_text);
  const auto lon = ParseDecimal(lon_text);
  if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return Skip::kNoPosition;
  if (*lat < 0) return Skip::kSouth;
  if (*lon > 0) return Skip::kEast;
  position.lat = *lat;
  position.lon_west = -*lon + 0.0;  // no negative zero
  return std::nullopt;
}

bool InBoxes(const Selection& selection, const Position& p) {
  return std::all_of(selection.boxes.begin(), selection.boxes.end(),
                     [&](const Box& box) { return box.Contains(p.lat, p.lon_west); });
}

bool InRegions(const Selection& selection, const std::string& region) {
  return !selection.regions || selection.regions->count(region) > 0;
}

struct PlacedAirport {
  std::string ident;
  std::string region;
  Position position;
};

// The region most of the five airports nearest to p share (on a tie, the
// one of the nearer airport); empty when there are none.
std::string NearbyRegion(const std::vector<PlacedAirport>& airports, const Position& p) {
  constexpr std::size_t kVoters = 5;
  std::vector<std::pair<double, const PlacedAirport*>> nearest;
  const double cos_lat = std::cos(p.lat * M_PI / 180);
  for (const PlacedAirport& airport : airports) {
    const double dlat = airport.position.lat - p.lat;
    double dlon = std::fabs(airport.position.lon_west - p.lon_west);
    if (dlon > 180) dlon = 360 - dlon;
    dlon *= cos_lat;
    const double d2 = dlat * dlat + dlon * dlon;
    if (nearest.size() == kVoters && d2 >= nearest.back().first) continue;
    auto at = std::upper_bound(nearest.begin(), nearest.end(), d2,
                               [](double d, const auto& entry) { return d < entry.first; });
    nearest.insert(at, {d2, &airport});
    if (nearest.size() > kVoters) nearest.pop_back();
  }
  std::string best;
  std::size_t best_votes = 0;
  for (const auto& candidate : nearest) {
    const auto* airport = candidate.second;
    const auto votes = static_cast<std::size_t>(
        std::count_if(nearest.begin(), nearest.end(),
                      [&](const auto& entry) { return entry.second->region == airport->region; }));
    if (votes > best_votes) best = airport->region, best_votes = votes;
  }
  return best;
}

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

// ---------------------------------------------------------------- command line

namespace {

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    items.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string PathIn(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

Box ParseBox(const std::string& value) {
  const auto parts = SplitList(value);
  double v[4] = {0, 0, 0, 0};
  bool ok = parts.size() == 4;
  for (std::size_t i = 0; ok && i < 4; ++i) {
    const auto number = ParseDecimal(parts[i]);
    ok = number.has_value();
    if (ok) v[i] = *number;
  }
  if (!ok) {
    throw ToolError(kExitUsage,
                    "--box wants four numbers LAT1,LAT2,LON1,LON2, not \"" + value + "\"");
  }
  for (int i = 0; i < 2; ++i) {
    if (v[i] < 0 || v[i] > 90) {
      throw ToolError(kExitUsage, "--box latitudes are degrees north, 0 to 90");
    }
    if (v[2 + i] < 0 || v[2 + i] > 180) {
      throw ToolError(kExitUsage,
                      "--box longitudes are degrees west of Greenwich as positive numbers, 0 "
                      "to 180");
    }
  }
  return Box{std::min(v[0], v[1]), std::max(v[0], v[1]), std::max(v[2], v[3]),
             std::min(v[2], v[3])};
}

std::set<std::string> ParseTypes(const std::string& value) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"small", "small_airport"},    {"small_airport", "small_airport"},
      {"medium", "medium_airport"},  {"medium_airport", "medium_airport"},
      {"large", "large_airport"},    {"large_airport", "large_airport"},
      {"seaplane", "seaplane_base"}, {"seaplane_base", "seaplane_base"},
      {"heliport", "heliport"},      {"balloonport", "balloonport"},
      {"closed", "closed"},
  };
  std::set<std::string> types;
  for (const std::string& item : SplitList(value)) {
    if (item == "all") {
      for (const auto& [name, type] : kNames) types.insert(type);
      continue;
    }
    const auto it = kNames.find(item);
    if (it == kNames.end()) {
      throw ToolError(kExitUsage, "unknown airport type \"" + item +
                                      "\" (small, medium, large, seaplane, heliport, "
                                      "balloonport, closed or all)");
    }
    types.insert(it->second);
  }
  return types;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::string input_dir = ".";
  std::optional<std::string> navaids, airports, states, box, types;
  std::string country = "US";

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inline_value;
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        inline_value = arg.substr(equals + 1);
        arg.resize(equals);
      }
    }
    const auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw ToolError(kExitUsage, "option " + arg + " needs a value");
      return args[++i];
    };
    const auto flag = [&] {
      if (inline_value) throw ToolError(kExitUsage, "option " + arg + " takes no value");
    };
    if (arg == "-h" || arg == "--help") {
      flag();
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      flag();
      options.version = true;
    } else if (arg == "-i" || arg == "--input") {
      input_dir = value();
    } else if (arg == "--navaids") {
      navaids = value();
    } else if (arg == "--airports") {
      airports = value();
    } else if (arg == "-o" || arg == "--output") {
      options.output_dir = value();
    } else if (arg == "-c" || arg == "--country") {
      country = UpperStr(value());
      if (country.size() != 2 || !std::all_of(country.begin(), country.end(),
                                              [](char c) { return c >= 'A' && c <= 'Z'; })) {
        throw ToolError(kExitUsage, "--country wants a two-letter code such as US");
      }
    } else if (arg == "-s" || arg == "--states") {
      states = value();
    } else if (arg == "-b" || arg == "--box") {
      box = value();
    } else if (arg == "-t" || arg == "--types") {
      types = value();
    } else if (arg.starts_with("-")) {
      throw ToolError(kExitUsage, "unknown option " + arg);
    } else {
      throw ToolError(kExitUsage, "unexpected argument \"" + arg + "\"");
    }
  }

  options.navaids_path = navaids ? *navaids : PathIn(input_dir, "navaids.csv");
  options.airports_path = airports ? *airports : PathIn(input_dir, "airports.csv");

  Selection& selection = options.selection;
  const bool contiguous =
      (!states && !box && country == "US") || (states && *states == "contiguous");
  if (contiguous) {
    if (country != "US") throw ToolError(kExitUsage, "--states contiguous is for the US only");
    selection = ContiguousUs();
  } else {
    selection.country = country;
    if (states && *states != "all") {
      std::set<std::string> regions;
      for (std::string code : SplitList(*states)) {
        code = UpperStr(code);
        if (code.empty() || !std::all_of(code.begin(), code.end(), [](char c) {
              return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            })) {
          throw ToolError(kExitUsage,
                          "--states wants codes such as IL,IN,WI, not \"" + *states + "\"");
        }
        regions.insert(code.starts_with(country + "-") ? code : country + "-" + code);
      }
      selection.regions = std::move(regions);
    }
  }
  if (box) selection.boxes.push_back(ParseBox(*box));
  selection.airport_types = types ? ParseTypes(*types) : DefaultAirportTypes();
  return options;
}

std::string HelpText() {
  return R"(Usage: kalderun-navdata [OPTION]...
Make VOR.DAT and AIRPORT.DAT for kalderun from the OurAirports files
navaids.csv and airports.csv.

  -i, --input DIR       folder holding navaids.csv and airports.csv (default .)
      --navaids FILE    the navaids file (default DIR/navaids.csv)
      --airports FILE   the airports file (default DIR/airports.csv)
  -o, --output DIR      folder to write VOR.DAT and AIRPORT.DAT into (default .)
  -c, --country CODE    two-letter country code (default US)
  -s, --states LIST     regions to keep: codes such as IL,IN,WI; "all" for the
                        whole country; "contiguous" for the 48 contiguous
                        states and DC
  -b, --box LAT1,LAT2,LON1,LON2
                        keep only what lies in this box: degrees north and
                        degrees west of Greenwich as positive numbers, edges
                        included
  -t, --types LIST      airport types: small, medium, large, seaplane,
                        heliport, balloonport, closed or all
                        (default small,medium,large,seaplane)
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Without --states and --box the US gives the contiguous United States; any
other country is taken whole. VOR.DAT holds the stations of type VOR, VOR-DME
and VORTAC. Rows without a usable position, south of the equator, east of
Greenwich or outside the region are skipped and counted in the summary line.

Exit codes: 0 done; 1 an input file unreadable, broken or lacking a column;
2 bad command line; 3 an output file could not be written (none is left
half-written); 4 no station or no airport kept, or more than 65535 (nothing
is written).
)";
}

// ---------------------------------------------------------------- files

namespace {

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(kExitInput, "cannot read " + path + ": " + ErrnoText(errno));
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int number = errno;
      ::close(fd);
      throw ToolError(kExitInput, "cannot read " + path + ": " + ErrnoText(number));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string ParentDir(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes bytes to a new temporary file beside path; returns its name.
std::string WriteTemporary(const std::string& path, const std::string& bytes) {
  std::string name = PathIn(ParentDir(path), "." + BaseName(path) + ".tmp-XXXXXX");
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw ToolError(kExitWrite, "cannot write " + path + ": " + ErrnoText(errno));
  name = buffer.data();
  const auto fail = [&](int number) {
    ::close(fd);
    ::unlink(name.c_str());
    throw ToolError(kExitWrite, "cannot write " + path + ": " + ErrnoText(number));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int number = errno;
    ::unlink(name.c_str());
    throw ToolError(kExitWrite, "cannot write " + path + ": " + ErrnoText(number));
  }
  return name;
}

}  // namespace

void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> temporaries;
  try {
    for (const auto& [path, bytes] : files) temporaries.push_back(WriteTemporary(path, bytes));
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (::rename(temporaries[i].c_str(), files[i].first.c_str()) != 0) {
        throw ToolError(kExitWrite, "cannot write " + files[i].first + ": " + ErrnoText(errno));
      }
      temporaries[i].clear();
    }
  } catch (...) {
    for (const std::string& name : temporaries) {
      if (!name.empty()) ::unlink(name.c_str());
    }
    throw;
  }
}

int RunNavdataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Options options = ParseOptions(args);
    if (options.help || options.version) {
      if (options.help) {
        out << HelpText();
      } else {
        out << kProgram << ' ' << KALDERUN_VERSION << '\n';
      }
      out.flush();
      if (!out) throw ToolError(kExitWrite, "cannot write to standard output");
      return kExitOk;
    }
    const std::string navaids = ReadFile(options.navaids_path);
    const std::string airports = ReadFile(options.airports_path);
    const Conversion conversion =
        Convert(navaids, airports, options.selection, options.navaids_path, options.airports_path);
    const std::string summary = Summary(conversion);
    const auto refuse = [&](const std::string& why) {
      err << kProgram << ": " << summary << '\n';
      throw ToolError(kExitNoResult, why + "; nothing written");
    };
    if (conversion.vor.kept == 0) refuse("no station kept");
    if (conversion.airports.kept == 0) refuse("no airport kept");
    if (conversion.vor.kept > kMaxRecords || conversion.airports.kept > kMaxRecords) {
      refuse("more than " + std::to_string(kMaxRecords) + " lines for one file");
    }
    WriteFilesAtomically({{PathIn(options.output_dir, "VOR.DAT"), conversion.vor.bytes},
                          {PathIn(options.output_dir, "AIRPORT.DAT"), conversion.airports.bytes}});
    err << kProgram << ": " << summary << '\n';
    return kExitOk;
  } catch (const ToolError& error) {
    err << kProgram << ": " << error.what() << '\n';
    if (error.code == kExitUsage) err << "Try '" << kProgram << " --help'.\n";
    return error.code;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return kExitInput;
  }
}

}  // namespace kalderun::tool

#include "locate/output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "calc/base.h"
#include "calc/dms.h"
#include "calc/number_text.h"
#include "calc/utf8.h"
#include "output/csv.h"

namespace kalderun::locate {

namespace {

constexpr std::string_view kDegreeSign = "\xC2\xB0";

}  // namespace

std::string Shortest(double x) {
  std::string text;
  AppendShortest(text, x);
  return text;
}

// A number too long for the buffer (1e300 in fixed notation) is written
// in the shortest form instead of leaving the buffer unwritten.
std::string Fixed(double x, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return Shortest(x);
  return std::string(buffer, result.ptr);
}

const char* ModelName(const EarthModel& model) {
  return model.wgs84 ? "wgs84" : "sphere";
}

std::optional<int> RadialOf(const Station& station, const Leg& leg) {
  if (!station.magVar) return std::nullopt;
  return WholeBearing(leg.bearing - *station.magVar);
}

namespace {

// ---- JSON.

void JsonStations(std::string& out, const Answer& answer, const NavigationData& data) {
  out += '[';
  for (std::size_t k = 0; k < answer.stations.size(); ++k) {
    if (k > 0) out += ',';
    const Reach& r = answer.stations[k];
    const Station& s = data.stations[r.index];
    JsonObject o(out);
    o.Key("ident").String(s.ident);
    o.Key("name").String(s.name);
    o.Key("type").Maybe(s.type);
    o.Key("freq");
    if (s.freq) {
      o.Raw(Shortest(*s.freq));
    } else {
      o.Null();
    }
    o.Key("distance").Raw(Tenths(r.leg.distance));
    o.Key("bearing_true").Int(WholeBearing(r.leg.bearing));
    o.Key("radial_magnetic");
    if (const std::optional<int> radial = RadialOf(s, r.leg)) {
      o.Int(*radial);
    } else {
      o.Null();
    }
    o.Close();
  }
  out += ']';
}

void JsonAirports(std::string& out, const Answer& answer, const NavigationData& data) {
  out += '[';
  for (std::size_t k = 0; k < answer.airports.size(); ++k) {
    if (k > 0) out += ',';
    const Reach& r = answer.airports[k];
    const Airport& a = data.AirportAt(r.index);
    JsonObject o(out);
    o.Key("ident").String(a.ident);
    o.Key("name").String(a.name);
    o.Key("municipality").Maybe(a.municipality);
    o.Key("state").Maybe(a.state);
    o.Key("type").Maybe(a.type);
    o.Key("distance").Raw(Tenths(r.leg.distance));
    o.Key("bearing_true").Int(WholeBearing(r.leg.bearing));
    o.Close();
  }
  out += ']';
}

void AppendJson(const Outcome& outcome, const Locator& locator, std::string& out) {
  JsonObject o(out);
  o.Key("input").String(outcome.input);
  o.Key("line");
  if (outcome.line) {
    o.Int(*outcome.line);
  } else {
    o.Null();
  }
  if (!outcome.answer) {
    o.Key("error").String(outcome.error);
    o.Close();
    out += '\n';
    return;
  }
  const Answer& a = *outcome.answer;
  const LocateSettings& settings = locator.Settings();
  o.Key("lat").Raw(Fixed(a.lat, 6));
  o.Key("lon").Raw(Fixed(a.lon, 6));
  o.Key("lat_dms").String(LatitudeDms(a.lat));
  o.Key("lon_dms").String(LongitudeDms(a.lon));
  o.Key("lat_dm").String(LatitudeDm(a.lat));
  o.Key("lon_dm").String(LongitudeDm(a.lon));
  if (a.cell) {
    const GridCell& c = *a.cell;
    o.Key("chart").String(c.chart->Name);
    o.Key("chart_ident").String(c.chart->Ident);
    o.Key("grid").Int(c.location.gridNumber);
    o.Key("label").String(c.location.GridLabel);
    o.Key("quarter").String(std::string(1, c.quarter));
    JsonBox(o, out, "cell", c.north, c.south, c.west, c.east);
  } else {
    for (const char* key : {"chart", "chart_ident", "grid", "label", "quarter", "cell"}) {
      o.Key(key).Null();
    }
  }
  o.Key("gars").Maybe(a.gars);
  o.Key("mgrs").Maybe(a.mgrs);
  o.Key("units").String(settings.model.units.label);
  o.Key("radius").Raw(Shortest(settings.radius));
  o.Key("model").String(ModelName(settings.model));
  o.Key("stations");
  JsonStations(out, a, locator.Data());
  o.Key("airports");
  JsonAirports(out, a, locator.Data());
  o.Key("airports_within").Int(static_cast<long long>(a.airportsWithin));
  o.Key("warnings");
  out += '[';
  for (std::size_t k = 0; k < a.warnings.size(); ++k) {
    if (k > 0) out += ',';
    AppendJsonString(out, a.warnings[k]);
  }
  out += ']';
  o.Close();
  out += '\n';
}

// ---- CSV.

// A whole number as the answers write them (not a text that begins with
// a sign).
bool IsNumber(std::string_view field) {
  double value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

constexpr const char* kCsvScalars[] = {
    "input",     "line",        "lat",  "lon",   "lat_dms", "lon_dms",    "lat_dm",     "lon_dm",
    "chart",     "chart_ident", "grid", "label", "quarter", "cell_north", "cell_south", "cell_west",
    "cell_east", "gars",        "mgrs", "units", "radius",  "model"};
constexpr const char* kCsvStation[] = {"ident",    "name",         "type",           "freq",
                                       "distance", "bearing_true", "radial_magnetic"};
constexpr const char* kCsvAirport[] = {"ident", "name",     "municipality", "state",
                                       "type",  "distance", "bearing_true"};
constexpr std::size_t kCsvScalarCount = std::size(kCsvScalars);
constexpr std::size_t kCsvStationCount = std::size(kCsvStation);
constexpr std::size_t kCsvAirportCount = std::size(kCsvAirport);

void AppendCsv(const Outcome& outcome, const Locator& locator, std::string& out) {
  const LocateSettings& settings = locator.Settings();
  CsvRow row(out);
  row << outcome.input << (outcome.line ? std::to_string(*outcome.line) : std::string());
  if (!outcome.answer) {
    row.Empty(kCsvScalarCount - 2 + settings.stations * kCsvStationCount + 2 + kCsvAirportCount +
              1);
    row << outcome.error;
    row.End();
    return;
  }
  const Answer& a = *outcome.answer;
  row << Fixed(a.lat, 6) << Fixed(a.lon, 6) << LatitudeDms(a.lat) << LongitudeDms(a.lon)
      << LatitudeDm(a.lat) << LongitudeDm(a.lon);
  if (a.cell) {
    const GridCell& c = *a.cell;
    row << c.chart->Name << c.chart->Ident << std::to_string(c.location.gridNumber)
        << c.location.GridLabel << std::string(1, c.quarter) << Shortest(c.north)
        << Shortest(c.south) << Shortest(c.west) << Shortest(c.east);
  } else {
    row.Empty(9);
  }
  row.Maybe(a.gars).Maybe(a.mgrs) << settings.model.units.label << Shortest(settings.radius)
                                  << ModelName(settings.model);
  const NavigationData& data = locator.Data();
  for (std::size_t k = 0; k < settings.stations; ++k) {
    if (k >= a.stations.size()) {
      row.Empty(kCsvStationCount);
      continue;
    }
    const Reach& r = a.stations[k];
    const Station& s = data.stations[r.index];
    const std::optional<int> radial = RadialOf(s, r.leg);
    (row << s.ident << s.name).Maybe(s.type)
        << (s.freq ? Shortest(*s.freq) : std::string()) << Tenths(r.leg.distance)
        << std::to_string(WholeBearing(r.leg.bearing))
        << (radial ? std::to_string(*radial) : std::string());
  }
  row << std::to_string(a.airports.size()) << std::to_string(a.airportsWithin);
  if (a.airports.empty()) {
    row.Empty(kCsvAirportCount);
  } else {
    const Reach& r = a.airports.front();
    const Airport& ap = data.AirportAt(r.index);
    (row << ap.ident << ap.name).Maybe(ap.municipality).Maybe(ap.state).Maybe(ap.type)
        << Tenths(r.leg.distance) << std::to_string(WholeBearing(r.leg.bearing));
  }
  std::string warnings;
  for (const std::string& w : a.warnings) warnings += (warnings.empty() ? "" : "; ") + w;
  row << warnings << std::string_view();  // no error
  row.End();
}

// ---- Text.

std::string Corner(double lat, double lon) {
  std::string corner;
  AppendDms(corner, lat, DmsTrailing::kMinute, 0, DmsHemisphere::kLatitude, kDegreeSign);
  corner += ' ';
  AppendDms(corner, lon, DmsTrailing::kMinute, 0, DmsHemisphere::kLongitude, kDegreeSign);
  return corner;
}

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void AppendText(const Outcome& outcome, const Locator& locator, std::string& out) {
  out += EscapeControls(outcome.input);
  if (outcome.line) out += "  (line " + std::to_string(*outcome.line) + ")";
  out += '\n';
  if (!outcome.answer) {
    out += "  error     " + EscapeControls(outcome.error) + "\n\n";
    return;
  }
  const Answer& a = *outcome.answer;
  const LocateSettings& settings = locator.Settings();
  const std::string unit = settings.model.units.label;
  out += "  position  " + Fixed(a.lat, 6) + " " + Fixed(a.lon, 6) + "   " + LatitudeDms(a.lat) +
         " " + LongitudeDms(a.lon) + "\n";
  out += "  GPS       " + LatitudeDm(a.lat) + " " + LongitudeDm(a.lon) + "\n";
  for (const std::string& w : a.warnings) out += "  warning   " + w + "\n";
  if (a.cell) {
    const GridCell& c = *a.cell;
    out += "  grid      " + c.location.GridLabel + " quarter " + c.quarter + "   " + c.chart->Name +
           " sectional\n";
    out += "  cell      NW " + Corner(c.north, c.west) + "   SE " + Corner(c.south, c.east) + "\n";
  } else {
    out += "  grid      none: on no sectional chart\n";
  }
  out += "  GARS      " + a.gars.value_or("-") + "   MGRS " + a.mgrs.value_or("-") + "\n";
  const NavigationData& data = locator.Data();
  out += "  stations  " + unit + ", bearing of the target from the station (" +
         ModelName(settings.model) + ")\n";
  for (const Reach& r : a.stations) {
    const Station& s = data.stations[r.index];
    out += "    " + Padded(Tenths(r.leg.distance), 6) + " " + unit + " @ " +
           Padded(std::to_string(WholeBearing(r.leg.bearing)), 3) + " true";
    if (const std::optional<int> radial = RadialOf(s, r.leg)) {
      out += ", radial " + Padded(std::to_string(*radial), 3);
    }
    out += "  " + EscapeControls(s.ident) + " " + EscapeControls(s.name);
    if (s.type || s.freq) {
      out += " (" + EscapeControls(s.type.value_or("")) + (s.type && s.freq ? " " : "") +
             (s.freq ? Fixed(*s.freq, 2) : std::string()) + ")";
    }
    out += '\n';
  }
  out += "  airports  " + std::to_string(a.airports.size()) +
         (a.airports.size() < a.airportsWithin ? " nearest of " + std::to_string(a.airportsWithin)
                                               : std::string()) +
         " within " + Shortest(settings.radius) + " " + unit + ", bearing from the target\n";
  for (const Reach& r : a.airports) {
    const Airport& ap = data.AirportAt(r.index);
    out += "    " + Padded(Tenths(r.leg.distance), 6) + " " + unit + " @ " +
           Padded(std::to_string(WholeBearing(r.leg.bearing)), 3) + "  " +
           EscapeControls(ap.ident) + " " + EscapeControls(ap.name);
    if (ap.municipality) out += " -- " + EscapeControls(*ap.municipality);
    if (ap.state) out += " " + EscapeControls(*ap.state);
    out += '\n';
  }
  out += '\n';
}

}  // namespace

void CsvField(std::string& out, std::string_view raw) {
  std::string field = EscapeControls(raw);
  if (!field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos &&
      !IsNumber(field)) {
    field.insert(0, 1, '\'');
  }
  output::AppendCsvField(out, field);
}

void JsonBox(JsonObject& o, std::string& out, const char* key, double north, double south,
             double west, double east) {
  o.Key(key);
  JsonObject edges(out);
  edges.Key("north").Raw(Shortest(north));
  edges.Key("south").Raw(Shortest(south));
  edges.Key("west").Raw(Shortest(west));
  edges.Key("east").Raw(Shortest(east));
  edges.Close();
}

std::string ErrorRecord(Format format, std::string_view input, std::string_view why) {
  std::string out;
  if (format == Format::kJson) {
    JsonObject o(out);
    o.Key("input").String(input);
    o.Key("error").String(why);
    o.Close();
    out += '\n';
  } else if (format == Format::kText) {
    out = EscapeControls(input) + "\n  error     " + EscapeControls(why) + "\n";
  }
  return out;
}

std::string LatitudeDms(double lat) {
  return Dms(lat, DmsTrailing::kSecond, 1, DmsHemisphere::kLatitude, kDegreeSign);
}

std::string LongitudeDms(double lon) {
  return Dms(lon, DmsTrailing::kSecond, 1, DmsHemisphere::kLongitude, kDegreeSign);
}

namespace {

// Digits of `value`, at least `width` of them.
std::string ZeroPadded(std::int64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

std::string DegreesMinutes(double degrees, std::size_t degreeDigits, const char* letters) {
  const std::int64_t thousandths = Round(std::fabs(degrees) * 60000);
  const std::int64_t minutes = thousandths % 60000;
  return ZeroPadded(thousandths / 60000, degreeDigits) + "\xC2\xB0" +
         ZeroPadded(minutes / 1000, 2) + "." + ZeroPadded(minutes % 1000, 3) + "'" +
         letters[degrees < 0 ? 1 : 0];
}

}  // namespace

std::string LatitudeDm(double lat) {
  return DegreesMinutes(lat, 2, "NS");
}

std::string LongitudeDm(double lon) {
  return DegreesMinutes(lon, 3, "EW");
}

std::string Tenths(double distance) {
  const std::int64_t tenths = Round(distance * 10);
  // An int64 takes at most 20 characters; the point and the tenth follow.
  char buffer[48];
  char* point = std::to_chars(buffer, buffer + 24, tenths / 10).ptr;
  *point = '.';
  return std::string(buffer, std::to_chars(point + 1, buffer + sizeof buffer, tenths % 10).ptr);
}

void AppendJsonString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  while (!text.empty()) {
    // Printable ASCII other than the quote and the backslash goes as it is,
    // a run at a time.
    static constexpr auto kPlain = [] {
      std::array<bool, 256> plain{};
      for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
      return plain;
    }();
    std::size_t run = 0;
    while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) ++run;
    if (run > 0) {
      out += text.substr(0, run);
      text.remove_prefix(run);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) < 0xA0) {
      // U+0080 to U+009F, the C1 controls.
      out += "\\u00";
      out += kHex[static_cast<unsigned char>(text[1]) >> 4];
      out += kHex[text[1] & 15];
      text.remove_prefix(1);
    } else {
      const std::size_t n = Utf8Length(text);
      if (n == 0) {
        out += kReplacementUtf8;
        text.remove_prefix(1);
        continue;
      }
      out += text.substr(0, n);
      text.remove_prefix(n);
      continue;
    }
    text.remove_prefix(1);
  }
  out += '"';
}

std::string CsvHeader(const LocateSettings& settings) {
  std::string out;
  CsvRow row(out);
  for (const char* name : kCsvScalars) row << name;
  for (std::size_t k = 1; k <= settings.stations; ++k) {
    for (const char* name : kCsvStation) row << "station" + std::to_string(k) + "_" + name;
  }
  row << "airport_count"
      << "airports_within";
  for (const char* name : kCsvAirport) row << std::string("airport1_") + name;
  row << "warnings"
      << "error";
  row.End();
  return out;
}

void AppendOutcome(Format format, const Outcome& outcome, const Locator& locator,
                   std::string& out) {
  switch (format) {
    case Format::kJson:
      AppendJson(outcome, locator, out);
      break;
    case Format::kCsv:
      AppendCsv(outcome, locator, out);
      break;
    case Format::kText:
      AppendText(outcome, locator, out);
      break;
    case Format::kPdf:
    case Format::kSvg:
    case Format::kPng:
      break;  // pages: see locate/sheet.h
  }
}

}  // namespace kalderun::locate

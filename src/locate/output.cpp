#include "locate/output.h"

#include <GeographicLib/DMS.hpp>
#include <charconv>
#include <cstdint>

#include "base/base.h"

namespace kalderun::locate {

namespace {

using GeographicLib::DMS;

// GeographicLib writes "d" for degrees; the answer shows the degree sign.
std::string WithDegreeSign(std::string dms) {
  const std::size_t d = dms.find('d');
  if (d != std::string::npos) dms.replace(d, 1, "\xC2\xB0");
  return dms;
}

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
  o.Close();
  out += '\n';
}

// ---- CSV.

constexpr const char* kCsvScalars[] = {
    "input",       "line", "lat",   "lon",     "lat_dms",    "lon_dms",    "chart",
    "chart_ident", "grid", "label", "quarter", "cell_north", "cell_south", "cell_west",
    "cell_east",   "gars", "mgrs",  "units",   "radius",     "model"};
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
    row.Empty(kCsvScalarCount - 2 + settings.stations * kCsvStationCount + 1 + kCsvAirportCount);
    row << outcome.error;
    row.End();
    return;
  }
  const Answer& a = *outcome.answer;
  row << Fixed(a.lat, 6) << Fixed(a.lon, 6) << LatitudeDms(a.lat) << LongitudeDms(a.lon);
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
  row << std::to_string(a.airports.size());
  if (a.airports.empty()) {
    row.Empty(kCsvAirportCount);
  } else {
    const Reach& r = a.airports.front();
    const Airport& ap = data.AirportAt(r.index);
    (row << ap.ident << ap.name).Maybe(ap.municipality).Maybe(ap.state).Maybe(ap.type)
        << Tenths(r.leg.distance) << std::to_string(WholeBearing(r.leg.bearing));
  }
  row << std::string_view();  // no error
  row.End();
}

// ---- Text.

std::string Corner(double lat, double lon) {
  return WithDegreeSign(DMS::Encode(lat, DMS::MINUTE, 0, DMS::LATITUDE)) + " " +
         WithDegreeSign(DMS::Encode(lon, DMS::MINUTE, 0, DMS::LONGITUDE));
}

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void AppendText(const Outcome& outcome, const Locator& locator, std::string& out) {
  out += outcome.input;
  if (outcome.line) out += "  (line " + std::to_string(*outcome.line) + ")";
  out += '\n';
  if (!outcome.answer) {
    out += "  error     " + outcome.error + "\n\n";
    return;
  }
  const Answer& a = *outcome.answer;
  const LocateSettings& settings = locator.Settings();
  const std::string unit = settings.model.units.label;
  out += "  position  " + Fixed(a.lat, 6) + " " + Fixed(a.lon, 6) + "   " + LatitudeDms(a.lat) +
         " " + LongitudeDms(a.lon) + "\n";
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
    out += "  " + s.ident + " " + s.name;
    if (s.type || s.freq) {
      out += " (" + s.type.value_or("") + (s.type && s.freq ? " " : "") +
             (s.freq ? Fixed(*s.freq, 2) : std::string()) + ")";
    }
    out += '\n';
  }
  out += "  airports  " + std::to_string(a.airports.size()) + " within " +
         Shortest(settings.radius) + " " + unit + ", bearing from the target\n";
  for (const Reach& r : a.airports) {
    const Airport& ap = data.AirportAt(r.index);
    out += "    " + Padded(Tenths(r.leg.distance), 6) + " " + unit + " @ " +
           Padded(std::to_string(WholeBearing(r.leg.bearing)), 3) + "  " + ap.ident + " " + ap.name;
    if (ap.municipality) out += " -- " + *ap.municipality;
    if (ap.state) out += " " + *ap.state;
    out += '\n';
  }
  out += '\n';
}

// The length of the UTF-8 sequence at the start of `s`, 0 if none is there.
std::size_t Utf8Length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  std::size_t n = 0;
  std::uint32_t min = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  std::uint32_t cp = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string Fixed(double x, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::string Shortest(double x) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

const char* ModelName(const EarthModel& model) {
  return model.wgs84 ? "wgs84" : "sphere";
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
    out = std::string(input) + "\n  error     " + std::string(why) + "\n";
  }
  return out;
}

void CsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string LatitudeDms(double lat) {
  return WithDegreeSign(DMS::Encode(lat, DMS::SECOND, 1, DMS::LATITUDE));
}

std::string LongitudeDms(double lon) {
  return WithDegreeSign(DMS::Encode(lon, DMS::SECOND, 1, DMS::LONGITUDE));
}

std::optional<int> RadialOf(const Station& station, const Leg& leg) {
  if (!station.magVar) return std::nullopt;
  return WholeBearing(leg.bearing - *station.magVar);
}

std::string LatitudeDdm(double lat) {
  return WithDegreeSign(DMS::Encode(lat, DMS::MINUTE, 3, DMS::LATITUDE));
}

std::string LongitudeDdm(double lon) {
  return WithDegreeSign(DMS::Encode(lon, DMS::MINUTE, 3, DMS::LONGITUDE));
}

std::string Tenths(double distance) {
  const std::int64_t tenths = Round(distance * 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void AppendJsonString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  while (!text.empty()) {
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
    } else {
      const std::size_t n = Utf8Length(text);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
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
  row << "airport_count";
  for (const char* name : kCsvAirport) row << std::string("airport1_") + name;
  row << "error";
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

#include "navdata/navdata.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/console.h"

namespace kalderun {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = '\x1A';

// Splits off the text before the next comma and leaves the text after it.
// With no comma left the field is empty and the rest stays as it was, so
// later fields read the same text again.
std::string_view NextField(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return {};
  std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return field;
}

// The text after the next comma, or all of it when no comma is left.
std::string_view AfterNextComma(std::string_view rest) {
  const std::size_t comma = rest.find(',');
  return comma == std::string_view::npos ? rest : rest.substr(comma + 1);
}

// The text before the next comma, empty when no comma is left.
std::string_view BeforeNextComma(std::string_view rest) {
  const std::size_t comma = rest.find(',');
  return comma == std::string_view::npos ? std::string_view{} : rest.substr(0, comma);
}

// A file with more records than the 16-bit counts hold.
Failure TooManyRecords(std::string_view file, std::string_view what) {
  return Failure{std::string(file) + " holds more than " + std::to_string(kMaxRecords) + " " +
                 std::string(what) + "."};
}

// A file cut at kMaxFileBytes without its end (1Ah) in the part read.
bool BeyondTheByteBound(const FilePrefix& prefix) {
  return !prefix.complete && prefix.bytes.find(kEndOfFile) == std::string::npos;
}

}  // namespace

bool DosTextReader::AtEnd() const {
  return pos_ >= bytes_.size() || bytes_[pos_] == kEndOfFile;
}

std::string DosTextReader::ReadLine() {
  const std::size_t start = pos_;
  while (pos_ < bytes_.size()) {
    const char c = bytes_[pos_];
    if (c == kCr || c == kLf || c == kEndOfFile) break;
    ++pos_;
  }
  std::string line(bytes_.substr(start, std::min(pos_ - start, kLineBound)));
  // The line end; 1Ah stays, so the file reads as ended from here on.
  if (pos_ < bytes_.size()) {
    if (bytes_[pos_] == kCr) {
      ++pos_;
      if (pos_ < bytes_.size() && bytes_[pos_] == kLf) ++pos_;
    } else if (bytes_[pos_] == kLf) {
      ++pos_;
    }
  }
  return line;
}

VorStation ParseVorLine(std::string_view line) {
  VorStation station;
  station.Ident = Bounded(line, 3);
  // Character 4 separates ident and name, whatever it is.
  std::string_view rest = line.size() > 4 ? line.substr(4) : std::string_view{};
  station.Name = Bounded(NextField(rest), 16);
  const Real latDegrees = TextToReal(NextField(rest));
  const Real latMinutes = TextToReal(NextField(rest));
  const Real lonDegrees = TextToReal(NextField(rest));
  const Real lonMinutes = TextToReal(rest);  // the whole rest of the line
  station.Lat = latMinutes / 60 + latDegrees;
  station.Lon = lonMinutes / 60 + lonDegrees;
  return station;
}

void ParseAirportTexts(std::string_view line, std::string& text1, std::string& text2) {
  std::string_view rest = line;
  text1.assign(NextField(rest).substr(0, 39));
  text2.assign(BeforeNextComma(rest).substr(0, 16));
}

AirportLine ParseAirportLine(std::string_view line) {
  AirportLine airport;
  ParseAirportTexts(line, airport.Text1, airport.Text2);
  std::string_view rest = line;
  NextField(rest);  // past the first text
  // Each number is the text between the next comma and the one after it, so
  // the last one needs a comma behind it.
  Real values[6] = {};
  for (Real& value : values) {
    rest = AfterNextComma(rest);
    value = TextToReal(BeforeNextComma(rest));
  }
  airport.Lat = ((values[2] / 60) + values[1]) / 60 + values[0];
  airport.Lon = ((values[5] / 60) + values[4]) / 60 + values[3];
  return airport;
}

Result<Done> LoadVorData(Platform& pc, NavData& data, DataBox& box) {
  data.VorDataPresent = FileExists(pc, "VOR.DAT");
  if (!data.VorDataPresent) return Done{};
  // The message reaches the terminal before a slow read begins.
  pc.WriteText(" .....Loading    VOR    data.....");
  pc.WriteLineEnd();
  pc.Present();
  const FilePrefix contents = pc.ReadFilePrefix(pc.ResolveFileName("VOR.DAT"), kMaxFileBytes);
  if (BeyondTheByteBound(contents)) return TooManyRecords("VOR.DAT", "stations");
  DosTextReader reader(contents.bytes);
  data.VorTable.clear();
  data.VorCount = 0;
  while (!reader.AtEnd()) {
    if (data.VorTable.size() == kMaxRecords) return TooManyRecords("VOR.DAT", "stations");
    VorStation station = ParseVorLine(reader.ReadLine());
    GrowDataBox(box, station.Lat, station.Lon);
    data.VorTable.push_back(std::move(station));
    data.VorCount = static_cast<std::uint16_t>(data.VorTable.size());
  }
  return Done{};
}

Result<Done> LoadAirportData(Platform& pc, NavData& data, DataBox& box) {
  data.AirportDataPresent = FileExists(pc, "AIRPORT.DAT");
  if (!data.AirportDataPresent) return Done{};
  pc.WriteText(" .....Loading  AIRPORT  data.....");
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  pc.Present();
  data.AirportPath = pc.ResolveFileName("AIRPORT.DAT");
  const FilePrefix contents = pc.ReadFilePrefix(data.AirportPath, kMaxFileBytes);
  if (BeyondTheByteBound(contents)) return TooManyRecords("AIRPORT.DAT", "airports");
  DosTextReader reader(contents.bytes);
  data.AirportLat.clear();
  data.AirportLon.clear();
  data.AirportCount = 0;
  // The end is tested after each line, so an empty file still gives one
  // airport (at 0, 0).
  do {
    if (data.AirportLat.size() == kMaxRecords) return TooManyRecords("AIRPORT.DAT", "airports");
    AirportLine airport = ParseAirportLine(reader.ReadLine());
    data.AirportLat.push_back(airport.Lat);
    data.AirportLon.push_back(airport.Lon);
    GrowDataBox(box, airport.Lat, airport.Lon);
    data.AirportText1 = std::move(airport.Text1);
    data.AirportText2 = std::move(airport.Text2);
    data.AirportCount = static_cast<std::uint16_t>(data.AirportLat.size());
  } while (!reader.AtEnd());
  return Done{};
}

}  // namespace kalderun

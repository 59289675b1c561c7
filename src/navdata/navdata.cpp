#include "navdata/navdata.h"

#include <algorithm>
#include <string>
#include <utility>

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

// Bytes cut at kMaxFileBytes without the file's end (1Ah) among them.
bool BeyondTheByteBound(std::string_view bytes, bool complete) {
  return !complete && bytes.find(kEndOfFile) == std::string_view::npos;
}

}  // namespace

bool DosTextReader::AtEnd() const {
  return pos_ >= bytes_.size() || bytes_[pos_] == kEndOfFile;
}

std::string_view DosTextReader::NextLine() {
  const std::size_t start = pos_;
  while (pos_ < bytes_.size()) {
    const char c = bytes_[pos_];
    if (c == kCr || c == kLf || c == kEndOfFile) break;
    ++pos_;
  }
  const std::string_view line = bytes_.substr(start, std::min(pos_ - start, kLineBound));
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

Result<std::vector<VorStation>> ReadVorStations(std::string_view bytes, bool complete) {
  if (BeyondTheByteBound(bytes, complete)) return TooManyRecords("VOR.DAT", "stations");
  DosTextReader reader(bytes);
  std::vector<VorStation> stations;
  while (!reader.AtEnd()) {
    if (stations.size() == kMaxRecords) return TooManyRecords("VOR.DAT", "stations");
    stations.push_back(ParseVorLine(reader.NextLine()));
  }
  return stations;
}

Result<AirportTable> ReadAirports(std::string_view bytes, bool complete) {
  if (BeyondTheByteBound(bytes, complete)) return TooManyRecords("AIRPORT.DAT", "airports");
  DosTextReader reader(bytes);
  AirportTable table;
  // The end is tested after each line, so an empty file still gives one
  // airport (at 0, 0).
  do {
    if (table.Lat.size() == kMaxRecords) return TooManyRecords("AIRPORT.DAT", "airports");
    AirportLine airport = ParseAirportLine(reader.NextLine());
    table.Lat.push_back(airport.Lat);
    table.Lon.push_back(airport.Lon);
    table.Texts.push_back({std::move(airport.Text1), std::move(airport.Text2)});
  } while (!reader.AtEnd());
  return table;
}

}  // namespace kalderun

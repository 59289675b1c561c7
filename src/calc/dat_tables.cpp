#include "calc/dat_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// A file with more records than the tables take (the 16-bit counts hold
// kMaxRecords).
Failure TooManyRecords(std::string_view file, std::size_t maxRecords, std::string_view what) {
  return Failure{std::string(file) + " holds more than " + std::to_string(maxRecords) + " " +
                 std::string(what) + "."};
}

std::size_t CountOf(std::string_view bytes, char c) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(c); at != std::string_view::npos; at = bytes.find(c, at + 1)) {
    ++n;
  }
  return n;
}

// A file cut at kMaxFileBytes: a line too long when its bytes hold too few
// line ends for that many records, else more records than the tables take.
Failure TooLarge(std::string_view file, std::string_view bytes, std::size_t maxRecords,
                 std::string_view what) {
  if (CountOf(bytes, kCr) + CountOf(bytes, kLf) < kMaxRecords) {
    return Failure{std::string(file) + " has a line too long (a data file is read up to " +
                   std::to_string(kMaxFileBytes) + " bytes)."};
  }
  if (maxRecords >= kMaxFileBytes) {
    return Failure{std::string(file) + " is longer than the " + std::to_string(kMaxFileBytes) +
                   " bytes a data file may have."};
  }
  return TooManyRecords(file, maxRecords, what);
}

// Bytes cut at kMaxFileBytes without the file's end (1Ah) among them.
bool BeyondTheByteBound(std::string_view bytes, bool complete) {
  return !complete && bytes.find(kEndOfFile) == std::string_view::npos;
}

// Where the line from `from` ends: at the first CR, LF or 1Ah, else at the
// end of the bytes. Searched a window at a time, so that a file without one
// of the three is not searched to its end for every line.
std::size_t LineEnd(std::string_view bytes, std::size_t from) {
  constexpr std::size_t kWindow = 2 * (kLineBound + 1);
  for (std::size_t start = from; start < bytes.size(); start += kWindow) {
    const std::size_t windowEnd = std::min(bytes.size(), start + kWindow);
    std::size_t end = windowEnd;
    for (const char c : {kCr, kLf, kEndOfFile}) {
      const void* found = std::memchr(bytes.data() + start, c, end - start);
      if (found != nullptr)
        end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    }
    if (end < windowEnd) return end;
  }
  return bytes.size();
}

}  // namespace

bool DosTextReader::AtEnd() const {
  return pos_ >= bytes_.size() || bytes_[pos_] == kEndOfFile;
}

std::string_view DosTextReader::NextLine() {
  const std::size_t start = pos_;
  pos_ = LineEnd(bytes_, pos_);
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
  station.ident = Bounded(line, 3);
  // Character 4 separates ident and name, whatever it is.
  std::string_view rest = line.size() > 4 ? line.substr(4) : std::string_view{};
  station.name = Bounded(NextField(rest), 16);
  const Real latDegrees = TextToReal(NextField(rest));
  const Real latMinutes = TextToReal(NextField(rest));
  const Real lonDegrees = TextToReal(NextField(rest));
  const Real lonMinutes = TextToReal(rest);  // the whole rest of the line
  station.lat = latMinutes / 60 + latDegrees;
  station.lon = -(lonMinutes / 60 + lonDegrees);  // the file counts west positive
  return station;
}

namespace {

// An airport line's fields as the loader takes them: the first is the text
// before the first comma, field n the text between comma n and comma n + 1.
// Each number is the text between the next comma and the one after it, so
// a field without the comma after it is empty, the last one too.
constexpr std::size_t kAirportFields = 8;

std::array<std::string_view, kAirportFields> AirportFields(std::string_view line) {
  std::array<std::size_t, kAirportFields> comma{};
  std::size_t found = 0;
  for (std::size_t at = line.find(','); at != std::string_view::npos && found < comma.size();
       at = line.find(',', at + 1)) {
    comma[found++] = at;
  }
  std::array<std::string_view, kAirportFields> fields{};
  if (found > 0) fields[0] = line.substr(0, comma[0]);
  for (std::size_t n = 1; n < found; ++n) {
    fields[n] = line.substr(comma[n - 1] + 1, comma[n] - comma[n - 1] - 1);
  }
  return fields;
}

constexpr std::size_t kText1Bound = 39;
constexpr std::size_t kText2Bound = 16;

// The two texts of a line's fields, cut to their bounds.
void AirportTextsOf(const std::array<std::string_view, kAirportFields>& fields, std::string& text1,
                    std::string& text2) {
  text1.assign(fields[0].substr(0, kText1Bound));
  text2.assign(fields[1].substr(0, kText2Bound));
}

}  // namespace

void ParseAirportTexts(std::string_view line, std::string& text1, std::string& text2) {
  AirportTextsOf(AirportFields(line), text1, text2);
}

namespace {

// Degrees, minutes and seconds of latitude, then of longitude.
void AirportPosition(const std::array<std::string_view, kAirportFields>& fields, Real& lat,
                     Real& lon) {
  Real values[6] = {};
  for (std::size_t i = 0; i < 6; ++i) values[i] = TextToReal(fields[i + 2]);
  lat = ((values[2] / 60) + values[1]) / 60 + values[0];
  lon = -(((values[5] / 60) + values[4]) / 60 + values[3]);  // the file counts west positive
}

}  // namespace

AirportLine ParseAirportLine(std::string_view line) {
  const std::array<std::string_view, kAirportFields> fields = AirportFields(line);
  AirportLine airport;
  AirportTextsOf(fields, airport.text1, airport.text2);
  AirportPosition(fields, airport.lat, airport.lon);
  return airport;
}

void AirportTextTable::Add(std::string_view text1, std::string_view text2) {
  characters_.append(text1.substr(0, kText1Bound));
  ends_.push_back(characters_.size());
  characters_.append(text2.substr(0, kText2Bound));
  ends_.push_back(characters_.size());
}

void AirportTextTable::Reserve(std::size_t entries, std::size_t characters) {
  ends_.reserve(2 * entries);
  characters_.reserve(characters);
}

AirportTexts AirportTextTable::operator[](std::size_t k) const {
  const std::size_t start = k == 0 ? 0 : ends_[2 * k - 1];
  const std::size_t middle = ends_[2 * k];
  const std::size_t end = ends_[2 * k + 1];
  const std::string_view all = characters_;
  return {all.substr(start, middle - start), all.substr(middle, end - middle)};
}

Result<std::vector<VorStation>> ReadVorStations(std::string_view bytes, bool complete,
                                                std::size_t maxRecords) {
  const auto tooMany = [&] { return TooManyRecords("VOR.DAT", maxRecords, "stations"); };
  if (BeyondTheByteBound(bytes, complete)) {
    return TooLarge("VOR.DAT", bytes, maxRecords, "stations");
  }
  DosTextReader reader(bytes);
  std::vector<VorStation> stations;
  while (!reader.AtEnd()) {
    if (stations.size() == maxRecords) return tooMany();
    stations.push_back(ParseVorLine(reader.NextLine()));
  }
  return stations;
}

Result<AirportTable> ReadAirports(std::string_view bytes, bool complete, std::size_t maxRecords) {
  const auto tooMany = [&] { return TooManyRecords("AIRPORT.DAT", maxRecords, "airports"); };
  if (BeyondTheByteBound(bytes, complete)) {
    return TooLarge("AIRPORT.DAT", bytes, maxRecords, "airports");
  }
  DosTextReader reader(bytes);
  AirportTable table;
  // Room for as many entries as there are line ends (CR, or LF alone).
  std::size_t ends = CountOf(bytes, kCr);
  if (ends == 0) ends = CountOf(bytes, kLf);
  const std::size_t expected = std::min(ends, maxRecords) + 1;
  table.lat.reserve(expected);
  table.lon.reserve(expected);
  table.texts.Reserve(expected, bytes.size());
  // The end is tested after each line, so an empty file still gives one
  // airport (at 0, 0).
  do {
    if (table.lat.size() == maxRecords) return tooMany();
    const std::array<std::string_view, kAirportFields> fields = AirportFields(reader.NextLine());
    Real lat = 0;
    Real lon = 0;
    AirportPosition(fields, lat, lon);
    table.lat.push_back(lat);
    table.lon.push_back(lon);
    table.texts.Add(fields[0], fields[1]);
  } while (!reader.AtEnd());
  return table;
}

}  // namespace kalderun

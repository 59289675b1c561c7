// The answers written out: JSON Lines (one object per target), CSV (a
// header, then one row per target with the scalar fields, the stations
// flattened, the airport count and the nearest airport) and a short text
// block per target for people.
#pragma once

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "locate/formats.h"
#include "locate/locator.h"

namespace kalderun::locate {

// One target's outcome: an answer, or the reason it could not be read.
struct Outcome {
  std::string input;              // the target as given
  std::optional<long long> line;  // its line number when read from a file or stdin
  std::optional<Answer> answer;   // absent when the target could not be read
  std::string error;
};

// The CSV header line (with its line end); its station columns follow the
// settings' station count.
std::string CsvHeader(const LocateSettings& settings);

// The JSON of what a station's or airport's record gives alone (its
// ident, names, type, ...), made the first time an answer names the record
// and copied for every answer after: the same bytes, escaped once. For the
// records of one locator's data, by their index. Several threads may use
// it at once: a text two make at the same moment is kept once.
template <typename Record>
class RecordJson {
 public:
  explicit RecordJson(std::size_t records) : made_(records) {}
  ~RecordJson();
  RecordJson(const RecordJson&) = delete;
  RecordJson& operator=(const RecordJson&) = delete;

  // `{"ident":...` up to the last field the record gives alone, without
  // the object's end.
  std::string_view Of(const Named<Record>& named);

 private:
  std::vector<std::atomic<const std::string*>> made_;
};

// The record texts a run's JSON answers reuse, over the locator's data.
struct JsonRecords {
  explicit JsonRecords(const NavigationData& data)
      : stations(data.stations.size()), airports(data.AirportCount()) {}
  RecordJson<Station> stations;
  RecordJson<Airport> airports;
};

// Appends one target's record, line ends included. With `records` (of the
// locator that made the answer) JSON copies the records' texts made before.
void AppendOutcome(Format format, const Outcome& outcome, const LocateSettings& settings,
                   std::string& out, JsonRecords* records = nullptr);

// "sphere" or "wgs84".
const char* ModelName(const EarthModel& model);

// The station's magnetic radial on which the target lies, by the station's
// own variation; nullopt when the data give none.
std::optional<int> RadialOf(const Station& station, const Leg& leg);

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become
// U+FFFD so that the line stays valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

// A JSON object written as its keys come: Key, then one value.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  // An object whose first keys are already written.
  static JsonObject Continued(std::string& out) { return JsonObject(out, false); }
  void Close() { out_ += '}'; }

  JsonObject& Key(std::string_view key) {
    // ,"key": in one piece; the keys are short names, known when compiled.
    char piece[40];
    if (key.size() + 4 > sizeof piece) {
      if (!first_) out_ += ',';
      first_ = false;
      out_ += '"';
      out_ += key;
      out_ += "\":";
      return *this;
    }
    char* p = piece;
    if (!first_) *p++ = ',';
    first_ = false;
    *p++ = '"';
    p = std::copy(key.begin(), key.end(), p);
    *p++ = '"';
    *p++ = ':';
    out_.append(piece, static_cast<std::size_t>(p - piece));
    return *this;
  }
  // A key written before: `piece` is its comma, quoted key and colon
  // (JsonKeyPiece), the comma left out for the object's first key.
  JsonObject& Piece(std::string_view piece) {
    out_.append(first_ ? piece.substr(1) : piece);
    first_ = false;
    return *this;
  }
  void String(std::string_view s) { AppendJsonString(out_, s); }
  void Raw(std::string_view s) { out_ += s; }
  void Int(long long v) {
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
  }
  void Null() { out_ += "null"; }

 private:
  JsonObject(std::string& out, bool first) : out_(out), first_(first) {}

  std::string& out_;
  bool first_ = true;
};

// `,"key":`, for JsonObject::Piece.
std::string JsonKeyPiece(std::string_view key);

// Writes `key` and the object {"north", "south", "west", "east"} of a box.
void JsonBox(JsonObject& o, std::string& out, const char* key, double north, double south,
             double west, double east);

// Writes "quarter" and the quarter's letter, or null for a whole cell (0).
void JsonQuarter(JsonObject& o, char quarter);

// The record of an answer that could not be given: JSON {"input", "error"}
// and a text block; nothing for CSV, a map format or a page (whose file is
// not begun: the reason is said on standard error alone).
std::string ErrorRecord(const OutputFormat& as, std::string_view input, std::string_view why);

// A CSV field, quoted when it holds a comma, a quote or a line end; its
// control characters escaped, and a text a spreadsheet would take for a
// formula (=, +, -, @, tab, CR first) made plain text with a leading '
// (OWASP's rule); numbers stay numbers.
void CsvField(std::string& out, std::string_view field);

// One CSV row, field by field.
class CsvRow {
 public:
  explicit CsvRow(std::string& out) : out_(out) {}
  CsvRow& operator<<(std::string_view field) {
    if (!first_) out_ += ',';
    first_ = false;
    CsvField(out_, field);
    return *this;
  }
  // Empty fields up to a count.
  CsvRow& Empty(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) *this << std::string_view();
    return *this;
  }
  void End() { out_ += '\n'; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace kalderun::locate

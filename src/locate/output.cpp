/*
 * Writes one target's outcome as a JSON object, a CSV row or a block of text, appended to a string
 * the caller owns. AppendOutcome picks the writer, and the three writers take the scalar fields
 * from AnswerValues, so such a field has the same digits in each form. JSON and CSV walk the
 * shared field lists in order, while the text form picks fields by id. RecordJson keeps the JSON
 * of a station or airport between answers, and several threads may fill it together. The CSV
 * header and the CSV rows are built apart and must keep the same columns in the same order.
 */
#include "locate/output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <system_error>
#include <type_traits>

#include "calc/base.h"
#include "calc/dms.h"
#include "calc/magnetic.h"
#include "calc/number_text.h"
#include "calc/utf8.h"
#include "locate/command.h"
#include "locate/fields.h"
#include "locate/figures.h"
#include "output/csv.h"

namespace kalderun::locate {

const char* ModelName(const EarthModel& model) {
  return model.wgs84 ? "wgs84" : "sphere";
}

// Magnetic is true less the variation, east counted positive: a bearing of 90 with a variation of
// -3 gives radial 93. The variation is the station's own from the data, not the model's
// declination at the target.
std::optional<int> RadialOf(const Station& station, const Leg& leg) {
  if (!station.magVar) return std::nullopt;
  return WholeBearing(leg.bearing - *station.magVar);
}

// Only text goes through JSON quoting. Numbers and booleans already hold valid JSON in their text
// and are copied raw, which keeps their digits the same as in CSV.
void JsonValue(JsonObject& o, const FieldValue& value) {
  switch (value.kind) {
    case FieldValue::Kind::kNull:
      o.Null();
      break;
    case FieldValue::Kind::kText:
      o.String(value.Text());
      break;
    case FieldValue::Kind::kInteger:
    case FieldValue::Kind::kNumber:
    case FieldValue::Kind::kBoolean:
      o.Raw(value.Text());
      break;
  }
}

// An absent value is written as null, so a key the caller has just written still gets its value.
void JsonFixed(JsonObject& o, const std::optional<double>& x, int decimals) {
  if (x) {
    o.Raw(Fixed(*x, decimals));
  } else {
    o.Null();
  }
}

void JsonShortest(JsonObject& o, const std::optional<double>& x) {
  if (x) {
    o.Raw(Shortest(*x));
  } else {
    o.Null();
  }
}

namespace {

// ---- JSON.

// The key pieces of a field list, made once: `names` gives each field's key.
template <std::size_t N, typename Field, typename Name>
std::array<std::string, N> KeyPieces(const std::array<Field, N>& fields, Name name) {
  std::array<std::string, N> pieces;
  for (std::size_t k = 0; k < N; ++k) pieces[k] = JsonKeyPiece(name(fields[k]));
  return pieces;
}

// The static array is filled on the first call for a Record and N, and later calls don't look at
// `fields`. A second list with the same record type and length would be given the first list's
// keys.
template <typename Record, std::size_t N>
const std::array<std::string, N>& RecordKeys(const std::array<RecordField<Record>, N>& fields) {
  // One list of fields for each kind of record (kStationFields, kAirportFields).
  static const std::array<std::string, N> kKeys =
      KeyPieces(fields, [](const RecordField<Record>& field) { return field.name; });
  return kKeys;
}

// Writes only the fields marked ofRecord and leaves the object open, without its closing brace, so
// that JsonNamed can add the fields that differ from answer to answer.
template <typename Record, std::size_t N>
void JsonOfRecord(std::string& out, const Named<Record>& named,
                  const std::array<RecordField<Record>, N>& fields) {
  const std::array<std::string, N>& keys = RecordKeys(fields);
  JsonObject o(out);
  for (std::size_t f = 0; f < N; ++f) {
    if (fields[f].ofRecord) JsonValue(o.Piece(keys[f]), fields[f].take(named));
  }
}

// Each object is made in two passes over the same list: first the record's own fields, copied from
// `made` when there is one, then the fields that depend on the target. Key order is therefore by
// group, not strictly the list's order.
template <typename Record, std::size_t N>
void JsonNamed(std::string& out, const std::vector<Named<Record>>& named,
               const std::array<RecordField<Record>, N>& fields, RecordJson<Record>* made) {
  const std::array<std::string, N>& keys = RecordKeys(fields);
  out += '[';
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (k > 0) out += ',';
    if (made != nullptr) {
      out += made->Of(named[k]);
    } else {
      JsonOfRecord(out, named[k], fields);
    }
    // A continued object counts as not empty, so its next key keeps its comma. This relies on the
    // record part having written at least one key.
    JsonObject o = JsonObject::Continued(out);
    for (std::size_t f = 0; f < N; ++f) {
      if (!fields[f].ofRecord) JsonValue(o.Piece(keys[f]), fields[f].take(named[k]));
    }
    o.Close();
  }
  out += ']';
}

void AppendJson(const Outcome& outcome, const LocateSettings& settings, std::string& out,
                JsonRecords* records) {
  static const std::array<std::string, kAnswerFieldCount> kKeys =
      KeyPieces(kAnswerFields, [](const AnswerField& field) { return field.key; });
  const std::array<FieldValue, kAnswerFieldCount> values = AnswerValues(outcome, settings);
  JsonObject o(out);
  for (std::size_t k = 0; k < kAnswerFieldCount;) {
    const AnswerField& field = kAnswerFields[k];
    // A failed target keeps only the fields marked ofFailure. The others are left out altogether,
    // not written as null.
    if (!outcome.answer && !field.ofFailure) {
      ++k;
      continue;
    }
    if (field.group.empty()) {
      JsonValue(o.Piece(kKeys[k]), values[k]);
      ++k;
      continue;
    }
    // A group's fields are one object, or null when all of them are.
    std::size_t end = k;
    bool any = false;
    // Finds the run of neighbouring fields with the same group name. A group's fields must stand
    // together in kAnswerFields, or its key would be written twice.
    while (end < kAnswerFieldCount && kAnswerFields[end].group == field.group) {
      any = any || values[end].kind != FieldValue::Kind::kNull;
      ++end;
    }
    o.Key(field.group);
    if (any) {
      JsonObject group(out);
      for (; k < end; ++k) JsonValue(group.Piece(kKeys[k]), values[k]);
      group.Close();
    } else {
      o.Null();
    }
    // Both branches go on after the group; the null branch has not moved k itself.
    k = end;
  }
  // A failure's record ends here, with the error as its last key and no stations, airports,
  // warnings or notes.
  if (!outcome.answer) {
    o.Key("error").String(outcome.error);
    o.Close();
    out += '\n';
    return;
  }
  const Answer& a = *outcome.answer;
  // Without data the stations and airports are not known: null, not none.
  o.Key("stations");
  if (a.withoutData) {
    o.Null();
  } else {
    JsonNamed(out, a.stations, kStationFields, records ? &records->stations : nullptr);
  }
  o.Key("airports");
  if (a.withoutData) {
    o.Null();
  } else {
    JsonNamed(out, a.airports, kAirportFields, records ? &records->airports : nullptr);
  }
  o.Key("airports_within");
  if (a.withoutData) {
    o.Null();
  } else {
    o.Int(static_cast<long long>(a.airportsWithin));
  }
  // Both lists are written even when empty, as [], so a reader finds the two keys in every record
  // that has an answer.
  for (const auto& [key, texts] : {std::pair{"warnings", &a.warnings}, {"notes", &a.notes}}) {
    o.Key(key);
    out += '[';
    for (std::size_t k = 0; k < texts->size(); ++k) {
      if (k > 0) out += ',';
      AppendJsonString(out, (*texts)[k]);
    }
    out += ']';
  }
  o.Close();
  out += '\n';
}

// ---- CSV.

// Whether std::from_chars reads the whole text as a real number: digits,
// a point and an exponent, a minus sign before them (never a plus), or inf
// or nan. Such a field keeps its leading minus in CSV.
bool IsNumber(std::string_view field) {
  double value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  // The parse must also end at the last character: "-5 NM" reads as -5 but stops at the blank, so
  // it does not count as a number.
  return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

// A null record still takes its N columns, which keeps the later columns under their headings.
template <typename Record, std::size_t N>
void CsvRecord(CsvRow& row, const Named<Record>* named,
               const std::array<RecordField<Record>, N>& fields) {
  if (named == nullptr) {
    row.Empty(N);
    return;
  }
  for (const RecordField<Record>& field : fields) row << field.take(*named).Text();
}

void AppendCsv(const Outcome& outcome, const LocateSettings& settings, std::string& out) {
  const std::array<FieldValue, kAnswerFieldCount> values = AnswerValues(outcome, settings);
  CsvRow row(out);
  for (const FieldValue& value : values) row << value.Text();
  if (!outcome.answer) {
    // A failed row fills every column between the scalar fields and the error: the station groups,
    // two airport counts, one airport group, then warnings and notes. A column added to CsvHeader
    // needs the same change here and in the row below.
    row.Empty(settings.stations * kStationFields.size() + 2 + kAirportFields.size() + 2);
    row << outcome.error;
    row.End();
    return;
  }
  const Answer& a = *outcome.answer;
  // Counts to the stations asked for, not those found: with 5 asked for and 3 found, two groups
  // are left empty.
  for (std::size_t k = 0; k < settings.stations; ++k) {
    CsvRecord(row, k < a.stations.size() ? &a.stations[k] : nullptr, kStationFields);
  }
  if (a.withoutData) {
    // Unknown counts are left empty, since 0 would say that the data was searched and held no
    // airport.
    row.Empty(2);
  } else {
    row << std::to_string(a.airports.size()) << std::to_string(a.airportsWithin);
  }
  CsvRecord(row, a.airports.empty() ? nullptr : &a.airports.front(), kAirportFields);
  for (const std::vector<std::string>* texts : {&a.warnings, &a.notes}) {
    std::string joined;
    for (const std::string& t : *texts) joined += (joined.empty() ? "" : "; ") + t;
    row << joined;
  }
  row << std::string_view();  // no error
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

// Pads on the left, counting bytes, so it suits plain ASCII figures. A text already as wide as the
// column is kept whole, not cut.
std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

void AppendText(const Outcome& outcome, const LocateSettings& settings, std::string& out) {
  out += EscapeControls(outcome.input);
  if (outcome.line) out += "  (line " + std::to_string(*outcome.line) + ")";
  out += '\n';
  if (!outcome.answer) {
    out += "  error     " + EscapeControls(outcome.error) + "\n\n";
    return;
  }
  const Answer& a = *outcome.answer;
  const std::array<FieldValue, kAnswerFieldCount> values = AnswerValues(outcome, settings);
  const auto v = [&](AnswerFieldId id) { return std::string(values[id].Text()); };
  const std::string unit = v(kFieldUnits);
  out += "  position  " + v(kFieldLat) + " " + v(kFieldLon) + "   " + v(kFieldLatDms) + " " +
         v(kFieldLonDms) + "\n";
  out += "  GPS       " + v(kFieldLatDm) + " " + v(kFieldLonDm) + "\n";
  for (const std::string& w : a.warnings) out += "  warning   " + w + "\n";
  for (const std::string& n : a.notes) out += "  note      " + n + "\n";
  if (a.cell) {
    const GridCell& c = *a.cell;
    out += "  grid      " + v(kFieldLabel) +
           (c.quarter != 0 ? " quarter " + v(kFieldQuarter) : std::string(" (whole cell)")) +
           "   " + v(kFieldChart) + " sectional\n";
    out += "  cell      NW " + Corner(c.north, c.west) + "   SE " + Corner(c.south, c.east) + "\n";
  } else {
    out += "  grid      none: on no sectional chart\n";
  }
  // For fields that may be null, whose text would otherwise leave a gap after the label.
  const auto orDash = [&](AnswerFieldId id) {
    return values[id].kind == FieldValue::Kind::kNull ? std::string("-") : v(id);
  };
  out += "  GARS      " + orDash(kFieldGars) + "   MGRS " + orDash(kFieldMgrs) + "\n";
  out += "  magnetic  declination " + DeclinationText(a.declination) + " (" + MagneticModelName() +
         ", " + v(kFieldDeclinationDate) + ")\n";
  if (a.withoutData) {
    out += "  stations  not known: no navigation data found\n";
    out += "  airports  not known: no navigation data found\n\n";
    return;
  }
  out +=
      "  stations  " + unit + ", bearing of the target from the station (" + v(kFieldModel) + ")\n";
  for (const NamedStation& r : a.stations) {
    const Station& s = *r.record;
    out += "    " + Padded(Tenths(r.leg.distance), 6) + " " + unit + " @ " +
           Padded(std::to_string(WholeBearing(r.leg.bearing)), 3) + " true";
    if (const std::optional<int> radial = RadialOf(s, r.leg)) {
      out += ", radial " + Padded(std::to_string(*radial), 3);
    }
    out += "  " + EscapeControls(s.ident) + " " + EscapeControls(s.name);
    // The brackets appear when the type or the frequency is known, and the blank between them only
    // when both are.
    if (s.type || s.freq) {
      out += " (" + EscapeControls(s.type.value_or("")) + (s.type && s.freq ? " " : "") +
             (s.freq ? Fixed(*s.freq, 2) : std::string()) + ")";
    }
    out += '\n';
  }
  // "nearest of" is added only when the list was cut short: 5 listed of 12 within the radius reads
  // "5 nearest of 12".
  out += "  airports  " + std::to_string(a.airports.size()) +
         (a.airports.size() < a.airportsWithin ? " nearest of " + std::to_string(a.airportsWithin)
                                               : std::string()) +
         " within " + v(kFieldRadius) + " " + unit + ", bearing from the target (true, magnetic)\n";
  for (const NamedAirport& r : a.airports) {
    const Airport& ap = *r.record;
    out += "    " + Padded(Tenths(r.leg.distance), 6) + " " + unit + " @ " +
           Padded(std::to_string(WholeBearing(r.leg.bearing)), 3) + " " +
           Padded(std::to_string(WholeBearing(r.bearingMagnetic)), 3) + "  " +
           EscapeControls(ap.ident) + " " + EscapeControls(ap.name);
    if (ap.municipality) out += " -- " + EscapeControls(*ap.municipality);
    if (ap.state) out += " " + EscapeControls(*ap.state);
    out += '\n';
  }
  out += '\n';
}

}  // namespace

// The leading apostrophe goes in before the quoting, so it falls inside the quotes. "-87.8333"
// stays as it is because it reads as a number, "-abc" becomes "'-abc", and "+5" becomes "'+5"
// because IsNumber takes no plus sign.
void CsvField(std::string& out, std::string_view raw) {
  std::string field = EscapeControls(raw);
  if (!field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos &&
      !IsNumber(field)) {
    field.insert(0, 1, '\'');
  }
  output::AppendCsvField(out, field);
}

// For the key ident this gives `,"ident":`; JsonObject::Piece drops the comma when the key comes
// first.
std::string JsonKeyPiece(std::string_view key) {
  std::string piece = ",";
  AppendJsonString(piece, key);
  return piece + ":";
}

// `out` must be the string that `o` writes to, since the inner object is appended to it directly
// between two of o's keys.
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

void JsonQuarter(JsonObject& o, char quarter) {
  o.Key("quarter");
  if (quarter != 0) {
    o.String(std::string(1, quarter));
  } else {
    o.Null();
  }
}

std::string ErrorRecord(const OutputFormat& as, std::string_view input, std::string_view why) {
  std::string out;
  // A map's file or a page is not begun, and no text stands in its place
  // (standard output may be the file): the failure is said on standard
  // error alone.
  if (!as.Is(FormatKind::kLines)) return out;
  // CSV falls through both branches and returns an empty string, as its rows have an error column
  // of their own.
  const Format format = as.Lines();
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

void AppendJsonString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  // Printable ASCII other than the quote and the backslash goes as it is,
  // a run at a time.
  static constexpr auto kPlain = [] {
    // Built at compile time, one entry per byte value. Control bytes, DEL and everything from 0x80
    // up stay false, so those bytes leave the fast path.
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
    return plain;
  }();
  // Most texts are short and plain: quoted in one piece.
  constexpr std::size_t kShort = 62;
  // Nothing is appended until the whole text is known to be plain; otherwise the general loop
  // below starts again from the first character. The buffer holds 62 characters and two quotes.
  if (text.size() <= kShort) {
    std::size_t run = 0;
    while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) ++run;
    if (run == text.size()) {
      char quoted[kShort + 2];
      quoted[0] = '"';
      std::copy(text.begin(), text.end(), quoted + 1);
      quoted[text.size() + 1] = '"';
      out.append(quoted, text.size() + 2);
      return;
    }
  }
  out += '"';
  while (!text.empty()) {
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
      // A byte that starts no valid sequence is replaced alone, and reading goes on at the very
      // next byte, so one bad byte does not swallow the good text after it.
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

// The order here is the one AppendCsv writes: scalar fields, a numbered group per station asked
// for, two counts, the first airport, warnings, notes, error.
std::string CsvHeader(const LocateSettings& settings) {
  std::string out;
  CsvRow row(out);
  for (const AnswerField& field : kAnswerFields) row << field.name;
  for (std::size_t k = 1; k <= settings.stations; ++k) {
    for (const RecordField<Station>& field : kStationFields) {
      row << "station" + std::to_string(k) + "_" + std::string(field.name);
    }
  }
  row << "airport_count"
      << "airports_within";
  for (const RecordField<Airport>& field : kAirportFields) {
    row << "airport1_" + std::string(field.name);
  }
  row << "warnings"
      << "notes"
      << "error";
  row.End();
  return out;
}

template <typename Record>
RecordJson<Record>::~RecordJson() {
  // Slots that were not filled hold null, which delete accepts. The views that Of returned end
  // here, so no thread may still be using one.
  for (const std::atomic<const std::string*>& made : made_) delete made.load();
}

// Works without a lock. The acquire load pairs with the release in the exchange below, so a thread
// that sees the pointer also sees the finished string. An index outside the data's records throws
// from at().
template <typename Record>
std::string_view RecordJson<Record>::Of(const Named<Record>& named) {
  std::atomic<const std::string*>& slot = made_.at(named.index);
  const std::string* made = slot.load(std::memory_order_acquire);
  if (made != nullptr) return *made;
  auto text = std::make_unique<std::string>();
  text->reserve(256);  // a record's texts, grown once at most
  if constexpr (std::is_same_v<Record, Station>) {
    JsonOfRecord(*text, named, kStationFields);
  } else {
    JsonOfRecord(*text, named, kAirportFields);
  }
  const std::string* expected = nullptr;
  // The first thread to finish puts its text in the empty slot, which then owns it. For a thread
  // that comes second the exchange fails and loads the winner's pointer into `expected`; its own
  // text is freed by the unique_ptr.
  if (slot.compare_exchange_strong(expected, text.get(), std::memory_order_acq_rel)) {
    return *text.release();
  }
  return *expected;  // another thread made it first
}

// The members are defined in this source file, so each record type used elsewhere needs its line
// here.
template class RecordJson<Station>;
template class RecordJson<Airport>;

// `records` matters to JSON alone; the other two formats ignore it.
void AppendOutcome(Format format, const Outcome& outcome, const LocateSettings& settings,
                   std::string& out, JsonRecords* records) {
  switch (format) {
    case Format::kJson:
      AppendJson(outcome, settings, out, records);
      break;
    case Format::kCsv:
      AppendCsv(outcome, settings, out);
      break;
    case Format::kText:
      AppendText(outcome, settings, out);
      break;
  }
}

}  // namespace kalderun::locate

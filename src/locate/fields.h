// The fields of an answer, listed once: their names, how each is taken from
// the outcome, and what kind of value it is. JSON, CSV and the map formats'
// properties are written from these lists; the text block takes its values
// from them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "locate/figures.h"
#include "locate/output.h"
#include "output/map_values.h"

namespace kalderun::locate {

// A field's value as the formats write it. Its text is its own (kept in
// the value itself when short, as every number is), or a view of the
// outcome, the answer or the record it was taken from (which must outlive
// it).
struct FieldValue {
  enum class Kind {
    kNull,     // JSON null, an empty CSV field
    kText,     // a JSON string
    kInteger,  // a whole number
    kNumber,   // a real number
    kBoolean,  // true or false
  };
  Kind kind = Kind::kNull;
  std::string_view view;
  bool owned = false;
  // A real number as its text gives it (degrees to 1e-6); read from the
  // text when `fromText`.
  double number = 0;
  bool fromText = false;
  long long integer = 0;

  // The text, or the number's text as JSON and CSV write it.
  std::string_view Text() const {
    if (!owned) return view;
    return size_ <= sizeof short_ ? std::string_view(short_, size_) : std::string_view(long_);
  }
  // Makes `text` the value's own.
  void Own(std::string_view text);
  // Room for kRoom bytes of text written in place, which Keep(end) then
  // makes the value's own: a number made without a string.
  static constexpr std::size_t kRoom = 40;
  char* Room() { return short_; }
  void Keep(const char* end) {
    owned = true;
    size_ = static_cast<std::size_t>(end - short_);
  }

 private:
  char short_[kRoom];  // written before it is read (size_ bytes of it)
  std::size_t size_ = 0;
  std::string long_;  // a text longer than short_
};

// A distance to a tenth of its unit ("15.3"), the number being the one its
// text gives.
FieldValue DistanceValue(double distance);
// A text (a view: it must outlive the value; OwnedTextValue's is its
// own), a whole number, a truth.
FieldValue TextValue(std::string_view text);
FieldValue OwnedTextValue(std::string_view text);
FieldValue IntegerValue(long long value);
FieldValue BooleanValue(bool value);
// A real number written as `text`, its own (Fixed(x, 2)), with `value` the
// number the map formats take.
FieldValue NumberValue(std::string_view text, double value);

// The value as JSON writes it, after its key (a text quoted, null, or the
// number or truth as it is).
void JsonValue(JsonObject& o, const FieldValue& value);

// A number to `decimals` places (Fixed) or in its shortest form (Shortest),
// after its key; null when there is none.
void JsonFixed(JsonObject& o, const std::optional<double>& x, int decimals);
void JsonShortest(JsonObject& o, const std::optional<double>& x);

// The value as the map formats' properties take it (a truth as its text).
output::Value MapValue(const FieldValue& value);

// One scalar field of an answer.
struct AnswerField {
  std::string_view name;  // the CSV column and the map property
  // The JSON key; inside the object `group` when there is one ("cell"),
  // which is null when every field of the group is.
  std::string_view key;
  std::string_view group;  // empty for none
  bool onMap;              // a property of the map formats
  bool ofFailure;          // given for a target that could not be read too
  FieldValue (*take)(const Outcome& outcome, const LocateSettings& settings);
};

// The scalar fields in their order; the text block finds its values by
// these places.
enum AnswerFieldId : std::size_t {
  kFieldInput,
  kFieldLine,
  kFieldLat,
  kFieldLon,
  kFieldLatDms,
  kFieldLonDms,
  kFieldLatDm,
  kFieldLonDm,
  kFieldChart,
  kFieldChartIdent,
  kFieldGrid,
  kFieldLabel,
  kFieldQuarter,
  kFieldCellNorth,
  kFieldCellSouth,
  kFieldCellWest,
  kFieldCellEast,
  kFieldGars,
  kFieldMgrs,
  kFieldUnits,
  kFieldRadius,
  kFieldModel,
  kFieldDeclination,
  kFieldDeclinationDate,
  kAnswerFieldCount
};
extern const std::array<AnswerField, kAnswerFieldCount> kAnswerFields;

// Every scalar field's value, by AnswerFieldId. Only the failure's fields
// (the others null) when the outcome holds no answer.
std::array<FieldValue, kAnswerFieldCount> AnswerValues(const Outcome& outcome,
                                                       const LocateSettings& settings);

// A field of a named station or airport (JSON key, CSV column suffix).
template <typename Record>
struct RecordField {
  std::string_view name;
  bool ofRecord;  // taken from the record alone, not from the leg
  FieldValue (*take)(const Named<Record>& named);
};
extern const std::array<RecordField<Station>, 7> kStationFields;
extern const std::array<RecordField<Airport>, 8> kAirportFields;

}  // namespace kalderun::locate

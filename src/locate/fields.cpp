/*
 * Turns the outcome of a locate into FieldValues, the form the writers take. Small makers build a
 * value of one kind, and the tables below pair a field's name with a function that calls a maker
 * on the outcome, the settings or a named record. AnswerValues runs the answer table by index, so
 * its order must be that of AnswerFieldId. Some values are views, so the outcome, settings and
 * records must outlive them. MapValue then turns a value into what the map formats hold.
 */
#include "locate/fields.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "calc/number_text.h"
#include "locate/figures.h"

namespace kalderun::locate {

namespace {

using Kind = FieldValue::Kind;

FieldValue Null() {
  return {};
}
// Keeps a view only, so a string made on the spot must go through OwnText instead, or the view
// would outlive its text.
FieldValue Text(std::string_view text) {
  FieldValue v;
  v.kind = Kind::kText;
  v.view = text;
  return v;
}
FieldValue OwnText(std::string_view text) {
  FieldValue v;
  v.kind = Kind::kText;
  v.Own(text);
  return v;
}
// The optional is taken by reference and viewed, so it must be a member of something that outlives
// the value.
FieldValue MaybeText(const std::optional<std::string>& text) {
  return text ? Text(*text) : Null();
}
// The result of to_chars is not tested: a 64-bit number takes at most 20 characters with its sign,
// and Room() has 40. The number is also kept as such for MapValue, which doesn't read it back from
// the text.
FieldValue Integer(long long value) {
  FieldValue v;
  v.kind = Kind::kInteger;
  v.Keep(std::to_chars(v.Room(), v.Room() + FieldValue::kRoom, value).ptr);
  v.integer = value;
  return v;
}
FieldValue Number(std::string_view text, double value, bool fromText) {
  FieldValue v;
  v.kind = Kind::kNumber;
  v.Own(text);
  v.number = value;
  v.fromText = fromText;
  return v;
}
FieldValue Real(double value) {
  FieldValue v;
  v.kind = Kind::kNumber;
  v.Keep(WriteShortest(v.Room(), value));
  v.number = value;
  return v;
}
// `value` with `decimals` places as Fixed writes it; the number the map
// formats take is `rounded`.
FieldValue FixedNumber(double value, int decimals, double rounded) {
  FieldValue v;
  v.kind = Kind::kNumber;
  const std::to_chars_result written =
      ToFixed(v.Room(), v.Room() + FieldValue::kRoom, value, decimals);
  // Text that doesn't fit the 40 bytes goes through Fixed, which has a larger buffer and falls
  // back to the shortest form. 1e300 with 6 places ends up in that form.
  if (written.ec == std::errc()) {
    v.Keep(written.ptr);
  } else {
    v.Own(Fixed(value, decimals));
  }
  v.number = rounded;
  return v;
}
// Degrees to 1e-6, the number being the one its text gives.
FieldValue Degrees(double degrees) {
  // 41.8781136 is written "41.878114", and the number is round(41878113.6) / 1e6 = 41.878114, so
  // the map formats and the text agree.
  return FixedNumber(degrees, 6, std::round(degrees * 1e6) / 1e6);
}

// Needs an outcome that holds an answer. ValuesOf keeps to this by calling only the `ofFailure`
// fields when there is none, so a field that uses A must not be marked `ofFailure`.
const Answer& A(const Outcome& o) {
  return *o.answer;
}
// The cell's field, null off the charts.
template <typename F>
FieldValue OfCell(const Outcome& o, F field) {
  // The cell is passed by reference, so a field may return a view of it; a copy here would leave
  // that view dangling.
  return A(o).cell ? field(*A(o).cell) : Null();
}

}  // namespace

// Text() picks between short_ and long_ by the same size test, so the two must change together. A
// text of exactly 40 bytes still goes to short_. `view` is not pointed at the copy, since after a
// copy of the value it would still point into the old one.
void FieldValue::Own(std::string_view text) {
  owned = true;
  size_ = text.size();
  if (size_ <= sizeof short_) {
    text.copy(short_, size_);
  } else {
    long_ = text;
  }
}

// `number` stays 0 here, and `fromText` makes MapValue read it from the text. 15.26 becomes 153
// tenths, is written "15.3", and reaches the map formats as 15.3.
FieldValue DistanceValue(double distance) {
  FieldValue v;
  v.kind = Kind::kNumber;
  v.Keep(WriteTenths(v.Room(), distance));
  v.fromText = true;
  return v;
}

FieldValue TextValue(std::string_view text) {
  return Text(text);
}

FieldValue OwnedTextValue(std::string_view text) {
  return OwnText(text);
}

FieldValue IntegerValue(long long value) {
  return Integer(value);
}

FieldValue NumberValue(std::string_view text, double value) {
  return Number(text, value, false);
}

FieldValue BooleanValue(bool value) {
  FieldValue v;
  v.kind = Kind::kBoolean;
  // String literals last as long as the program, so a view is enough.
  v.view = value ? "true" : "false";
  return v;
}

output::Value MapValue(const FieldValue& value) {
  switch (value.kind) {
    case Kind::kText:
    case Kind::kBoolean:
      // Copied into a string, so the result no longer depends on what the value viewed.
      return std::string(value.Text());
    case Kind::kInteger:
      return value.integer;
    case Kind::kNumber:
      // Parsed only when asked for, so JSON and CSV, which need just the text, don't pay for it.
      if (value.fromText) {
        double number = 0;
        const std::string_view text = value.Text();
        std::from_chars(text.data(), text.data() + text.size(), number);
        return number;
      }
      return value.number;
    case Kind::kNull:
      break;
  }
  return {};
}

// clang-format off
const std::array<AnswerField, kAnswerFieldCount> kAnswerFields = {{
    {"input", "input", {}, true, true,
     [](const Outcome& o, const LocateSettings&) { return Text(o.input); }},
    {"line", "line", {}, true, true,
     [](const Outcome& o, const LocateSettings&) { return o.line ? Integer(*o.line) : Null(); }},
    {"lat", "lat", {}, true, false,
     [](const Outcome& o, const LocateSettings&) { return Degrees(A(o).lat); }},
    {"lon", "lon", {}, true, false,
     [](const Outcome& o, const LocateSettings&) { return Degrees(A(o).lon); }},
    {"lat_dms", "lat_dms", {}, true, false,
     [](const Outcome& o, const LocateSettings&) { return OwnText(LatitudeDms(A(o).lat)); }},
    {"lon_dms", "lon_dms", {}, true, false,
     [](const Outcome& o, const LocateSettings&) { return OwnText(LongitudeDms(A(o).lon)); }},
    {"lat_dm", "lat_dm", {}, false, false,
     [](const Outcome& o, const LocateSettings&) { return OwnText(LatitudeDm(A(o).lat)); }},
    {"lon_dm", "lon_dm", {}, false, false,
     [](const Outcome& o, const LocateSettings&) { return OwnText(LongitudeDm(A(o).lon)); }},
    {"chart", "chart", {}, true, false,
     [](const Outcome& o, const LocateSettings&) {
       // The view is of the chart that the cell points to, so the chart too must outlive the
       // value.
       return OfCell(o, [](const GridCell& c) { return Text(c.chart->name); });
     }},
    {"chart_ident", "chart_ident", {}, true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) { return Text(c.chart->ident); });
     }},
    {"grid", "grid", {}, true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) { return Integer(c.location.gridNumber); });
     }},
    {"label", "label", {}, true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) { return Text(c.location.gridLabel); });
     }},
    {"quarter", "quarter", {}, true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) {
         // A quarter of 0 stands for none and gives null. The character has no terminator after
         // it, so its length of 1 is given.
         return c.quarter != 0 ? OwnText(std::string_view(&c.quarter, 1)) : Null();
       });
     }},
    {"cell_north", "north", "cell", true, false,
     [](const Outcome& o, const LocateSettings&) {
       // The four edges come from the same cell and so are null together, which is what lets JSON
       // write the whole "cell" group as null.
       return OfCell(o, [](const GridCell& c) { return Real(c.north); });
     }},
    {"cell_south", "south", "cell", true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) { return Real(c.south); });
     }},
    {"cell_west", "west", "cell", true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) { return Real(c.west); });
     }},
    {"cell_east", "east", "cell", true, false,
     [](const Outcome& o, const LocateSettings&) {
       return OfCell(o, [](const GridCell& c) { return Real(c.east); });
     }},
    {"gars", "gars", {}, true, false,
     [](const Outcome& o, const LocateSettings&) { return MaybeText(A(o).gars); }},
    {"mgrs", "mgrs", {}, true, false,
     [](const Outcome& o, const LocateSettings&) { return MaybeText(A(o).mgrs); }},
    {"units", "units", {}, true, false,
     [](const Outcome&, const LocateSettings& s) { return Text(s.model.units.label); }},
    {"radius", "radius", {}, true, false,
     [](const Outcome&, const LocateSettings& s) { return Real(s.radius); }},
    {"model", "model", {}, true, false,
     [](const Outcome&, const LocateSettings& s) { return Text(ModelName(s.model)); }},
    {"declination", "declination", {}, true, false,
     [](const Outcome& o, const LocateSettings&) {
       // Text and number are rounded alike: -3.456 gives "-3.46" and round(-345.6) / 100 = -3.46.
       return FixedNumber(A(o).declination, 2, std::round(A(o).declination * 100) / 100);
     }},
    {"declination_date", "declination_date", {}, true, false,
     [](const Outcome&, const LocateSettings& s) { return OwnText(IsoDate(s.date)); }},
}};

// The flag parts the fields read from the record alone from those that need the leg to it.
// `record` is followed without a test, so it must be set.
const std::array<RecordField<Station>, 7> kStationFields = {{
    {"ident", true, [](const NamedStation& n) { return Text(n.record->ident); }},
    {"name", true, [](const NamedStation& n) { return Text(n.record->name); }},
    {"type", true, [](const NamedStation& n) { return MaybeText(n.record->type); }},
    {"freq", true, [](const NamedStation& n) { return n.record->freq ? Real(*n.record->freq) : Null(); }},
    {"distance", false, [](const NamedStation& n) { return DistanceValue(n.leg.distance); }},
    {"bearing_true", false, [](const NamedStation& n) { return Integer(WholeBearing(n.leg.bearing)); }},
    {"radial_magnetic", false, [](const NamedStation& n) {
       // A station may have no radial, and then the field is null rather than 0.
       const std::optional<int> radial = RadialOf(*n.record, n.leg);
       return radial ? Integer(*radial) : Null();
     }},
}};

// Unlike a station's radial, the magnetic bearing is already worked out in the named airport and
// is only rounded here.
const std::array<RecordField<Airport>, 8> kAirportFields = {{
    {"ident", true, [](const NamedAirport& n) { return Text(n.record->ident); }},
    {"name", true, [](const NamedAirport& n) { return Text(n.record->name); }},
    {"municipality", true, [](const NamedAirport& n) { return MaybeText(n.record->municipality); }},
    {"state", true, [](const NamedAirport& n) { return MaybeText(n.record->state); }},
    {"type", true, [](const NamedAirport& n) { return MaybeText(n.record->type); }},
    {"distance", false, [](const NamedAirport& n) { return DistanceValue(n.leg.distance); }},
    {"bearing_true", false, [](const NamedAirport& n) { return Integer(WholeBearing(n.leg.bearing)); }},
    {"bearing_magnetic", false, [](const NamedAirport& n) { return Integer(WholeBearing(n.bearingMagnetic)); }},
}};
// clang-format on

namespace {

// Each value made in its place.
template <std::size_t... I>
std::array<FieldValue, kAnswerFieldCount> ValuesOf(const Outcome& outcome,
                                                   const LocateSettings& settings,
                                                   std::index_sequence<I...>) {
  // Without an answer only the `ofFailure` fields are called, as many of the others would
  // dereference it. Fields read from the settings alone, such as units and radius, are not marked
  // so and come out null too.
  return {{(outcome.answer || kAnswerFields[I].ofFailure ? kAnswerFields[I].take(outcome, settings)
                                                         : FieldValue())...}};
}

}  // namespace

std::array<FieldValue, kAnswerFieldCount> AnswerValues(const Outcome& outcome,
                                                       const LocateSettings& settings) {
  return ValuesOf(outcome, settings, std::make_index_sequence<kAnswerFieldCount>());
}

}  // namespace kalderun::locate

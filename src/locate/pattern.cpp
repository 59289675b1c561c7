/*
 * Turns a command line into a search pattern, times it as a flight and writes it out.
 * ParsePatternOptions reads and checks the options in stages; AnswerPattern then resolves the
 * area, route or datum, lays the legs, lets PlanFlight add names, courses and times, and hands the
 * finished Plan to a sink. PlanItem answers the sink with lines, a map route or a briefing page,
 * all read from that one Plan. The order matters, since the writers read fields that only the
 * earlier stages fill. Failures in the target, the parameters and the flight are reported
 * separately, each with its exit code.
 */
#include "locate/pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "calc/base.h"
#include "calc/magnetic.h"
#include "calc/search_pattern.h"
#include "calc/solar.h"
#include "calc/sub_areas.h"
#include "calc/waypoint_name.h"
#include "locate/command.h"
#include "locate/field_list.h"
#include "locate/fields.h"
#include "locate/figures.h"
#include "locate/flight.h"
#include "locate/options.h"
#include "locate/output.h"
#include "locate/route_files.h"
#include "locate/sheet.h"
#include "locate/sink.h"
#include "locate/target.h"
#include "output/map_writer.h"

namespace kalderun::locate {

namespace {

// Begins the messages on standard error and names the command to WriteAnswer, the sink and the
// command table.
constexpr char kCommand[] = "kalderun pattern";

enum class Kind { kParallel, kCreeping, kTrackLine, kSquare, kSector };

// Options with a default are mostly kept as optionals, so that ForeignOptions can tell an option
// that was given from one left out. The defaults themselves are applied where the values are used.
struct PatternOptions {
  SharedOptions shared;
  Kind kind = Kind::kParallel;
  std::optional<double> spacing;
  std::optional<double> radius;
  std::optional<double> speed;
  // The true course of the first leg for a square or a sector; 360 is used when it is absent.
  std::optional<double> first;
  std::optional<std::string> legs;
  // Filled by PatternValues, and only once --legs and --spacing are both given. It stays 0 until
  // then.
  int squareLegs = 0;  // a square's --legs, read
  std::optional<std::string> start;
  bool left = false;
  std::optional<double> axis;             // creeping: the course the legs advance along
  std::optional<std::string> area;        // parallel, creeping: --area FILE
  bool wholeMinutes = false;              // parallel, creeping: east-west legs on whole minutes
  std::optional<std::string> route;       // trackline: --route "A; B; C"
  // Kept as text only to show that the option was given; the number used is traversalCount, which
  // has its default of 1.
  std::optional<std::string> traversals;  // trackline: 1, 3 or 5
  int traversalCount = 1;                 // --traversals, read
  bool returning = false;                 // trackline: --return
  std::optional<std::string> from;        // --from BASE
  std::optional<int> depart;              // --depart HH:MM, minutes after 0 h UTC of the date
  std::optional<int> endurance;           // --endurance H:MM, minutes
  std::vector<std::string> words;         // the target's
};

// The options' rows, storing into `options`: each value checked here but
// --legs and --start, whose values are the named pattern's (PatternValues).
OptionTable PatternOptionRows(PatternOptions& options) {
  // Makes the check for one option. The check keeps a reference to the field it fills, so the
  // options must outlive the table of rows.
  const auto positive = [](std::optional<double>& into) {
    return [&into](const std::string& value) {
      return PositiveNumber(value, into, "a decimal number greater than 0");
    };
  };
  const auto course = [](std::optional<double>& into) {
    return [&into](const std::string& value) -> ValueTaken {
      double x = 0;
      // Both 0 and 360 are accepted and kept as written. NonNegative already refuses a sign, so
      // only the upper end is tested here.
      if (!NonNegative(value, x) || x > 360) return Expected("a true course, 0 to 360");
      into = x;
      return Done{};
    };
  };
  return {
      Flag("--left", options.left),
      Valued("--from",
             [&options](const std::string& value) -> ValueTaken {
               if (value.empty()) return Expected("an airport, a station or any target");
               options.from = value;
               return Done{};
             }),
      Valued("--spacing", positive(options.spacing)),
      Valued("--radius", positive(options.radius)),
      Valued("--speed", positive(options.speed)),
      Valued("--first", course(options.first)),
      Verbatim("--legs", options.legs),
      Verbatim("--start", options.start),
      Valued("--axis", course(options.axis)),
      Verbatim("--area", options.area),
      Flag("--whole-minutes", options.wholeMinutes),
      Verbatim("--route", options.route),
      Valued("--traversals",
             [&options](const std::string& value) -> ValueTaken {
               if (value != "1" && value != "3" && value != "5") return Expected("1, 3 or 5");
               options.traversals = value;
               // The test above leaves only one-character texts, so subtracting '0' gives the
               // number: '3' gives 3.
               options.traversalCount = value[0] - '0';
               return Done{};
             }),
      Flag("--return", options.returning),
  };
}

// The pattern the first word names, and the cell's or datum's words after
// it.
Result<Done> PatternWords(PatternOptions& options, const std::vector<std::string>& words) {
  constexpr char kNames[] = "parallel, creeping, trackline, square or sector";
  if (words.empty()) return Failure{std::string("no pattern: ") + kNames};
  // The pattern's name is compared in capitals, so "Square" and "SQUARE" both name the square.
  const std::string kind = UpperStr(words.front());
  if (kind == "PARALLEL") {
    options.kind = Kind::kParallel;
  } else if (kind == "CREEPING") {
    options.kind = Kind::kCreeping;
  } else if (kind == "TRACKLINE") {
    options.kind = Kind::kTrackLine;
  } else if (kind == "SQUARE") {
    options.kind = Kind::kSquare;
  } else if (kind == "SECTOR") {
    options.kind = Kind::kSector;
  } else {
    return Failure{"unknown pattern " + words.front() + " (" + kNames + ")"};
  }
  // What is left after the pattern's name is the cell or the datum; the name is known to be there
  // because an empty list was refused above.
  options.words.assign(words.begin() + 1, words.end());
  const bool overArea = options.kind == Kind::kParallel || options.kind == Kind::kCreeping;
  // A trackline gets its place from --route, and an area pattern may get it from --area. In these
  // cases a leftover word is refused, as otherwise two places would be given and one ignored.
  if (options.kind == Kind::kTrackLine || (overArea && options.area)) {
    if (!options.words.empty()) {
      return Failure{options.kind == Kind::kTrackLine
                         ? "the trackline pattern takes no target: its route is --route"
                         : "--area takes no cell or target"};
    }
    return Done{};
  }
  // From here on the pattern needs words to say where it is flown; only the wording of the failure
  // depends on the kind.
  if (options.words.empty()) {
    return Failure{overArea ? "no cell: give a grid label (\"ORD 309\"), cells (\"ORD 309; ORD "
                              "310B\"), a target or --area FILE"
                            : "no datum: give a target"};
  }
  return Done{};
}

// A failure for an option the pattern (`named` as the command line names
// it) does not take.
Result<Done> ForeignOptions(const PatternOptions& options, const std::string& named) {
  using Given = std::pair<bool, const char*>;  // whether given, and the option
  const bool k = options.kind == Kind::kParallel, c = options.kind == Kind::kCreeping,
             t = options.kind == Kind::kTrackLine, q = options.kind == Kind::kSquare,
             r = options.kind == Kind::kSector;
  // Each option and the patterns that take it.
  const Given foreign[] = {
      {options.spacing && r, "--spacing"},
      {options.radius && !r, "--radius"},
      {options.first && !(q || r), "--first"},
      {options.left && !q, "--left"},
      {options.legs && !(k || q), "--legs"},
      {options.start && !(k || c), "--start"},
      {options.axis && !c, "--axis"},
      {options.area && !(k || c), "--area"},
      {options.wholeMinutes && !(k || c), "--whole-minutes"},
      {options.route && !t, "--route"},
      {options.traversals && !t, "--traversals"},
      {options.returning && !t, "--return"},
  };
  // Reports the first entry that holds, in the table's order: a square given both --radius and
  // --axis is refused for --radius.
  for (const auto& [given, option] : foreign) {
    if (given)
      return Failure{std::string(option) + " is not an option of the " + named + " pattern"};
  }
  return Done{};
}

// The values of --legs and --start, which the pattern gives their meaning:
// the parallel's direction and corner, the square's count of legs (read
// when --spacing is given too; without it, what the square needs is said
// first).
Result<Done> PatternValues(PatternOptions& options) {
  // Runs after ForeignOptions, so an option tested here is known to belong to the pattern. The
  // trackline and the sector have no values to check at this stage.
  if (options.kind == Kind::kParallel) {
    if (options.legs && *options.legs != "ew" && *options.legs != "ns") {
      return Failure{"bad value for --legs: '" + *options.legs + "' (ew or ns)"};
    }
    if (options.start && *options.start != "nw" && *options.start != "ne" &&
        *options.start != "sw" && *options.start != "se") {
      return Failure{"bad value for --start: '" + *options.start + "' (nw, ne, sw or se)"};
    }
    // An absent --legs does not equal "ns", so the default of east-west legs passes.
    if (options.wholeMinutes && options.legs == "ns") {
      return Failure{"--whole-minutes puts east-west legs on whole minutes: not with --legs ns"};
    }
  } else if (options.kind == Kind::kCreeping) {
    if (options.start && *options.start != "left" && *options.start != "right") {
      return Failure{"bad value for --start: '" + *options.start + "' (left or right)"};
    }
    // Legs run east-west only when the axis points due north or south. 360 is allowed as another
    // way to write 0, and a missing axis is left for PatternNeeds to report.
    if (options.wholeMinutes && options.axis && *options.axis != 0 && *options.axis != 180 &&
        *options.axis != 360) {
      return Failure{
          "--whole-minutes puts east-west legs on whole minutes: only with --axis 0 or 180"};
    }
  } else if (options.kind == Kind::kSquare && options.spacing && options.legs) {
    std::size_t legs = 0;
    // The range is tested on the unsigned value before the cast below, so the narrowing to int
    // cannot lose digits.
    if (!WholeNumber(*options.legs, legs) || legs < 1 ||
        legs > static_cast<std::size_t>(kMostPatternLegs)) {
      return Failure{"bad value for --legs: '" + *options.legs + "' (a whole number, 1 to " +
                     std::to_string(kMostPatternLegs) + ")"};
    }
    options.squareLegs = static_cast<int>(legs);
  }
  return Done{};
}

// --depart and --endurance time the flight by --speed.
Result<Done> TimingOptions(const PatternOptions& options) {
  // Without a ground speed no leg has a duration, so neither a clock time nor an endurance could
  // be worked out. When both options are given the message names --depart.
  if (!options.speed && (options.depart || options.endurance)) {
    return Failure{std::string(options.depart ? "--depart" : "--endurance") +
                   " needs --speed (the ground speed in knots that times the flight)"};
  }
  return Done{};
}

// What the pattern needs, and its size within what it may be.
Result<Done> PatternNeeds(const PatternOptions& options) {
  // Tests presence first and in a fixed order, so one missing option is named at a time. The
  // square and the sector then have their sizes checked here, before any data is loaded; the other
  // three can only be checked against the area or route once it is read.
  switch (options.kind) {
    case Kind::kParallel:
      if (!options.spacing) return Failure{"the parallel pattern needs --spacing"};
      return Done{};
    case Kind::kCreeping:
      if (!options.axis) {
        return Failure{
            "the creeping pattern needs --axis (the true course the legs advance along)"};
      }
      if (!options.spacing) return Failure{"the creeping pattern needs --spacing"};
      return Done{};
    case Kind::kTrackLine:
      if (!options.route) return Failure{"the trackline pattern needs --route \"A; B; ...\""};
      if (!options.spacing) return Failure{"the trackline pattern needs --spacing"};
      return Done{};
    case Kind::kSquare:
      if (!options.legs)
        return Failure{"the square pattern needs --legs (how many legs, 1 to 100)"};
      if (!options.spacing) return Failure{"the square pattern needs --spacing"};
      // By now --legs and --spacing are both present, so PatternValues has filled squareLegs. The
      // temporary measure lives until the end of this statement, long enough for the call.
      return SquareParameters(*options.spacing, options.squareLegs, options.first.value_or(360),
                              *MeasureOf(options.shared.model));
    case Kind::kSector:
      if (!options.radius) return Failure{"the sector pattern needs --radius"};
      return SectorParameters(*options.radius, options.first.value_or(360),
                              *MeasureOf(options.shared.model));
  }
  return Done{};
}

// The command line, read in stages: the options, the pattern and its
// words, then each option against the pattern named.
Result<PatternOptions> ParsePatternOptions(const std::vector<std::string>& args) {
  // The stages depend on one another: the pattern must be known before its options can be judged,
  // and the values of --legs and --start must be read before the needs are checked. The first
  // stage that fails gives the message.
  PatternOptions options;
  // The rows store into the local `options` while the arguments are scanned; the words that are no
  // option come back as the result.
  const Result<std::vector<std::string>> words =
      ScanOptions(args, JoinRows({SharedOptionRows(options.shared), PatternOptionRows(options),
                                  FlightTimeRows(options.depart, options.endurance)}));
  if (!words) return words.error();
  if (Result<Done> agree = SheetOptionsAgree(options.shared); !agree) return agree.error();
  // A request for help ends the checks here, so it needs no pattern. Bad options and a wrong use
  // of --output have been reported before this point.
  if (options.shared.help) return options;
  if (Result<Done> named = PatternWords(options, *words); !named) return named.error();
  // front() is valid because PatternWords has refused an empty list. The word is passed as typed,
  // so the message repeats the user's spelling.
  if (Result<Done> foreign = ForeignOptions(options, words->front()); !foreign) {
    return foreign.error();
  }
  if (Result<Done> values = PatternValues(options); !values) return values.error();
  if (Result<Done> timing = TimingOptions(options); !timing) return timing.error();
  if (Result<Done> needs = PatternNeeds(options); !needs) return needs.error();
  return options;
}

// These names go into the JSON and the summaries, so changing one changes the output that programs
// read. The sector leaves the switch and returns at the end, which gives the function a value on
// every path.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kParallel:
      return "parallel";
    case Kind::kCreeping:
      return "creeping";
    case Kind::kTrackLine:
      return "trackline";
    case Kind::kSquare:
      return "square";
    case Kind::kSector:
      break;
  }
  return "sector";
}

// The pattern with what it was made from, ready to write.
struct Plan : Flight {
  // Has no default value; AnswerPattern sets it straight after making the plan.
  Kind kind;
  std::string input;
  // One cell or quarter is held here and leaves `cells` empty. Of cell, cells, polygons, route and
  // datum, a plan that has been read uses exactly one, and the writers tell the cases apart by
  // which one is filled.
  std::optional<LabelledCell> cell;  // parallel, creeping: one cell or quarter
  std::vector<LabelledCell> cells;   // parallel, creeping: cells and quarters listed
  SearchPolygons polygons;           // parallel, creeping: --area's
  std::vector<RouteWaypoint> route;  // trackline
  std::optional<Position> datum;     // square, sector
  // Where PlanFlight is asked to work, and also the point the briefing page looks up stations and
  // airports for.
  GeoPoint centre;                   // where the declination and the sun are taken
  std::string centreName;            // "the datum", "the cell's centre" ...
};

// "sunrise 12:18Z, sunset 22:38Z, civil twilight ends 23:08Z at the datum".
std::string SunSummary(const Plan& plan) {
  // An event without a time, as when the sun does not rise or set on the day, is written as
  // "none".
  const auto at = [&](const char* what, const std::optional<double>& minutes) {
    return std::string(what) + " " + (minutes ? ClockText(plan, *minutes) : std::string("none"));
  };
  return at("sunrise", plan.sun.sunrise) + ", " + at("sunset", plan.sun.sunset) + ", " +
         at("civil twilight ends", plan.sun.civilDusk) + " (" + IsoDate(plan.date) + ", at " +
         plan.centreName + ")";
}

output::MapRoute MapRouteOf(const PatternOptions& options, const Plan& plan) {
  // Calls the overload that takes a flight, a name, a description and the sortie, not this
  // function again.
  return MapRouteOf(plan, std::string(KindName(plan.kind)) + " " + plan.input,
                    std::string(KindName(plan.kind)) + " search pattern, " + plan.input,
                    options.shared.sortie);
}

// How the legs of a sweep were laid: "spacing 2 NM (used 1.875 NM)", or
// with whole minutes "spacing 2 NM (used 2 whole minutes of latitude, 2.000 NM)".
std::string SpacingText(const PatternOptions& options, const SearchPattern& p) {
  const std::string unit = options.shared.model.units.label;
  // Only for the parallel and the creeping pattern: spacingUsed is read without a test, so the
  // pattern must have set it.
  std::string used = Fixed(*p.spacingUsed, 3) + " " + unit;
  // Here the rounded step is a whole number of minutes, so it is named first and the distance it
  // amounts to follows. The plural is dropped for a step of one minute.
  if (p.spacingMinutes) {
    used = std::to_string(*p.spacingMinutes) + " whole minute" +
           (*p.spacingMinutes == 1 ? "" : "s") + " of latitude, " + used;
  }
  return "spacing " + Shortest(*options.spacing) + " " + unit + " (used " + used + ")";
}

// "parallel pattern, ORD 309 (CHICAGO), east-west legs ... (sphere)".
std::string PlanSummary(const PatternOptions& options, const Plan& plan) {
  const EarthModel& model = options.shared.model;
  const std::string unit = model.units.label;
  const SearchPattern& p = plan.pattern;
  std::string out = std::string(KindName(plan.kind)) + " pattern, " + plan.input;
  if (plan.cell) out += std::string(" (") + plan.cell->chart->name + ")";
  if (!plan.cells.empty()) {
    // A listed cell with quarter 0 is a whole cell. Three entries of which one is a quarter give
    // whole = 2 and quarters = 1, and the text joins both counts with "and"; when one of them is 0
    // only the other is named.
    const auto quarters = static_cast<std::size_t>(
        std::ranges::count_if(plan.cells, [](const LabelledCell& c) { return c.quarter != 0; }));
    const std::size_t whole = plan.cells.size() - quarters;
    out += " (" +
           (whole == 0      ? CellCount(quarters, true)
            : quarters == 0 ? CellCount(whole, false)
                            : CellCount(whole, false) + " and " + CellCount(quarters, true)) +
           ")";
  }
  if (plan.kind == Kind::kParallel) {
    // The defaults (ew, nw, left, 360) are written out at each use: here, in JsonOfPattern, in
    // StartCorner, in PatternNeeds and in AnswerPattern. A change of one must be made in all, or
    // the summary would describe a pattern other than the one laid.
    out += std::string(", ") + (options.legs.value_or("ew") == "ew" ? "east-west" : "north-south") +
           " legs from the " + options.start.value_or("nw") + " corner, " + SpacingText(options, p);
  } else if (plan.kind == Kind::kCreeping) {
    out += ", legs across the axis " + Shortest(*options.axis) + " from its " +
           options.start.value_or("left") + ", " + SpacingText(options, p);
  } else if (plan.kind == Kind::kTrackLine) {
    const int n = options.traversalCount;
    out += ", " + std::to_string(n) + (n == 1 ? " traversal" : " traversals") + ", spacing " +
           Shortest(*options.spacing) + " " + unit + ", " +
           (options.returning ? "returning to the start" : "ending at the far end");
  } else if (plan.kind == Kind::kSquare) {
    out += ", spacing " + Shortest(*options.spacing) + " " + unit + ", first course " +
           Shortest(options.first.value_or(360)) + ", turning " + (options.left ? "left" : "right");
  } else {
    out += ", radius " + Shortest(*options.radius) + " " + unit + ", first course " +
           Shortest(options.first.value_or(360));
  }
  return out + " (" + ModelName(model) + ")";
}

// "declination 3.7 W (WMM-2025, 2027-01-03) at the cell's centre".
std::string DeclinationSummary(const Plan& plan) {
  return "declination " + DeclinationText(plan.declination) + " (" + MagneticModelName() + ", " +
         IsoDate(plan.date) + ") at " + plan.centreName;
}

// "track 42.00 NM, 28.0 minutes at 90 kt".
std::string TrackSummary(const PatternOptions& options, const Plan& plan) {
  std::string out =
      "track " + Fixed(plan.pattern.trackDistance, 2) + " " + options.shared.model.units.label;
  // Reads the speed without testing it, which relies on the plan having minutes only when --speed
  // was given.
  if (plan.minutes) {
    out += ", " + Fixed(*plan.minutes, 1) + " minutes at " + Shortest(*options.speed) + " kt";
  }
  return out;
}

// A point of the flight with the flight it is of.
struct PointRecord {
  // Both members are references, so a record must be used while the flight and its rows are still
  // alive.
  const Flight& flight;
  const FlightRow& row;
};

// A leg as the answers give it: the names of its ends and how it is flown.
struct LegRecord {
  // Views into names owned by the plan or by the flight rows; the record must not outlive them.
  std::string_view from, to;
  double course = 0, magnetic = 0, distance = 0;
  std::optional<double> minutes;
};
LegRecord LegOf(std::string_view from, std::string_view to, const FlightRow::Leg& leg) {
  return {from, to, leg.course, leg.magnetic, leg.distance, leg.minutes};
}

FieldValue Coordinate(double degrees) {
  return NumberValue(Shortest(degrees), degrees);
}
FieldValue Course(double course) {
  // The number is read back from the rounded text, so a course of 123.46 is 123.5 as text and as
  // number. The distance field below differs: its text is rounded while its number keeps the full
  // value.
  const std::string tenths = CourseTenths(course);
  return NumberValue(tenths, std::stod(tenths));
}

// A point's fields, listed once: the CSV row's first columns, and a
// waypoint's (and the base's) JSON record.
using PointField = ListField<PointRecord>;
// The flags say which outputs show a field. seq, lat_dm, lon_dm and time are for CSV only, so
// programs reading JSON get the position as decimal degrees.
constexpr unsigned kBoth = kInCsv | kInJson;
// clang-format off
const std::array<PointField, 7> kPointFields = {{
    {"seq", "", kInCsv, [](const PointRecord& p) { return IntegerValue(static_cast<long long>(p.row.seq)); }},
    {"name", "", kBoth, [](const PointRecord& p) { return TextValue(p.row.name); }},
    {"description", "", kBoth, [](const PointRecord& p) { return TextValue(p.row.description); }},
    {"lat", "", kBoth, [](const PointRecord& p) { return Coordinate(p.row.at.lat); }},
    {"lon", "", kBoth, [](const PointRecord& p) { return Coordinate(p.row.at.lon); }},
    {"lat_dm", "", kInCsv, [](const PointRecord& p) { return OwnedTextValue(LatitudeDm(p.row.at.lat)); }},
    {"lon_dm", "", kInCsv, [](const PointRecord& p) { return OwnedTextValue(LongitudeDm(p.row.at.lon)); }},
}};
// The time the point is passed: the CSV row's last column, after the leg's.
const std::array<PointField, 1> kPassedFields = {{
    {"time", "", kInCsv, [](const PointRecord& p) { return TimeValue(p.flight, p.row.time); }},
}};

// A leg's fields, listed once: the pattern's legs in JSON, the transits
// from the base and back (kInTransit, with their times), and the CSV row's
// columns of the leg that leaves the point.
constexpr unsigned kInTransit = kOwnUse;
// For the figures shown wherever a leg is written. The names of the ends are not in this set,
// since a CSV row already begins with the point the leg leaves, and the leg's time is left out of
// the pattern's JSON legs.
constexpr unsigned kEvery = kInCsv | kInJson | kInTransit;
// The order of this list is the order of the keys and the columns, so moving an entry changes the
// output.
const std::array<ListField<LegRecord>, 6> kLegFields = {{
    {"from", "", kInJson | kInTransit, [](const LegRecord& l) { return TextValue(l.from); }},
    {"to", "", kInJson | kInTransit, [](const LegRecord& l) { return TextValue(l.to); }},
    {"course_true", "", kEvery, [](const LegRecord& l) { return Course(l.course); }},
    {"course_magnetic", "", kEvery, [](const LegRecord& l) { return Course(l.magnetic); }},
    {"distance", "", kEvery, [](const LegRecord& l) { return NumberValue(Fixed(l.distance, 2), l.distance); }},
    {"time_minutes", "", kInCsv | kInTransit, [](const LegRecord& l) {
       // Without a ground speed the leg has no time, and the empty value stands for that.
       return l.minutes ? NumberValue(Fixed(*l.minutes, 1), *l.minutes) : FieldValue();
     }},
}};
// clang-format on

// Writes the objects `write` makes, `count` of them, as a JSON array.
template <typename Write>
void JsonArray(std::string& out, std::size_t count, Write&& write) {
  // `write` gets an object that is already open and must not close it. Zero objects give [].
  out += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    JsonObject o(out);
    write(o, i);
    o.Close();
  }
  out += ']';
}

// What the pattern was made from: its cell or datum and its parameters.
void JsonOfPattern(JsonObject& o, std::string& out, const PatternOptions& options,
                   const Plan& plan) {
  o.Key("pattern").String(KindName(plan.kind));
  o.Key("input").String(plan.input);
  // Written only for a single cell or quarter. A list of cells has its own key below, and the two
  // don't appear together.
  if (plan.cell) {
    const LabelledCell& c = *plan.cell;
    o.Key("label").String(c.label);
    JsonQuarter(o, c.quarter);
    o.Key("chart").String(c.chart->name);
    JsonBox(o, out, "cell", c.north, c.south, c.west, c.east);
  }
  if (!plan.cells.empty()) {
    o.Key("cells");
    out += '[';
    for (std::size_t i = 0; i < plan.cells.size(); ++i) {
      if (i > 0) out += ',';
      const LabelledCell& c = plan.cells[i];
      // The quarter's letter is joined to the label, so quarter B of "ORD 309" is listed as "ORD
      // 309B"; a whole cell adds nothing.
      AppendJsonString(out, c.label + (c.quarter ? std::string(1, c.quarter) : ""));
    }
    out += ']';
  }
  if (plan.kind == Kind::kParallel) {
    o.Key("legs_along").String(options.legs.value_or("ew"));
    o.Key("start").String(options.start.value_or("nw"));
  }
  if (plan.kind == Kind::kCreeping) {
    o.Key("axis").Raw(Shortest(*options.axis));
    o.Key("start").String(options.start.value_or("left"));
  }
  if (plan.kind == Kind::kTrackLine) {
    o.Key("route");
    JsonArray(out, plan.route.size(), [&](JsonObject& w, std::size_t i) {
      w.Key("input").String(plan.route[i].written);
      w.Key("lat").Raw(Shortest(plan.route[i].at.lat));
      w.Key("lon").Raw(Shortest(plan.route[i].at.lon));
    });
    o.Key("traversals").Int(options.traversalCount);
    o.Key("return").Raw(options.returning ? "true" : "false");
  }
  // Present for the square and the sector, the two patterns flown from a point. The first course
  // belongs with it and is given as 360 when none was asked for, so the reader sees the value in
  // use.
  if (plan.datum) {
    o.Key("datum");
    JsonObject d(out);
    d.Key("lat").Raw(Shortest(plan.datum->lat));
    d.Key("lon").Raw(Shortest(plan.datum->lon));
    d.Close();
    o.Key("first").Raw(Shortest(options.first.value_or(360)));
  }
  if (plan.kind == Kind::kSquare) o.Key("turn").String(options.left ? "left" : "right");
  if (options.spacing) o.Key("spacing").Raw(Shortest(*options.spacing));
  if (options.radius) o.Key("radius").Raw(Shortest(*options.radius));
  // Null when the pattern has no adjusted spacing, while "spacing" above repeats what was asked
  // for.
  JsonFixed(o.Key("spacing_used"), plan.pattern.spacingUsed, 3);
  // The two keys are given for both area patterns even without --whole-minutes; spacing_minutes is
  // then null.
  if (plan.kind == Kind::kParallel || plan.kind == Kind::kCreeping) {
    o.Key("whole_minutes").Raw(options.wholeMinutes ? "true" : "false");
    o.Key("spacing_minutes");
    if (plan.pattern.spacingMinutes) {
      o.Int(*plan.pattern.spacingMinutes);
    } else {
      o.Null();
    }
  }
}

// The flight's times (from take-off to landing), by --depart.
// clang-format off
const std::array<DayField, 4> kFlightTimeFields = {{
    {"depart", [](const Flight& f) { return TimeValue(f, f.depart); }},
    {"on_scene", [](const Flight& f) { return TimeValue(f, f.onScene); }},
    {"off_scene", [](const Flight& f) { return TimeValue(f, f.offScene); }},
    {"land", [](const Flight& f) { return TimeValue(f, f.landing); }},
}};
// clang-format on

// The plan as one JSON object: the pattern, its waypoints and legs, the
// track, the day, the base and the transits, the times, the warnings.
void PlanJson(const PatternOptions& options, const Plan& plan, std::string& out) {
  const SearchPattern& p = plan.pattern;
  const std::vector<FlightRow> rows = FlightRows(plan);
  // With a base the rows begin and end with it, so waypoint i is row i + 1: the first waypoint is
  // rows[1]. Without a base the rows are the waypoints alone.
  const std::size_t first = plan.base ? 1 : 0;  // the rows of the waypoints
  JsonObject o(out);
  JsonOfPattern(o, out, options, plan);
  o.Key("waypoints");
  JsonArray(out, p.waypoints.size(), [&](JsonObject& w, std::size_t i) {
    JsonFields(w, out, kPointFields, PointRecord{plan, rows[first + i]});
  });
  o.Key("legs");
  JsonArray(out, p.legs.size(), [&](JsonObject& l, std::size_t i) {
    const PatternLeg& leg = p.legs[i];
    // leg.from and leg.to are indexes into the plan's names, which run beside the waypoints, and
    // plan.magnetic runs beside the legs. The time is left empty because the JSON of a pattern leg
    // does not show it.
    const LegRecord record{plan.names[static_cast<std::size_t>(leg.from)].name,
                           plan.names[static_cast<std::size_t>(leg.to)].name,
                           leg.course,
                           plan.magnetic[i],
                           leg.distance,
                           std::nullopt};
    JsonFields(l, out, kLegFields, record);
  });
  o.Key("track_distance").Raw(Fixed(p.trackDistance, 2));
  JsonShortest(o.Key("speed"), options.speed);
  JsonFixed(o.Key("time_minutes"), plan.minutes, 1);
  // The day's, the flight's and the sun's fields come from lists that give a key and how to take
  // its value, so a new entry in a list appears here without a change.
  for (const DayField& field : kDateFields) JsonValue(o.Key(field.key), field.take(plan));
  o.Key("base");
  if (plan.base) {
    JsonObject b(out);
    b.Key("input").String(*options.from);
    // The base is the first row of the flight, so it is written with the same fields as a
    // waypoint.
    JsonFields(b, out, kPointFields, PointRecord{plan, rows.front()});
    b.Close();
  } else {
    o.Null();
  }
  o.Key("transit");
  // Out from the base to the first waypoint, and back from the last.
  JsonArray(out, plan.base ? 2 : 0, [&](JsonObject& l, std::size_t i) {
    // With 4 waypoints and a base there are 6 rows: the way out is rows 0 to 1 and the way back
    // rows 4 to 5. The leg that leaves the row is read untested, so both starting rows must have
    // one.
    const FlightRow& from = i == 0 ? rows.front() : rows[rows.size() - 2];
    const FlightRow& to = i == 0 ? rows[1] : rows.back();
    JsonFields(l, out, kLegFields, LegOf(from.name, to.name, *from.leg), kInTransit);
  });
  for (const DayField& field : kFlightTimeFields) JsonValue(o.Key(field.key), field.take(plan));
  o.Key("endurance_minutes");
  if (options.endurance) {
    o.Int(*options.endurance);
  } else {
    o.Null();
  }
  for (const DayField& field : kSunFields) JsonValue(o.Key(field.key), field.take(plan));
  o.Key("warnings");
  out += '[';
  for (std::size_t i = 0; i < plan.warnings.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, plan.warnings[i]);
  }
  out += ']';
  o.Key("units").String(options.shared.model.units.label);
  o.Key("model").String(ModelName(options.shared.model));
  o.Close();
  out += '\n';
}

// A header, then each point of the flight with the leg that leaves it
// (none after the last).
void PlanCsv(const Plan& plan, std::string& out) {
  CsvRow header(out);
  // The three groups of columns stand in the same order here and in each row below; a change to
  // one needs the same change to the other.
  CsvColumns(header, kPointFields);
  CsvColumns(header, kLegFields);
  CsvColumns(header, kPassedFields);
  header.End();
  for (const FlightRow& r : FlightRows(plan)) {
    const PointRecord point{plan, r};
    CsvRow row(out);
    CsvValues(row, kPointFields, point);
    if (r.leg) {
      // The names are passed empty because the from and to fields are not shown in CSV.
      CsvValues(row, kLegFields, LegOf({}, {}, *r.leg));
    } else {
      // Keeps the time of the last point in its own column though no leg leaves it.
      CsvEmpty(row, kLegFields);
    }
    CsvValues(row, kPassedFields, point);
    row.End();
  }
}

// The plan for people: its summary, a line a point with the leg that
// leaves it, then the track, the declination, the transit, the times, the
// sun and the warnings.
void PlanText(const PatternOptions& options, const Plan& plan, std::string& out) {
  const std::string unit = options.shared.model.units.label;
  out += EscapeControls(PlanSummary(options, plan)) + "\n";
  const auto padded = [](std::string course) {
    // Lines up courses of up to five characters: "90.0" gets one blank before it. The size is
    // tested before the subtraction because the unsigned difference would otherwise wrap round.
    course.insert(0, course.size() < 5 ? 5 - course.size() : 0, ' ');
    return course;
  };
  for (const FlightRow& r : FlightRows(plan)) {
    std::string name = EscapeControls(r.name);
    // Pads the name to six characters but leaves at least one blank after it: "P01" gets three
    // blanks, "A1P01" one, and a longer name still one.
    name.resize(std::max<std::size_t>(name.size() + 1, 6), ' ');
    out += "  " + name + Fixed(r.at.lat, 6) + " " + Fixed(r.at.lon, 6) + "   " +
           LatitudeDm(r.at.lat) + " " + LongitudeDm(r.at.lon);
    if (r.time) out += "   " + ClockText(plan, *r.time);
    if (r.leg) {
      out += "   then " + padded(CourseTenths(r.leg->course)) + " true " +
             padded(CourseTenths(r.leg->magnetic)) + " magnetic, " + Fixed(r.leg->distance, 2) +
             " " + unit;
    }
    out += '\n';
  }
  out += "  " + TrackSummary(options, plan) + "\n";
  out += "  " + DeclinationSummary(plan) + "\n";
  // A plan with a base has both transits, so outbound and inbound are read without a test of their
  // own.
  if (plan.base) {
    out += "  transit " + Fixed(plan.outbound->distance, 2) + " " + unit + " out, " +
           Fixed(plan.inbound->distance, 2) + " " + unit + " back, from " +
           EscapeControls(plan.baseName) + "\n";
  }
  if (plan.depart) out += "  times   " + TimesSummary(plan) + "\n";
  out += "  sun     " + SunSummary(plan) + "\n";
  for (const std::string& w : plan.warnings) out += "  warning " + w + "\n";
}

void PlanAnswer(Format format, const PatternOptions& options, const Plan& plan, std::string& out) {
  switch (format) {
    case Format::kJson:
      PlanJson(options, plan, out);
      return;
    case Format::kCsv:
      PlanCsv(plan, out);
      return;
    // Text leaves the switch and is written at the end, so the function also has an answer for a
    // value the switch does not name.
    case Format::kText:
      break;
  }
  PlanText(options, plan, out);
}

// The waypoints with the leg that leaves each, the whole track drawn over
// the cell (or around the datum) and on the map, and the stations and
// airports of the cell's centre or the datum.
// Fails when the data's texts, read on demand, fail.
Result<briefing::Page> PlanPage(const PatternOptions& options, const Plan& plan,
                                const Locator& locator) {
  // The page starts as the ordinary sheet for the centre point, with its stations, airports, cell
  // and map. The rest of this function replaces the title, redraws the cell and the map around the
  // track, and adds two tables.
  const SearchPattern& p = plan.pattern;
  const std::string unit = options.shared.model.units.label;
  const GeoPoint centre = plan.centre;
  Outcome outcome;
  outcome.input = plan.input;
  Result<Answer> answer = locator.Locate(centre.lat, centre.lon);
  if (!answer) return answer.error();
  outcome.answer = std::move(*answer);
  briefing::Page page = SheetPage(outcome, locator.Settings(), SheetFooter(locator.Data()));

  std::string kind = KindName(plan.kind);
  // Makes the first letter a capital by ASCII arithmetic, which holds because the names of the
  // kinds all begin with a small letter.
  kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
  // Three forms of title: a single cell by its label and chart, an area or route by what was
  // typed, and a pattern from a datum by its position. Having neither cell nor datum is what marks
  // the second.
  if (plan.cell) {
    page.title = kind + " pattern \xE2\x80\x94 " + plan.cell->label +
                 (plan.cell->quarter ? std::string(" quarter ") + plan.cell->quarter : "") +
                 " \xE2\x80\x94 " + plan.cell->chart->name + " sectional";
  } else if (!plan.datum) {
    page.title = kind + " pattern \xE2\x80\x94 " +
                 (plan.kind == Kind::kTrackLine ? "route "
                  : plan.cells.empty()          ? "area "
                                                : "cells ") +
                 plan.input;
  } else {
    page.title = kind + " pattern \xE2\x80\x94 datum " + LatitudeDm(centre.lat) + " " +
                 LongitudeDm(centre.lon);
  }
  page.subtitle = PlanSummary(options, plan) + "; " + TrackSummary(options, plan) + "; " +
                  DeclinationSummary(plan) + ".";
  if (plan.base) {
    page.subtitle += " From " + plan.baseName + ": " + Fixed(plan.outbound->distance, 2) + " " +
                     unit + " out, " + Fixed(plan.inbound->distance, 2) + " " + unit + " back.";
  }
  for (const std::string& w : plan.warnings) {
    std::string notice = "Warning: " + w + ".";
    page.notices.push_back(std::move(notice));
  }

  std::vector<briefing::Waypoint> track;
  // Starts from the empty box and grows by each waypoint, so after the loop it is the smallest box
  // around the track. The transits are not part of it.
  GeoBox box = kEmptyGeoBox;
  for (std::size_t i = 0; i < p.waypoints.size(); ++i) {
    const GeoPoint at = p.waypoints[i];
    track.push_back({plan.names[i].name, at});
    Grow(box, at);
  }
  briefing::CellDrawing drawing;
  // Starts from the page's own cell drawing when the point lies on a chart; otherwise the drawing
  // is built from nothing further down.
  if (page.cell) drawing = *page.cell;
  // Only a datum is a target to mark. The centre of a cell, an area or a route is just a point of
  // reference.
  drawing.target = plan.datum ? std::optional<GeoPoint>({centre.lat, centre.lon}) : std::nullopt;
  // A quarter that was asked for is marked, a datum keeps the quarter the page found for it, and
  // in the other cases no quarter is singled out.
  drawing.quarter = plan.cell && plan.cell->quarter ? std::optional<char>(plan.cell->quarter)
                    : plan.datum                    ? drawing.quarter
                                                    : std::nullopt;
  if (page.cell) {
    // The cell, grown to whole minutes around a track that leaves it.
    const GeoBox cell = page.cell->box;
    // Each edge lies at least half a minute outside the track and on a whole minute. A track
    // reaching 41.52 north gives 2491.2 + 0.5, rounded up to 2492 minutes, or about 41.533. Taking
    // the outermost of this and the cell's edge means that the drawing is never smaller than the
    // cell.
    drawing.box = {std::max(cell.north, std::ceil(box.north * 60 + 0.5) / 60),
                   std::min(cell.south, std::floor(box.south * 60 - 0.5) / 60),
                   std::min(cell.west, std::floor(box.west * 60 - 0.5) / 60),
                   std::max(cell.east, std::ceil(box.east * 60 + 0.5) / 60)};
    if (plan.cell && plan.cell->quarter) {
      // A quarter's pattern fills the drawing: at the cell's scale its
      // legs stand too close for their names.
      drawing.box = {plan.cell->north, plan.cell->south, plan.cell->west, plan.cell->east};
      // The box is now the quarter itself, so there are no smaller quarters to draw, and the
      // quarter stands as the one cell of the drawing.
      drawing.quarters = false;
      drawing.quarter.reset();
      drawing.cells = {
          {drawing.box, plan.cell->label + plan.cell->quarter, true, std::nullopt, std::nullopt}};
    } else if (plan.cell || (drawing.box.north == cell.north && drawing.box.south == cell.south &&
                             drawing.box.west == cell.west && drawing.box.east == cell.east)) {
      // For a whole cell the drawing stays the cell, even where the half-minute margin would have
      // widened it. The same holds for a track that needed no more room than the cell gives.
      drawing.box = cell;
    } else {
      // The box is now larger than the cell, so the cell is kept as the grid from which the
      // neighbouring cells' lines are drawn.
      drawing.grid = cell;
    }
  } else {
    // On no chart: the minutes around the track, with the grid's lines
    // through them, and no quarters to letter.
    drawing.box = {std::ceil(box.north * 60 + 0.5) / 60, std::floor(box.south * 60 - 0.5) / 60,
                   std::floor(box.west * 60 - 0.5) / 60, std::ceil(box.east * 60 + 0.5) / 60};
    // With no chart cell to begin from, the cells drawn are those that the track crosses.
    drawing.quarters = false;
    drawing.cells = CellsCrossed(track, GridCellsOver(drawing.box, 91, 181));
  }
  // Every cell the track passes through is drawn and named.
  std::vector<briefing::MapCell> crossed;
  if (drawing.grid) {
    // Uses the page's cell as the starting corner when the drawing was widened, and the drawing's
    // own box otherwise. Only the first case replaces the drawn cells; in the second the list
    // serves just for the text below.
    crossed =
        CellsCrossed(track, GridCellsOver(drawing.box, drawing.grid->north, drawing.grid->west));
    drawing.cells = crossed;
  } else {
    crossed = CellsCrossed(track, GridCellsOver(drawing.box, drawing.box.north, drawing.box.west));
  }
  std::string names;
  std::size_t offChart = 0;
  // Cells without a label are on no chart and can only be counted. Two named cells and one without
  // a label read "ORD 309, ORD 310 and 1 cell on no chart".
  for (const briefing::MapCell& c : crossed) {
    if (c.label.empty()) {
      ++offChart;
    } else {
      names += (names.empty() ? "" : ", ") + c.label;
    }
  }
  if (offChart > 0) {
    names += (names.empty() ? "" : " and ") + std::to_string(offChart) +
             (offChart == 1 ? " cell" : " cells") + " on no chart";
  }
  // A track that stays inside one cell says nothing new, so the sentence is left out.
  if (crossed.size() > 1) page.subtitle += " The track crosses " + names + ".";
  if (plan.cell && plan.cell->quarter) {
    // Gives the corners of the quarter that is searched, not those of the whole cell around it.
    SheetCorners(page, "Quarter " + plan.cell->label + plan.cell->quarter + ": corners and centre",
                 {plan.cell->north, plan.cell->south, plan.cell->west, plan.cell->east});
  }
  if (!plan.cell && !plan.datum) {
    // Over an area or along a route no cell is the page's own: each cell
    // crossed is drawn alike, and the points are the corners of the box
    // around the area or the route, whose centre is no target.
    drawing.grid.reset();
    drawing.quarters = false;
    drawing.cells = crossed;
    // Takes the highlight off the cell that holds the centre, which means nothing special to an
    // area or a route.
    for (briefing::MapCell& c : drawing.cells) c.current = false;
    const bool route = plan.kind == Kind::kTrackLine;
    // Only one of the cells, the polygons and the route is filled, so the three loops together
    // give the box of whichever was used.
    GeoBox around = kEmptyGeoBox;
    for (const LabelledCell& c : plan.cells) Grow(around, GeoBox{c.north, c.south, c.west, c.east});
    for (const std::vector<GeoRing>& polygon : plan.polygons.polygons) {
      for (const GeoRing& ring : polygon) {
        for (const GeoPoint& q : ring) Grow(around, q);
      }
    }
    for (const RouteWaypoint& w : plan.route) Grow(around, GeoPoint{w.at.lat, w.at.lon});
    SheetCorners(
        page, route ? "The route's box: corners and centre" : "The area's box: corners and centre",
        around);
    if (page.map) {
      // The sheet marked the centre as the target on the map too, so it is cleared there as it was
      // in the drawing.
      page.map->target.reset();
      for (briefing::MapCell& c : page.map->cells) c.current = false;
    }
  }
  drawing.track = track;
  // Sets the drawing also on a page that had none because its centre lies on no chart.
  page.cell = drawing;
  if (page.map) {
    // The map is optional, so everything below adds to it only when the page has one.
    page.map->track = track;
    // The area swept: its cells and quarters, or its polygons.
    for (const LabelledCell& c : plan.cells) {
      // The four corners in order round the box, from the north-west. A plan for a single cell has
      // an empty list here and adds no outline.
      page.map->outlines.push_back(
          {{c.north, c.west}, {c.north, c.east}, {c.south, c.east}, {c.south, c.west}});
    }
    for (const std::vector<GeoRing>& polygon : plan.polygons.polygons) {
      page.map->outlines.insert(page.map->outlines.end(), polygon.begin(), polygon.end());
    }
    if (plan.base) {
      // The label gives the way home: the magnetic course and the distance from the last waypoint
      // to the base, not the way out.
      page.map->base =
          briefing::MapBase{{plan.base->lat, plan.base->lon},
                            plan.baseIdent,
                            plan.baseIdent + " " + CourseTenths(plan.inbound->magnetic) +
                                "\xC2\xB0M " + Fixed(plan.inbound->distance, 1) + " " + unit};
    }
    // Widens the map so that the whole track fits. The base is not counted, so it may lie beyond
    // the edge.
    Grow(page.map->extent, box);
  }

  // The sheet's table names its point for a located target; here that point is the datum or merely
  // a centre, and is named as such.
  RenameSheetPoint(page, plan.datum ? "Datum" : "Centre", plan.centreName);
  briefing::Table legs;
  legs.title = "Waypoints in flight order, each with the leg that leaves it";
  legs.whole = true;
  legs.columns = {"#",
                  "Name",
                  "Position (degrees, decimal minutes)",
                  "Course (magnetic)",
                  "Course (true)",
                  "Distance " + unit};
  // The two optional columns depend on --speed and --depart, in this order. The rows below must
  // add their cells under the same conditions.
  if (options.speed) legs.columns.push_back("Minutes at " + Shortest(*options.speed) + " kt");
  if (plan.depart) legs.columns.push_back("Time (UTC)");
  for (const FlightRow& r : FlightRows(plan)) {
    std::vector<std::string> row = {std::to_string(r.seq), r.name,
                                    LatitudeDm(r.at.lat) + " " + LongitudeDm(r.at.lon)};
    if (r.leg) {
      row.push_back(CourseTenths(r.leg->magnetic));
      row.push_back(CourseTenths(r.leg->course));
      row.push_back(Fixed(r.leg->distance, 2));
      if (options.speed) row.push_back(r.leg->minutes ? Fixed(*r.leg->minutes, 1) : "");
    } else {
      // The last point has no leg, so its leg cells are left blank: magnetic, true and distance,
      // plus the minutes when there is a speed. The count must match what the other branch adds,
      // or the time would fall under the wrong heading.
      row.resize(row.size() + (options.speed ? 4 : 3));
    }
    if (r.time) row.push_back(ClockText(plan, *r.time));
    legs.rows.push_back(std::move(row));
  }
  // Goes in after the sheet's first table, so the page must already have one.
  page.tables.insert(page.tables.begin() + 1, std::move(legs));

  // The times of the flight and the daylight at the datum.
  briefing::Table times;
  times.title = "Times (UTC) on " + IsoDate(plan.date) + ", and daylight at " + plan.centreName;
  times.columns = {"Event", "Time (UTC)"};
  const auto timeRow = [&](const char* event, const std::optional<double>& minutes) {
    // Unlike the text answer, which says "none", the table spells out that the event does not
    // happen on the day.
    times.rows.push_back({event, minutes ? ClockText(plan, *minutes) : "none that day"});
  };
  // The four flight times stand together and depend on --depart; the sun's times are given with or
  // without it.
  if (plan.depart) {
    timeRow("Depart", plan.depart);
    timeRow("On scene", plan.onScene);
    timeRow("Leave the scene", plan.offScene);
    timeRow("Land", plan.landing);
  }
  timeRow("Sunrise", plan.sun.sunrise);
  timeRow("Sunset", plan.sun.sunset);
  timeRow("End of civil twilight", plan.sun.civilDusk);
  // Position 2 comes straight after the leg table, so this insertion must follow that one.
  page.tables.insert(page.tables.begin() + 2, std::move(times));
  return page;
}

// The plan in every kind: its record or rows; its waypoints and the route
// through them, as the avionics load them; its page.
class PlanItem final : public SinkItem {
 public:
  // Keeps references and no copies, so the item may not outlive the options, the plan and the
  // locator.
  PlanItem(const PatternOptions& options, const Plan& plan, const Locator& locator)
      : options_(options), plan_(plan), locator_(locator) {}

  void Lines(Format format, std::string& out) const override {
    PlanAnswer(format, options_, plan_, out);
  }
  // Used for the map formats; the route is made from the plan at the time of the call.
  Result<Done> Map(output::MapWriter& writer, std::string& out) const override {
    return writer.Route(MapRouteOf(options_, plan_), out);
  }
  Result<Done> Pages(PageSink& pages) const override {
    Result<briefing::Page> page = PlanPage(options_, plan_, locator_);
    if (!page) return page.error();
    // There is one page to a plan, so its number is fixed at 1 and the file name begins
    // 001-pattern, after the sortie if one is given.
    pages.AddPage(*page, SheetStem(1, "pattern"));
    return Done{};
  }

 private:
  const PatternOptions& options_;
  const Plan& plan_;
  const Locator& locator_;
};

// The cell or quarter a grid label names, or else the cell that holds the
// target the text names.
CommandResult<LabelledCell> ReadCell(const std::string& text, const Locator& locator) {
  // The result has three forms: a failure for a label that cannot be accepted, an empty value for
  // a text that is no label, and the cell. Only the empty value goes on to be read as a target.
  Result<std::optional<LabelledCell>> label = ReadGridLabel(text);
  if (!label) return CommandFailure{kExitTargetFailed, label.reason()};
  if (*label) return std::move(**label);
  const Result<Position> at = ReadTarget(text, locator);
  if (!at) return CommandFailure{kExitTargetFailed, at.reason()};
  const std::optional<GridCell> cell = FindCell(at->lat, at->lon);
  if (!cell) return CommandFailure{kExitTargetFailed, "the target lies on no sectional chart"};
  // A target stands for the whole cell that holds it, so the quarter is 0 and the cell's label
  // also serves as its written name.
  return LabelledCell{cell->chart,
                      cell->location.gridNumber,
                      cell->location.gridLabel,
                      0,
                      cell->north,
                      cell->south,
                      cell->west,
                      cell->east,
                      cell->location.gridLabel};
}

// Cells and quarters (or the cells of targets) listed between semicolons,
// "ORD 309; ORD 310B"; empty entries left out. Fails on the first that
// cannot be read, naming it, or when none is listed.
Result<std::vector<LabelledCell>> ReadCellList(std::string_view text, const Locator& locator) {
  std::vector<LabelledCell> cells;
  std::size_t start = 0;
  // The test lets start equal the size, which yields one last empty part. For "A;B" the starts are
  // 0 and 2, and then 4, beyond the size of 3, ends the loop.
  while (start <= text.size()) {
    // Without another semicolon find gives npos, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (part.empty()) continue;
    CommandResult<LabelledCell> cell = ReadCell(std::string(part), locator);
    // Puts the entry in quotes before the reason, as the reason alone would not tell which of
    // several cells was wrong.
    if (!cell) return Failure{"\"" + std::string(part) + "\": " + cell.reason()};
    cells.push_back(std::move(*cell));
  }
  if (cells.empty()) return Failure{"no cell listed"};
  return cells;
}

// An area swept as one must be one: a leg or a transit would cross the gap
// between parts whose cells share no edge. Separate parts are separate
// searches, each its own pattern. `names` are the cells' ("ORD 309B").
Result<Done> OneArea(const std::vector<CoveredCell>& cells, const std::vector<std::string>& names) {
  // Groups the cells into parts, joined wherever two cells are neighbours. One part, or none,
  // passes.
  const std::vector<std::vector<std::size_t>> parts = AreaParts(CellNeighbours(cells));
  if (parts.size() < 2) return Done{};
  constexpr std::size_t kMostNamed = 4;
  std::string named;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    // Three parts are joined as "A, B and C": a comma before the second and "and" before the last.
    named += p == 0 ? "" : p + 1 == parts.size() ? " and " : ", ";
    std::string part;
    for (std::size_t k = 0; k < parts[p].size() && k < kMostNamed; ++k) {
      part += (k == 0 ? "" : "; ") + names[parts[p][k]];
    }
    // A part of more than four cells shows its first four and then its total, which keeps the
    // message short for a large area.
    if (parts[p].size() > kMostNamed) {
      part += "; ... (" + CellCount(parts[p].size(), false) + ")";
    }
    named += "\"" + part + "\"";
  }
  return Failure{"the cells fall into " + std::to_string(parts.size()) +
                 " parts that share no edge (" + named +
                 "): one pattern would cross the gap; give each part its own pattern"};
}

Result<Done> OneArea(const std::vector<LabelledCell>& listed) {
  // Only the four edges are filled in, which is what finding neighbours needs. The names keep the
  // order of the boxes, so the index of a cell finds its name.
  std::vector<CoveredCell> boxes;
  std::vector<std::string> names;
  for (const LabelledCell& c : listed) {
    CoveredCell box;
    box.north = c.north;
    box.south = c.south;
    box.west = c.west;
    box.east = c.east;
    boxes.push_back(box);
    names.push_back(c.written);
  }
  return OneArea(boxes, names);
}

// The same of an area file's polygons, by the cells they cover (a gap
// narrower than a cell is not seen). An area whose cells cannot be listed
// is swept as it is.
Result<Done> OneArea(const SearchPolygons& polygons, const EarthModel& model) {
  const Result<CellsCovered> covered = CellsOfPolygons(polygons, false, *MeasureOf(model));
  if (!covered) return Done{};
  std::vector<std::string> names;
  // Collected in the order of the cells, since the check looks names up by the cell's index.
  for (const CoveredCell& c : covered->cells) names.push_back(c.label);
  return OneArea(covered->cells, names);
}

// The area a parallel track or a creeping line covers: --area's polygons,
// the cells and quarters listed ("ORD 309; ORD 310B"), or one cell, quarter
// or target (the cell that holds it). Sets the plan's cell, cells or
// polygons and its centre.
CommandResult<SweepArea> ReadSweepArea(const PatternOptions& options, Plan& plan,
                                       const Locator& locator) {
  // Fills the plan as it goes and returns the area to sweep. The plan keeps the cells or polygons
  // as well, because the summary and the drawings need them after the legs are laid.
  SweepArea area;
  if (options.area) {
    // A file that cannot be read keeps its own exit code, while an area in separate parts counts
    // as a failed target.
    CommandResult<SearchPolygons> polygons = ReadAreaFile(*options.area);
    if (!polygons) return polygons.error();
    if (const Result<Done> joined = OneArea(*polygons, options.shared.model); !joined) {
      return CommandFailure{kExitTargetFailed, joined.reason()};
    }
    // The plan takes a copy first and the sweep area then takes the original; the other way round
    // the plan would be left with moved-from polygons.
    plan.polygons = *polygons;
    area.polygons = std::move(*polygons);
  } else {
    // The text as one cell or target ("41.5;-87.9" is a position), else
    // as cells listed between semicolons.
    CommandResult<LabelledCell> cell = ReadCell(plan.input, locator);
    if (cell) {
      plan.cell = std::move(*cell);
    } else if (plan.input.find(';') == std::string::npos) {
      // Without a semicolon the text cannot be a list, so the reason from the first reading is the
      // one to report.
      return cell.error();
    } else {
      Result<std::vector<LabelledCell>> cells = ReadCellList(plan.input, locator);
      if (!cells) return CommandFailure{kExitTargetFailed, cells.reason()};
      plan.cells = std::move(*cells);
      if (const Result<Done> joined = OneArea(plan.cells); !joined) {
        return CommandFailure{kExitTargetFailed, joined.reason()};
      }
      // A list that comes down to one entry is treated like a cell given alone. The title, the
      // JSON and the drawing then take the single-cell form.
      if (plan.cells.size() == 1) {
        plan.cell = std::move(plan.cells.front());
        plan.cells.clear();
      }
    }
  }
  if (plan.cell) {
    area = AreaOfCells(std::vector<LabelledCell>{*plan.cell});
    plan.centre = CellCentre(*plan.cell);
    plan.centreName = "the cell's centre";
  } else {
    // With polygons the area has been set above and is left alone; only a list of cells still has
    // to be turned into an area.
    if (!plan.cells.empty()) area = AreaOfCells(plan.cells);
    const GeoBox box = AreaBounds(area);
    // The middle of the box by latitude and longitude. For a bent area this point may lie outside
    // the area itself.
    plan.centre = {(box.north + box.south) / 2, (box.west + box.east) / 2};
    plan.centreName = "the centre of the area's box";
  }
  return area;
}

// The corner a parallel track's --start names.
Corner StartCorner(const PatternOptions& options) {
  // PatternValues has let through only the four corner names, so what is not nw, ne or sw is se.
  const std::string start = options.start.value_or("nw");
  return start == "nw"   ? Corner::kNorthWest
         : start == "ne" ? Corner::kNorthEast
         : start == "sw" ? Corner::kSouthWest
                         : Corner::kSouthEast;
}

// The pattern, once the command line is read and the data loaded.
int AnswerPattern(const PatternOptions& options, const Locator& locator, int out, int err) {
  const std::string prefix = std::string(kCommand) + ": ";
  const OutputFormat& format = options.shared.format;
  // The one measure, sphere or ellipsoid, used for the legs and then for the flight, so their
  // distances agree.
  const std::unique_ptr<EarthMeasure> measure = MeasureOf(options.shared.model);

  Plan plan;
  plan.kind = options.kind;
  // What the user gave to say where: the file's name, the route's text or the words joined. It
  // appears in the titles, the records and the messages.
  plan.input = options.area    ? *options.area
               : options.route ? *options.route
                               : JoinedWords(options.words);
  // Reports the failure twice, on standard error and as a record in the answer's format, so a
  // program that reads the output also learns of it.
  const auto targetFailed = [&](const std::string& reason) {
    WriteAll(err, prefix + EscapeControls(reason + " (target \"" + plan.input + "\")") + "\n");
    return WriteAnswer(out, err, kCommand, ErrorRecord(format, plan.input, reason),
                       kExitTargetFailed);
  };
  const auto failed = [&](const CommandFailure& failure) {
    // Only a target that could not be read gives an error record. For another code, such as that
    // of an area file, the reason goes to standard error alone.
    if (failure.code == kExitTargetFailed) return targetFailed(failure.reason);
    WriteAll(err, prefix + EscapeControls(failure.reason) + "\n");
    return failure.code;
  };

  // Holds a failure until one of the branches below replaces it; each of them sets it or returns.
  Result<SearchPattern> pattern = Failure{};
  if (plan.kind == Kind::kParallel || plan.kind == Kind::kCreeping) {
    // Must come before the legs are laid: it also sets the plan's centre, which PlanFlight and the
    // page use.
    const CommandResult<SweepArea> area = ReadSweepArea(options, plan, locator);
    if (!area) return failed(area.error());
    if (plan.kind == Kind::kParallel) {
      pattern = ParallelTrack(*area,
                              {*options.spacing, options.legs.value_or("ew") == "ew",
                               StartCorner(options), options.wholeMinutes},
                              *measure);
    } else {
      // The third value is true for a start on the left of the axis, which is also the default.
      pattern = CreepingLine(*area,
                             {*options.spacing, *options.axis,
                              options.start.value_or("left") == "left", options.wholeMinutes},
                             *measure);
    }
  } else if (plan.kind == Kind::kTrackLine) {
    Result<std::vector<RouteWaypoint>> route = ReadRoute(*options.route, locator);
    if (!route) return targetFailed(route.reason());
    plan.route = std::move(*route);
    std::vector<GeoPoint> points;
    GeoBox box = kEmptyGeoBox;
    for (const RouteWaypoint& w : plan.route) {
      points.push_back({w.at.lat, w.at.lon});
      // The box grows by each waypoint as it is copied, and its middle becomes the centre of the
      // plan. The centre need not lie on the route.
      Grow(box, points.back());
    }
    plan.centre = {(box.north + box.south) / 2, (box.west + box.east) / 2};
    plan.centreName = "the centre of the route's box";
    pattern =
        TrackLine(points, *options.spacing, options.traversalCount, options.returning, *measure);
  } else {
    // Read as a waypoint, which takes a station identifier alone as well as what a target may be.
    const Result<Position> at = ReadWaypoint(plan.input, locator);
    if (!at) return targetFailed(at.reason());
    plan.datum = *at;
    const GeoPoint datum{plan.datum->lat, plan.datum->lon};
    plan.centre = datum;
    plan.centreName = "the datum";
    const double first = options.first.value_or(360);
    if (plan.kind == Kind::kSquare) {
      pattern = ExpandingSquare(datum, *options.spacing, options.squareLegs, first, options.left,
                                *measure);
    } else {
      pattern = SectorSearch(datum, *options.radius, first, *measure);
    }
  }
  // The place was read, so a failure here comes from the parameters, such as a spacing too large
  // for the area. It is a usage error: the usage line is shown and no record is written.
  if (!pattern) {
    WriteAll(err, prefix + EscapeControls(pattern.reason()) + "\n" + kPatternUsage);
    return kExitUsage;
  }
  plan.pattern = std::move(*pattern);
  const FlightSettings settings{options.speed,     options.from,          options.depart,
                                options.endurance, options.shared.sortie, RunDate(options.shared)};
  // Adds the flight's part of the plan: names, magnetic courses, transits, times, the sun and the
  // warnings. The pattern and the centre must be set before it, and nothing may be written until
  // it has succeeded.
  if (const CommandResult<Done> planned =
          PlanFlight(plan, settings, plan.centre, locator, *measure);
      !planned) {
    WriteAll(err, prefix + EscapeControls(planned.reason()) + "\n");
    return planned.error().code;
  }
  // The warnings are also part of the answers; here they are shown to someone whose output goes to
  // a file. They do not change the exit code.
  for (const std::string& warning : plan.warnings) {
    WriteAll(err, prefix + "warning: " + warning + "\n");
  }
  const std::unique_ptr<Sink> sink = OpenSink(options.shared, {kCommand, "pattern"}, out, err);
  // When the sink cannot begin, nothing is added, but End is still called and gives the exit code.
  if (sink->Begin()) sink->Add(PlanItem(options, plan, locator));
  return sink->End(kExitOk);
}

}  // namespace

namespace {

// Ties the command's name, usage, parser, help and settings together, so running and preparing the
// pattern go through the same parser.
const DataCommand<PatternOptions> kPatternCommand{
    kCommand, kPatternUsage, ParsePatternOptions, PatternHelp,
    [](const PatternOptions& options) { return SharedSettings(options.shared); }};

}  // namespace

// The shared runner reads the command line and the data, and then calls AnswerPattern with both.
int RunPattern(const std::vector<std::string>& args, int out, int err) {
  return RunDataCommand(kPatternCommand, args, out, err, AnswerPattern);
}

Prepared PreparePattern(const std::vector<std::string>& args, int out, int err) {
  // The extra check has nothing to refuse for a pattern and returns success for all options.
  return PrepareDataCommand(
      kPatternCommand, args, out, err, [](const PatternOptions&) { return kExitOk; },
      AnswerPattern);
}

// The limits and defaults are written out in this text and not taken from the constants, so a
// change to the code's limits must be made here too.
std::string PatternHelp() {
  return R"(Usage: kalderun pattern parallel AREA --spacing S [--legs ew|ns] [--start nw|ne|sw|se]
                                  [--whole-minutes]
       kalderun pattern creeping AREA --spacing S --axis DEG [--start left|right]
                                  [--whole-minutes]
       kalderun pattern trackline --route "A; B; ..." --spacing S [--traversals 1|3|5]
                                  [--return]
       kalderun pattern square DATUM --spacing S --legs N [--first C] [--left]
       kalderun pattern sector DATUM --radius R [--first C]
       (each also [--speed KT] [--from BASE] [--depart HH:MM] [--endurance H:MM]
        and the options below)

Gives a search pattern as waypoints in flight order and the legs between
them, for avionics that hold no grid database. DATUM is any target kalderun
locate reads, or a station identifier alone (JOT). AREA is a grid cell or
quarter ("ORD 309", "ORD 309B"; another target gives the cell that holds
it), cells and quarters listed with ";" between them ("ORD 309; ORD 310;
ORD 341B", a sub-area), or --area FILE: the polygons of a GeoJSON or KML
file, as kalderun cells reads them. An area whose cells fall into parts
that share no edge is refused: each part is its own search.

Patterns
  parallel   over AREA. With east-west legs (--legs ew, the default) n =
             the north-south extent of the box around the area / S, rounded
             up; the legs lie extent / n apart (spacing_used), the first half
             of that inside the start corner's edge, each across the area
             along its parallel, clipped to it, from half of spacing_used
             inside one edge to the same inside the other, turning at
             alternate ends; a parallel that crosses the area more than once
             gives a leg in pieces, and a piece too short for its insets one
             waypoint at its middle. North-south legs likewise along
             meridians, their extent measured along the box's edge nearest
             the equator. --start: the corner the first leg begins at
             (default nw).
             --whole-minutes: east-west legs on whole minutes of latitude,
             as flown from a GPS latitude readout; the spacing used is S in
             minutes of latitude rounded down (1% spared: 2 NM is 2 minutes
             on WGS84 too; under a minute is refused), the first leg on the
             whole minute nearest half of it inside the start edge, then
             every that many minutes, and one more nearest half of it inside
             the far edge where the last leaves more than half of it
             (spacing_minutes).
  creeping   over AREA: legs square to the axis (--axis DEG, the true course
             they advance along), from the end of the area behind the axis,
             the first half a spacing inside it, turning at alternate ends;
             --start left|right (default left): the side of the axis,
             looking along it, where the first leg begins. On an axis of 0,
             90, 180, 270 or 360 the legs run along parallels or meridians
             as the parallel track's (--whole-minutes on 0 or 180); on any
             other along the geodesics square to the axis geodesic through
             the middle of the area's box, clipped to the area less half the
             spacing used at each end.
  trackline  along a route, for an aircraft missing on it (waypoints as
             kalderun cells --route reads them): --traversals N (1, 3 or 5,
             default 1) passes on lines at offsets 0, +S, -S, +2S, -2S from
             the route (+ to its right) in that order, each back from where
             the last ended, so that the flight ends at the far end;
             --return adds a pass back along the route to its start. An
             offset line's points are abeam the route's ends and on the
             bisector of each turn (offset / cos(half the turn)); a turn over
             120 degrees, or a leg too short for the offsets at its turns, is
             refused.
  square     the expanding square from DATUM: legs of 1, 1, 2, 2, 3, 3 ...
             spacings, the first on true course C (default 360), turning 90
             degrees right (or --left); N legs, 1 to 100, the longest
             leg at most 100 NM.
  sector     the sector search from DATUM: three triangles of radius R (at
             most 50 NM) turning 120 degrees right; the points at R on the
             bearings C, C+60, then C+240, C+300, then C+120, C+180, the datum
             between each triangle.

Options
  --speed KT          ground speed in knots, for the time to fly the track
  --from BASE         the transit from BASE to the first waypoint and from the
                      last back, course true and magnetic, distance and (with
                      --speed) time; BASE is an airport identifier (KJOT or
                      JOT), a station identifier or any target
  --depart HH:MM      the take-off time in UTC on --date (needs --speed): the
                      time each point is passed, on scene, leaving the scene
                      and landing; a warning when it is before sunrise, or
                      the landing after the end of civil twilight
  --endurance H:MM    a warning when the transit, the pattern and a one-hour
                      reserve take longer (needs --speed)
  --units nm|sm|km    unit of S, R and the answer (default nm)
  --format FORMAT     text (default), json (one object), csv (a header, a
                      row per waypoint with the leg that leaves it);
                      geojson, kml: the waypoints (kind "waypoint") and the
                      track through them (kind "track", with the
                      declination and the sun's times); with --from the
                      base (kind "base") and the transit legs (kind
                      "transit"); gpx, fpl: the waypoints and a route
                      through them (from the base, named BASE, and back);
                      foreflight: the waypoints; pdf, svg, png: the
                      briefing sheet: the
                      track over the cell with its waypoints and the
                      direction of flight, the waypoint and leg table,
                      stations and airports
  --paper letter|a4   the sheet's paper (default letter)
  --output DIR        the sheet as a file in DIR (001-pattern.pdf); with
                      gpx or fpl the file in numbered parts (001-pattern.fpl,
                      ...), each within what a unit takes
  --data PATH         the navigation data, as kalderun locate finds them
  --date YYYY-MM-DD   the day for the magnetic model (default today, UTC)
  --sortie ID         one or two letters or digits before every waypoint
                      name (A1P01) and --output file name, so that several
                      sorties' files in one unit never share a name (the
                      rule: kalderun locate --help)
  --progress, --no-progress
                      accepted as kalderun locate takes them; the pattern's
                      one page shows no progress line
  --wgs84             on the WGS84 ellipsoid (GeographicLib's geodesics); the
                      default is the classic sphere (60 NM to the degree)
  -h, --help          show this help

Waypoints are named P01, P02 ... in flight order (with --sortie A1: A1P01 ...). Each leg's course and
distance are those of the geodesic between its waypoints, as avionics fly it.
Each leg's magnetic course is its true course less the declination where it
starts, by the World Magnetic Model WMM-2025 on --date (valid 2025.0 to
2030.0; a date outside it is warned of); the answer gives the declination at
the datum, the cell's centre or the centre of the box around the area or
the route, east positive. Every answer gives sunrise, sunset and the end of
evening civil twilight (the sun 6 degrees below the horizon) there on
--date, in UTC, by the NOAA solar equations.

Examples
  kalderun pattern parallel "ORD 309" --spacing 2 --speed 90
  kalderun pattern square "41.5 -87.3" --spacing 1.5 --legs 9 --first 045
  kalderun pattern sector JOT270015 --radius 2 --format csv
  kalderun pattern creeping "ORD 309; ORD 310" --spacing 2 --axis 0 --whole-minutes
  kalderun pattern parallel --area search.geojson --spacing 3 --format fpl
  kalderun pattern trackline --route "JOT; 41.6 -87.8; CGT" --spacing 2 --traversals 3 --return

Exit codes: 0 answered; 1 the target could not be read; 2 bad command line or
parameters (a spacing larger than the cell or area, a value not above 0, a
radius over 50 NM, a square's leg over 100 NM, more than 100 legs, a route's
turn over 120 degrees) or an --area file that cannot be read; 3 no
navigation data found or readable.
)";
}

}  // namespace kalderun::locate

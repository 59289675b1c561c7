/*
 * Works out how a search pattern is flown and lays the result out for the writers. PlanFlight
 * comes first: it takes a flight whose pattern is already made and adds names, magnetic courses,
 * transits, times, sun times and warnings. FlightRows then walks the finished flight into one row
 * per point, and MapRouteOf builds the map route from those rows. Times are minutes from the start
 * of the flight's date in UTC and can pass 1440, so they are kept as plain numbers until UtcTime
 * writes them. Without a speed, durations are absent and count as zero in sums.
 */
#include "locate/flight.h"

#include <cmath>

#include "calc/magnetic.h"
#include "locate/target.h"

namespace kalderun::locate {

// Names, courses, leg times and warnings are appended, so the flight must come with those lists
// empty. The steps build on each other: the transits need the base, and the clock times need the
// transits and the pattern's minutes. On failure the flight is left partly filled and should not
// be used.
CommandResult<Done> PlanFlight(Flight& flight, const FlightSettings& settings, GeoPoint centre,
                               const Locator& locator, const EarthMeasure& measure) {
  WaypointNamer namer(settings.sortie);
  for (std::size_t i = 0; i < flight.pattern.waypoints.size(); ++i) {
    std::optional<WaypointName> name = namer.PatternPoint(0, static_cast<int>(i + 1));
    if (!name) {
      return CommandFailure{kExitUsage, "no waypoint name left for point " + std::to_string(i + 1)};
    }
    flight.names.push_back(std::move(*name));
  }
  const auto minutesAt = [&](double distance) -> std::optional<double> {
    if (!settings.speed) return std::nullopt;
    // The distance is brought to nautical miles first, so the speed is in knots: 30 nautical miles
    // at 120 give 30 / 120 * 60 = 15 minutes.
    return distance / measure.UnitsPerNauticalMile() / *settings.speed * 60;
  };
  if (settings.speed) flight.minutes = minutesAt(flight.pattern.trackDistance);
  flight.date = settings.date;
  const double year = DecimalYear(flight.date);
  flight.declination = Declination(centre.lat, centre.lon, year);
  for (const PatternLeg& leg : flight.pattern.legs) {
    const GeoPoint& from = flight.pattern.waypoints[static_cast<std::size_t>(leg.from)];
    // Declination changes from place to place, so each leg takes that of its own start, not the
    // one at the centre. The entries stand in the order of the legs, and FlightRows relies on
    // that.
    flight.magnetic.push_back(MagneticCourse(leg.course, Declination(from.lat, from.lon, year)));
    // Left empty without a speed, which is how FlightRows tells that leg times are unknown.
    if (settings.speed) flight.legMinutes.push_back(*minutesAt(leg.distance));
  }
  if (settings.from) {
    const Result<Base> base = ReadBase(*settings.from, locator);
    if (!base) {
      return CommandFailure{kExitTargetFailed, "--from " + *settings.from + ": " + base.reason()};
    }
    flight.base = GeoPoint{base->position.lat, base->position.lon};
    const std::string& name = base->name;
    flight.baseName = name;
    const std::size_t blank = name.find(' ');
    // A name such as "airport ABC" gives "ABC". `blank` is used only when one of the prefixes
    // matched, so a blank was surely found.
    flight.baseIdent = name.starts_with("airport ") || name.starts_with("station ")
                           ? name.substr(blank + 1)
                           : "BASE";
    // The declination is again that of the start: the base on the way out, the last waypoint on
    // the way back.
    const auto transit = [&](GeoPoint from, GeoPoint to) {
      const GeoLeg leg = measure.Inverse(from, to);
      return Flight::Transit{leg.course,
                             MagneticCourse(leg.course, Declination(from.lat, from.lon, year)),
                             leg.distance, minutesAt(leg.distance)};
    };
    // front() and back() need a pattern with at least one waypoint.
    flight.outbound = transit(*flight.base, flight.pattern.waypoints.front());
    flight.inbound = transit(flight.pattern.waypoints.back(), *flight.base);
  }
  // Taken at the pattern's centre, not at the base, and needed before the warnings below.
  flight.sun = SunTimesOn(flight.date, centre.lat, centre.lon);
  if (settings.depart) {
    flight.depart = *settings.depart;
    // A missing transit or time adds nothing. Departing at 870 (14:30) with 20 minutes out, 90 on
    // the pattern and 25 back gives 890, 980 and 1005, a landing at 16:45.
    flight.onScene = *flight.depart + (flight.outbound ? flight.outbound->minutes.value_or(0) : 0);
    flight.offScene = *flight.onScene + flight.minutes.value_or(0);
    flight.landing = *flight.offScene + (flight.inbound ? flight.inbound->minutes.value_or(0) : 0);
    // On a day without a sunrise there is nothing to compare, so no warning is given. Both times
    // count from the same date.
    if (flight.sun.sunrise && *flight.depart < *flight.sun.sunrise) {
      flight.warnings.push_back("the departure at " + UtcTime(flight.date, *flight.depart) +
                                " comes before sunrise at " +
                                UtcTime(flight.date, *flight.sun.sunrise));
    }
    if (flight.sun.civilDusk && *flight.landing > *flight.sun.civilDusk) {
      flight.warnings.push_back("the landing at " + UtcTime(flight.date, *flight.landing) +
                                " comes after the end of civil twilight at " +
                                UtcTime(flight.date, *flight.sun.civilDusk));
    }
  }
  if (settings.endurance) {
    const double flown = flight.minutes.value_or(0) +
                         (flight.outbound ? flight.outbound->minutes.value_or(0) : 0) +
                         (flight.inbound ? flight.inbound->minutes.value_or(0) : 0);
    // Checked even without a departure time. With 225 minutes flown and an endurance of 270
    // (4:30), 285 is more than 270 and the warning says 4:45; an exact fit passes.
    if (flown + 60 > *settings.endurance) {
      flight.warnings.push_back("transit, pattern and a one-hour reserve take " +
                                Duration(flown + 60) + ", more than the endurance of " +
                                Duration(*settings.endurance));
    }
  }
  return Done{};
}

// Rounds to whole minutes before splitting, so 59.6 gives "1:00" and not "0:60".
std::string Duration(double minutes) {
  const long long whole = std::llround(minutes);
  return std::to_string(whole / 60) + ":" + (whole % 60 < 10 ? "0" : "") +
         std::to_string(whole % 60);
}

std::optional<int> ClockMinutes(const std::string& text, bool duration) {
  const std::size_t colon = text.find(':');
  // Exactly two characters must follow the colon. A time of day needs two before it, while a
  // duration may have one, so "4:30" is read only as a duration.
  if (colon == std::string::npos || text.size() - colon != 3 || colon < (duration ? 1 : 2) ||
      colon > 2) {
    return std::nullopt;
  }
  int hours = 0, minutes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    // Also refuses a second colon, since only the first one is skipped.
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int& part = i < colon ? hours : minutes;
    part = part * 10 + (text[i] - '0');
  }
  // A time of day ends at 23:59, so 24:00 is refused. A duration may go up to 99:59 but not be
  // 0:00.
  if (minutes > 59 || (!duration && hours > 23) || (duration && hours * 60 + minutes == 0)) {
    return std::nullopt;
  }
  // "14:30" gives 14 * 60 + 30 = 870.
  return hours * 60 + minutes;
}

// The rows hold references to both optionals, which must live until the options have been read. A
// value that can't be read leaves its optional empty, even if an earlier one had set it.
OptionTable FlightTimeRows(std::optional<int>& depart, std::optional<int>& endurance) {
  return {
      Valued("--depart",
             [&depart](const std::string& value) -> ValueTaken {
               depart = ClockMinutes(value, false);
               if (!depart) return Expected("a time of day in UTC, HH:MM such as 14:30");
               return Done{};
             }),
      Valued("--endurance",
             [&endurance](const std::string& value) -> ValueTaken {
               endurance = ClockMinutes(value, true);
               if (!endurance) return Expected("hours and minutes, H:MM such as 4:30");
               return Done{};
             }),
  };
}

std::string TimesSummary(const Flight& flight) {
  // PlanFlight sets the other three times whenever it sets `depart`, so this one test covers them.
  if (!flight.depart) return {};
  return "depart " + ClockText(flight, *flight.depart) + ", on scene " +
         ClockText(flight, *flight.onScene) + ", leave " + ClockText(flight, *flight.offScene) +
         ", land " + ClockText(flight, *flight.landing) + " (" + IsoDate(flight.date) + ")";
}

// North is written 360.0, never 0.0: 359.97 rounds to 3600 tenths, the remainder is 0, and 3600 is
// added back. A negative course is brought into range the same way, -10 giving "350.0".
std::string CourseTenths(double course) {
  std::int64_t tenths = Round(course * 10) % 3600;
  if (tenths <= 0) tenths += 3600;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string ClockText(const Flight& flight, double minutes) {
  const std::string full = UtcTime(flight.date, minutes);  // 2027-06-22T01:29Z
  const std::string day = full.substr(0, 10);
  // The day is added only when it isn't the flight's own: for a flight dated 2027-06-21 the text
  // above becomes "01:29Z 2027-06-22".
  return full.substr(11) + (day == IsoDate(flight.date) ? "" : " " + day);
}

// The rows run from the base (seq 0) through the waypoints (from 1) to the base again, or over the
// waypoints alone without a base. A row holds the time of reaching its point and the leg that
// leaves it, so the closing base row has no leg.
std::vector<FlightRow> FlightRows(const Flight& flight) {
  const SearchPattern& p = flight.pattern;
  std::vector<FlightRow> rows;
  std::optional<double> time = flight.depart;
  const auto advance = [&](const std::optional<double>& minutes) {
    // Without a departure `time` stays empty throughout; an unknown duration leaves it where it
    // was.
    if (time) time = *time + minutes.value_or(0);
  };
  const auto transit = [](const Flight::Transit& t) {
    return FlightRow::Leg{t.course, t.magnetic, t.distance, t.minutes};
  };
  if (flight.base) {
    rows.push_back(
        {0, flight.baseIdent, flight.baseName, *flight.base, transit(*flight.outbound), time});
    advance(flight.outbound->minutes);
  }
  for (std::size_t i = 0; i < p.waypoints.size(); ++i) {
    // Takes `time` before the leg below advances it, so the row shows the arrival and not the end
    // of its leg.
    FlightRow row{i + 1, flight.names[i].name, flight.names[i].description, p.waypoints[i], {},
                  time};
    // Leg i is taken to leave waypoint i, so the pattern's legs must stand in waypoint order. A
    // waypoint past the last leg gets the way home when there is a base.
    if (i < p.legs.size()) {
      const std::optional<double> minutes =
          flight.legMinutes.empty() ? std::nullopt : std::optional<double>(flight.legMinutes[i]);
      row.leg = FlightRow::Leg{p.legs[i].course, flight.magnetic[i], p.legs[i].distance, minutes};
      advance(minutes);
    } else if (flight.base) {
      row.leg = transit(*flight.inbound);
      advance(flight.inbound->minutes);
    }
    rows.push_back(std::move(row));
  }
  if (flight.base) {
    rows.push_back(
        {p.waypoints.size() + 1, flight.baseIdent, flight.baseName, *flight.base, {}, time});
  }
  return rows;
}

// UtcTime's string is a temporary, so the value must own its text; a view would dangle.
FieldValue TimeValue(const Flight& flight, const std::optional<double>& minutes) {
  return minutes ? OwnedTextValue(UtcTime(flight.date, *minutes)) : FieldValue();
}

// clang-format off
const std::array<DayField, 3> kDateFields = {{
    {"date", [](const Flight& f) { return OwnedTextValue(IsoDate(f.date)); }},
    {"magnetic_model", [](const Flight&) { return TextValue(MagneticModelName()); }},
    {"declination", [](const Flight& f) {
       return NumberValue(Fixed(f.declination, 2), std::round(f.declination * 100) / 100);
     }},
}};
// A sun time that doesn't occur gives a null value, but its key is still listed.
const std::array<DayField, 3> kSunFields = {{
    {"sunrise", [](const Flight& f) { return TimeValue(f, f.sun.sunrise); }},
    {"sunset", [](const Flight& f) { return TimeValue(f, f.sun.sunset); }},
    {"civil_twilight_end", [](const Flight& f) { return TimeValue(f, f.sun.civilDusk); }},
}};
// clang-format on

output::MapRoute MapRouteOf(const Flight& flight, const std::string& name,
                            const std::string& description, const std::string& sortie) {
  output::MapRoute route;
  route.name = name;
  route.description = description;
  // Rounds to one part in `scale`: 12.346 at 100 gives 12.35, and 7.26 at 10 gives 7.3.
  const auto tenths = [](double value, double scale) { return std::round(value * scale) / scale; };
  for (const FlightRow& row : FlightRows(flight)) {
    output::MapRoutePoint point;
    point.name = row.name;
    point.description = row.description;
    point.lat = row.at.lat;
    point.lon = row.at.lon;
    // Waypoints have seq 1 to n, so 0 and n + 1 can only be the base's rows.
    point.base = flight.base && (row.seq == 0 || row.seq == flight.pattern.waypoints.size() + 1);
    if (point.base) {
      point.name = sortie + "BASE";
      point.ident = flight.baseIdent;
    }
    if (row.time) point.time = UtcTime(flight.date, *row.time);
    if (row.leg) {
      // Read back from the text, so the map has the same rounding and the same 360.0 for north.
      output::MapLeg leg{std::stod(CourseTenths(row.leg->course)),
                         std::stod(CourseTenths(row.leg->magnetic)), tenths(row.leg->distance, 100),
                         std::nullopt};
      if (row.leg->minutes) leg.minutes = tenths(*row.leg->minutes, 10);
      point.leg = leg;
    }
    route.points.push_back(std::move(point));
  }
  // The list holds pointers of one type, so both arrays must have the same length for this to
  // compile.
  for (const auto* fields : {&kDateFields, &kSunFields}) {
    for (const DayField& field : *fields) {
      route.fields.push_back({std::string(field.key), MapValue(field.take(flight))});
    }
  }
  return route;
}

}  // namespace kalderun::locate

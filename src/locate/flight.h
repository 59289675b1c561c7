// A search pattern as a crew flies it: its waypoints named (with the
// sortie's prefix), each leg's magnetic course and time, the transit from
// a base and back, the times of the flight and the day's light. The
// commands that give patterns (pattern, assign) make one each and write it
// through the same rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc/calendar.h"
#include "calc/earth_measure.h"
#include "calc/search_pattern.h"
#include "calc/solar.h"
#include "calc/waypoint_name.h"
#include "locate/command.h"
#include "locate/fields.h"
#include "locate/locator.h"
#include "output/map_values.h"
#include "pc/command_line.h"

namespace kalderun::locate {

// What the flight is made with, besides its pattern.
struct FlightSettings {
  std::optional<double> speed;      // --speed KT: the ground speed that times the legs
  std::optional<std::string> from;  // --from BASE
  std::optional<int> depart;        // --depart: minutes after 0 h UTC of the date
  std::optional<int> endurance;     // --endurance: minutes
  std::string sortie;               // before every waypoint name; empty for none
  CalendarDate date;                // of the magnetic model and the sun
};

struct Flight {
  SearchPattern pattern;
  std::vector<WaypointName> names;
  std::optional<double> minutes;  // the pattern's at the speed
  CalendarDate date;              // of the magnetic model
  double declination = 0;         // at the pattern's centre, east positive
  std::vector<double> magnetic;   // each leg's magnetic course, by the declination where it starts
  // With a base: the transits to the first waypoint and back from the last.
  struct Transit {
    double course = 0, magnetic = 0, distance = 0;
    std::optional<double> minutes;  // at the speed
  };
  std::vector<double> legMinutes;  // each leg's at the speed (empty without)
  std::optional<GeoPoint> base;
  std::string baseName;   // "airport KJOT"
  std::string baseIdent;  // the base's name in the tables: KJOT, JOT, or BASE
  std::optional<Transit> outbound, inbound;
  // With a departure: minutes after 0 h UTC of the date.
  std::optional<double> depart, onScene, offScene, landing;
  SunTimes sun;  // at the pattern's centre on the date
  std::vector<std::string> warnings;
};

// Makes the flight of `flight.pattern` (set before) around `centre` (where
// the declination and the sun are taken): the names, the magnetic courses,
// the times at the speed, the base's transits (the base read by ReadBase),
// the times of the flight and the warnings of daylight and endurance.
// Fails, with the reason and its exit code, when no waypoint name is left
// (kExitUsage) or the base cannot be read (kExitTargetFailed).
CommandResult<Done> PlanFlight(Flight& flight, const FlightSettings& settings, GeoPoint centre,
                               const Locator& locator, const EarthMeasure& measure);

// "4:35" from minutes.
std::string Duration(double minutes);

// Minutes from "HH:MM" (a time of day, 00:00 to 23:59) or, for a
// duration, "H:MM" or "HH:MM" above 0:00; nullopt otherwise.
std::optional<int> ClockMinutes(const std::string& text, bool duration);

// The rows of --depart HH:MM (the take-off in UTC, minutes after 0 h) and
// --endurance H:MM (minutes), storing into `depart` and `endurance`.
OptionTable FlightTimeRows(std::optional<int>& depart, std::optional<int>& endurance);

// "depart 13:00Z, on scene 13:08Z, leave 13:59Z, land 14:07Z (2027-01-03)";
// empty without a departure.
std::string TimesSummary(const Flight& flight);

// A true course to a tenth of a degree, north as 360.0 (never 0.0).
std::string CourseTenths(double course);

// "14:07Z", with the date when it is not the flight's: "01:29Z 2027-06-22".
std::string ClockText(const Flight& flight, double minutes);

// A point of the flight in order (the base, the waypoints, the base again)
// with the leg that leaves it and the time it is passed.
struct FlightRow {
  std::size_t seq = 0;  // 0 and n + 1 for the base, else the waypoint's
  std::string name, description;
  GeoPoint at;
  struct Leg {
    double course = 0, magnetic = 0, distance = 0;
    std::optional<double> minutes;
  };
  std::optional<Leg> leg;
  std::optional<double> time;  // minutes after 0 h UTC of the date, with a departure
};
std::vector<FlightRow> FlightRows(const Flight& flight);

// A moment of the flight, `minutes` after 0 h UTC of its date, as the
// answers give it ("2027-06-22T01:29Z"); null without one.
FieldValue TimeValue(const Flight& flight, const std::optional<double>& minutes);

// The fields of the flight's day, listed once: the JSON record and the map
// formats' route carry them, the date's three and the sun's three.
struct DayField {
  std::string_view key;
  FieldValue (*take)(const Flight& flight);
};
extern const std::array<DayField, 3> kDateFields;
extern const std::array<DayField, 3> kSunFields;

// The flight as the map and avionics formats take it: the base (named
// BASE after the sortie's prefix, a shape no other name has) first and
// last when there is one, each point's time with a departure, and the
// day's fields.
output::MapRoute MapRouteOf(const Flight& flight, const std::string& name,
                            const std::string& description, const std::string& sortie);

}  // namespace kalderun::locate

// Sunrise, sunset and the end of evening civil twilight by the NOAA solar
// equations (the Meeus series of NOAA's solar calculator: the sun's
// apparent longitude, declination and the equation of time, at the
// event's own time, refined twice).
//
// A place is degrees north and east positive; a day is a calendar date,
// whose events are those of the local solar day around that date's noon
// at the place's longitude. Times are minutes after 0 h UTC of the date,
// so that west of Greenwich a sunset can pass 1440 (the next UTC day).
// Sunrise and sunset are the sun's centre 0.833 degree below the horizon
// (refraction and its half-diameter); civil twilight ends with the centre
// 6 degrees below. Where the sun does not reach that height on the day
// (polar day or night) the event is nullopt.
#pragma once

#include <optional>

#include "calc/calendar.h"

namespace kalderun {

struct SunTimes {
  std::optional<double> sunrise;  // minutes after 0 h UTC of the date
  std::optional<double> sunset;
  std::optional<double> civilDusk;  // the end of evening civil twilight
};

SunTimes SunTimesOn(const CalendarDate& date, double lat, double lon);

// The sun's centre at `depression` degrees below the horizon in the morning
// (rising) or the evening; minutes after 0 h UTC of the date.
std::optional<double> SunEvent(const CalendarDate& date, double lat, double lon, double depression,
                               bool rising);

}  // namespace kalderun

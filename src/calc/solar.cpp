/*
 * Turns a calendar date and place into sun event times by iteration. The date becomes a Julian
 * day, the current estimate in minutes becomes a Julian century, and the sun's position there
 * gives an hour angle and so a better estimate. Nothing is kept between calls, so each event is
 * solved on its own.
 */
#include "calc/solar.h"

#include <cmath>

namespace kalderun {

namespace {

constexpr double kRadians = M_PI / 180;

// The Julian day at 0 h UTC of a Gregorian date.
double JulianDay(const CalendarDate& date) {
  int y = date.year, m = date.month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day
  // last.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const int a = y / 100;
  const int b = 2 - a + a / 4;
  // For 2000-01-01, y = 1999, m = 13 and b = -13: 2452653 + 428 + 1 - 13 - 1524.5 = 2451544.5.
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + date.day + b - 1524.5;
}

struct Sun {
  double declination;     // radians
  double equationOfTime;  // minutes
};

// The sun at Julian century `t` from J2000.0.
Sun SunAt(double t) {
  const double l0 = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
  const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const double mr = m * kRadians;
  const double centre = std::sin(mr) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                        std::sin(2 * mr) * (0.019993 - 0.000101 * t) + std::sin(3 * mr) * 0.000289;
  const double omega = (125.04 - 1934.136 * t) * kRadians;
  const double apparent = (l0 + centre - 0.00569 - 0.00478 * std::sin(omega)) * kRadians;
  const double obliquityMean =
      23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
  const double obliquity = (obliquityMean + 0.00256 * std::cos(omega)) * kRadians;
  const double y = std::pow(std::tan(obliquity / 2), 2);
  const double l0r = l0 * kRadians;
  const double eot = y * std::sin(2 * l0r) - 2 * e * std::sin(mr) +
                     4 * e * y * std::sin(mr) * std::cos(2 * l0r) -
                     0.5 * y * y * std::sin(4 * l0r) - 1.25 * e * e * std::sin(2 * mr);
  // The equation of time leaves the series in radians; the sun turns one degree in 4 minutes.
  return {std::asin(std::sin(obliquity) * std::sin(apparent)), 4 * eot / kRadians};
}

}  // namespace

std::optional<double> SunEvent(const CalendarDate& date, double lat, double lon, double depression,
                               bool rising) {
  const double day = JulianDay(date);
  const double phi = lat * kRadians;
  const double cosZenith = std::cos((90 + depression) * kRadians);
  // First at the place's solar noon, then at the event found, twice.
  double minutes = 720 - 4 * lon;
  for (int pass = 0; pass < 3; ++pass) {
    const Sun sun = SunAt((day + minutes / 1440 - 2451545) / 36525);
    const double cosHourAngle = cosZenith / (std::cos(phi) * std::cos(sun.declination)) -
                                std::tan(phi) * std::tan(sun.declination);
    // Above 1 the sun stays below the wanted height all day, below -1 above it; acos would give
    // NaN for either.
    if (cosHourAngle < -1 || cosHourAngle > 1) return std::nullopt;
    const double hourAngle = std::acos(cosHourAngle) / kRadians;
    // Not wrapped to one day: at longitude -120 with an hour angle of 90 and no equation of time,
    // sunset is 720 + 840 = 1560.
    minutes = 720 - 4 * (lon + (rising ? hourAngle : -hourAngle)) - sun.equationOfTime;
  }
  return minutes;
}

SunTimes SunTimesOn(const CalendarDate& date, double lat, double lon) {
  return {SunEvent(date, lat, lon, 0.833, true), SunEvent(date, lat, lon, 0.833, false),
          SunEvent(date, lat, lon, 6, false)};
}

}  // namespace kalderun

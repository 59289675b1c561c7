// The World Magnetic Model (WMM2025), evaluated to degree and order 12: the
// earth's main field at a place and a date, and from it the magnetic
// declination that turns a true course into a magnetic one.
//
// Positions are geodetic on WGS84, degrees, north and east positive; the
// height is above the ellipsoid in kilometres; a date is a decimal year
// (2025.5 is 2 July 2025). The model is published for 2025.0 up to 2030.0;
// it is evaluated outside that span too (the secular variation carried on),
// and InModelSpan says whether a date is inside it, so that the caller can
// warn. At a pole itself, where declination has no meaning, the latitude is
// taken 1e-9 degree short of it.
#pragma once

#include "calc/calendar.h"

namespace kalderun {

struct MagneticField {
  double north = 0, east = 0, down = 0;  // X, Y, Z in nT
  double horizontal = 0, total = 0;      // H, F in nT
  double inclination = 0;                // degrees, positive down
  double declination = 0;                // degrees, east of true north positive, -180..180
};

// The model on one date, for many places: its coefficients carried to the
// date, and the normalising factors of its functions, made once, so that a
// place costs only the recurrences and the sum (no allocation, no table
// made again). The same figures, bit for bit, as the functions below on
// that date. Safe to use from several threads at once.
class MagneticModel {
 public:
  explicit MagneticModel(double year);
  // The field at (lat, lon), `heightKm` above the ellipsoid.
  MagneticField FieldAt(double lat, double lon, double heightKm) const;
  // The declination at sea level (degrees, east positive): FieldAt's,
  // without the figures it does not need.
  double DeclinationAt(double lat, double lon) const;

  static constexpr int kDegree = 12;
  static constexpr int kTerms = (kDegree + 1) * (kDegree + 2) / 2 - 1;  // n 1..12, m 0..n

 private:
  struct Geocentric;
  Geocentric Sum(double lat, double lon, double heightKm) const;

  // In the order (n, m): the coefficients on the date (nT), Schmidt's
  // factors, and the recurrence's for m <= n - 2.
  double g_[kTerms] = {}, h_[kTerms] = {};
  double schmidt_[kTerms] = {};
  double recurrence_[kTerms - 2 * kDegree] = {};
};

// The field at (lat, lon), `heightKm` above the ellipsoid, on `year`.
MagneticField MagneticFieldAt(double lat, double lon, double heightKm, double year);

// The declination at sea level (degrees, east positive).
double Declination(double lat, double lon, double year);

// The model's name ("WMM-2025") and the span it is published for.
const char* MagneticModelName();
inline constexpr double kMagneticModelStart = 2025.0;
inline constexpr double kMagneticModelEnd = 2030.0;  // not included
bool InModelSpan(double year);

// The decimal year of a day at 0 h UTC, as the model counts it: year +
// (day of the year - 1) / days in the year.
double DecimalYear(const CalendarDate& date);

// A true course made magnetic: true - declination, in (0, 360] so that
// north is 360, as a course is said. Degrees.
double MagneticCourse(double trueCourse, double declination);

}  // namespace kalderun

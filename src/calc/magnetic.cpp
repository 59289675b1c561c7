#include "calc/magnetic.h"

#include <cmath>

namespace kalderun {

namespace {

struct Coefficient {
  int n, m;
  double g, h;    // nT at the epoch
  double dg, dh;  // nT a year
};

#include "magnetic_coefficients.inc"

constexpr int kDegree = 12;
constexpr double kRadians = M_PI / 180;
// WGS84, and the model's reference radius, in km.
constexpr double kEquatorKm = 6378.137;
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kReferenceKm = 6371.2;

// Indexed [n][m]; plain arrays, indexed by the model's int degrees.
using Table = double[kDegree + 1][kDegree + 1];

}  // namespace

MagneticField MagneticFieldAt(double lat, double lon, double heightKm, double year) {
  constexpr double kPoleGap = 1e-9;
  lat = std::fmin(90 - kPoleGap, std::fmax(-90 + kPoleGap, lat));
  // Geodetic to geocentric spherical.
  const double e2 = kFlattening * (2 - kFlattening);
  const double phi = lat * kRadians;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double rc = kEquatorKm / std::sqrt(1 - e2 * sinPhi * sinPhi);
  const double p = (rc + heightKm) * cosPhi;
  const double z = (rc * (1 - e2) + heightKm) * sinPhi;
  const double r = std::hypot(p, z);
  const double phiC = std::asin(z / r);
  const double x = std::sin(phiC);  // cos of the colatitude
  const double s = std::cos(phiC);  // sin of the colatitude

  // Schmidt semi-normalised associated Legendre functions of cos(colatitude)
  // and their derivatives by the colatitude, by the Gauss recursion and the
  // factors that normalise it.
  Table pnm{}, dpnm{}, schmidt{};
  pnm[0][0] = 1;
  schmidt[0][0] = 1;
  for (int n = 1; n <= kDegree; ++n) {
    schmidt[n][0] = schmidt[n - 1][0] * (2 * n - 1) / n;
    for (int m = 1; m <= n; ++m) {
      schmidt[n][m] = schmidt[n][m - 1] *
                      std::sqrt(static_cast<double>((n - m + 1) * (m == 1 ? 2 : 1)) / (n + m));
    }
    for (int m = 0; m <= n; ++m) {
      if (m == n) {
        pnm[n][n] = s * pnm[n - 1][n - 1];
        dpnm[n][n] = s * dpnm[n - 1][n - 1] + x * pnm[n - 1][n - 1];
      } else if (n == 1) {
        pnm[1][0] = x;
        dpnm[1][0] = -s;
      } else {
        const double k = static_cast<double>((n - 1) * (n - 1) - m * m) /
                         static_cast<double>((2 * n - 1) * (2 * n - 3));
        pnm[n][m] = x * pnm[n - 1][m] - (m <= n - 2 ? k * pnm[n - 2][m] : 0);
        dpnm[n][m] = x * dpnm[n - 1][m] - s * pnm[n - 1][m] - (m <= n - 2 ? k * dpnm[n - 2][m] : 0);
      }
    }
  }

  // cos(m lon), sin(m lon) and (a / r)^(n + 2) by recurrence.
  const double lambda = lon * kRadians;
  double cosM[kDegree + 1] = {}, sinM[kDegree + 1] = {}, ratio[kDegree + 1] = {};
  cosM[0] = 1;
  cosM[1] = std::cos(lambda);
  sinM[1] = std::sin(lambda);
  for (int m = 2; m <= kDegree; ++m) {
    cosM[m] = cosM[m - 1] * cosM[1] - sinM[m - 1] * sinM[1];
    sinM[m] = sinM[m - 1] * cosM[1] + cosM[m - 1] * sinM[1];
  }
  ratio[0] = (kReferenceKm / r) * (kReferenceKm / r);
  for (int n = 1; n <= kDegree; ++n) ratio[n] = ratio[n - 1] * kReferenceKm / r;
  const double dt = year - kModelEpoch;
  double xc = 0, yc = 0, zc = 0;  // north, east, down in the geocentric frame
  for (const Coefficient& c : kCoefficients) {
    const double g = c.g + dt * c.dg;
    const double h = c.h + dt * c.dh;
    const double pn = schmidt[c.n][c.m] * pnm[c.n][c.m];
    const double dp = schmidt[c.n][c.m] * dpnm[c.n][c.m];
    const double along = g * cosM[c.m] + h * sinM[c.m];
    xc += ratio[c.n] * along * dp;
    yc += ratio[c.n] * c.m * (g * sinM[c.m] - h * cosM[c.m]) * pn;
    zc -= ratio[c.n] * (c.n + 1) * along * pn;
  }
  yc /= s;

  // Turned from the geocentric to the geodetic vertical.
  const double psi = phiC - phi;
  MagneticField f;
  f.north = xc * std::cos(psi) - zc * std::sin(psi);
  f.east = yc;
  f.down = xc * std::sin(psi) + zc * std::cos(psi);
  f.horizontal = std::hypot(f.north, f.east);
  f.total = std::hypot(f.horizontal, f.down);
  f.inclination = std::atan2(f.down, f.horizontal) / kRadians;
  f.declination = std::atan2(f.east, f.north) / kRadians;
  return f;
}

double Declination(double lat, double lon, double year) {
  return MagneticFieldAt(lat, lon, 0, year).declination;
}

const char* MagneticModelName() {
  return kModelName;
}

bool InModelSpan(double year) {
  return year >= kMagneticModelStart && year < kMagneticModelEnd;
}

double DecimalYear(const CalendarDate& date) {
  return date.year + (DayOfYear(date) - 1) / (IsLeapYear(date.year) ? 366.0 : 365.0);
}

double MagneticCourse(double trueCourse, double declination) {
  double course = std::fmod(trueCourse - declination, 360.0);
  if (course <= 0) course += 360;
  return course;
}

}  // namespace kalderun

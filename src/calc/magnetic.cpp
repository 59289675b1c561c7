#include "calc/magnetic.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace kalderun {

namespace {

struct Coefficient {
  int n, m;
  double g, h;    // nT at the epoch
  double dg, dh;  // nT a year
};

#include "magnetic_coefficients.inc"

constexpr int kDegree = MagneticModel::kDegree;
constexpr double kRadians = M_PI / 180;
// WGS84, and the model's reference radius, in km.
constexpr double kEquatorKm = 6378.137;
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kReferenceKm = 6371.2;

// The table gives every (n, m) once, n from 1 and m from 0 upwards: the
// order in which the sum takes them.
constexpr bool InSumOrder() {
  std::size_t i = 0;
  for (int n = 1; n <= kDegree; ++n) {
    for (int m = 0; m <= n; ++m, ++i) {
      if (i >= std::size(kCoefficients) || kCoefficients[i].n != n || kCoefficients[i].m != m) {
        return false;
      }
    }
  }
  return i == std::size(kCoefficients);
}
static_assert(std::size(kCoefficients) == MagneticModel::kTerms && InSumOrder());

}  // namespace

MagneticModel::MagneticModel(double year) {
  const double dt = year - kModelEpoch;
  for (int i = 0; i < kTerms; ++i) {
    g_[i] = kCoefficients[i].g + dt * kCoefficients[i].dg;
    h_[i] = kCoefficients[i].h + dt * kCoefficients[i].dh;
  }
  // Schmidt's semi-normalisation, and the Gauss recursion's factor, in
  // the order the sum takes them.
  double schmidt[kDegree + 1][kDegree + 1] = {};
  schmidt[0][0] = 1;
  int i = 0;
  int k = 0;
  for (int n = 1; n <= kDegree; ++n) {
    schmidt[n][0] = schmidt[n - 1][0] * (2 * n - 1) / n;
    for (int m = 1; m <= n; ++m) {
      schmidt[n][m] = schmidt[n][m - 1] *
                      std::sqrt(static_cast<double>((n - m + 1) * (m == 1 ? 2 : 1)) / (n + m));
    }
    for (int m = 0; m <= n; ++m) schmidt_[i++] = schmidt[n][m];
    for (int m = 0; m <= n - 2; ++m) {
      recurrence_[k++] = static_cast<double>((n - 1) * (n - 1) - m * m) /
                         static_cast<double>((2 * n - 1) * (2 * n - 3));
    }
  }
}

// The field's components in the geocentric frame (north, east, down, nT),
// and the geodetic and geocentric latitudes (radians).
struct MagneticModel::Geocentric {
  double north = 0, east = 0, down = 0;
  double phi = 0, phiC = 0;
};

MagneticModel::Geocentric MagneticModel::Sum(double lat, double lon, double heightKm) const {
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

  // cos(m lon), sin(m lon) and (a / r)^(n + 2) by recurrence.
  const double lambda = lon * kRadians;
  double cosM[kDegree + 1], sinM[kDegree + 1], ratio[kDegree + 1];
  cosM[0] = 1;
  sinM[0] = 0;
  cosM[1] = std::cos(lambda);
  sinM[1] = std::sin(lambda);
  for (int m = 2; m <= kDegree; ++m) {
    cosM[m] = cosM[m - 1] * cosM[1] - sinM[m - 1] * sinM[1];
    sinM[m] = sinM[m - 1] * cosM[1] + cosM[m - 1] * sinM[1];
  }
  ratio[0] = (kReferenceKm / r) * (kReferenceKm / r);
  for (int n = 1; n <= kDegree; ++n) ratio[n] = ratio[n - 1] * kReferenceKm / r;

  // The associated Legendre functions of cos(colatitude) and their
  // derivatives by the colatitude, by the Gauss recursion over the rows of
  // degrees n - 2, n - 1 and n, each term summed as its functions are made,
  // in the table's order, normalised as it is summed.
  double rows[3][2][kDegree + 1];  // [row][function, derivative][m]
  double(*older)[kDegree + 1] = rows[0];
  double(*last)[kDegree + 1] = rows[1];
  double(*row)[kDegree + 1] = rows[2];
  last[0][0] = 1;
  last[1][0] = 0;
  Geocentric sum;
  sum.phi = phi;
  sum.phiC = phiC;
  const double* schmidt = schmidt_;
  const double* recurrence = recurrence_;
  const double* g = g_;
  const double* h = h_;
  for (int n = 1; n <= kDegree; ++n) {
    const double rn = ratio[n];
    const double rnDown = rn * (n + 1);
    const auto add = [&](int m, double pRaw, double dpRaw) {
      const double pn = *schmidt * pRaw;
      const double dp = *schmidt++ * dpRaw;
      const double along = *g * cosM[m] + *h * sinM[m];
      sum.north += rn * along * dp;
      // A term of order 0 adds a zero to the east: left out.
      if (m > 0) sum.east += rn * m * (*g * sinM[m] - *h * cosM[m]) * pn;
      sum.down -= rnDown * along * pn;
      ++g;
      ++h;
    };
    for (int m = 0; m <= n - 2; ++m) {
      const double k = *recurrence++;
      row[0][m] = x * last[0][m] - k * older[0][m];
      row[1][m] = x * last[1][m] - s * last[0][m] - k * older[1][m];
      add(m, row[0][m], row[1][m]);
    }
    row[0][n - 1] = x * last[0][n - 1];
    row[1][n - 1] = x * last[1][n - 1] - s * last[0][n - 1];
    add(n - 1, row[0][n - 1], row[1][n - 1]);
    row[0][n] = s * last[0][n - 1];
    row[1][n] = s * last[1][n - 1] + x * last[0][n - 1];
    add(n, row[0][n], row[1][n]);
    double(*const free)[kDegree + 1] = older;
    older = last;
    last = row;
    row = free;
  }
  sum.east /= s;
  return sum;
}

MagneticField MagneticModel::FieldAt(double lat, double lon, double heightKm) const {
  const Geocentric c = Sum(lat, lon, heightKm);
  // Turned from the geocentric to the geodetic vertical.
  const double psi = c.phiC - c.phi;
  MagneticField f;
  f.north = c.north * std::cos(psi) - c.down * std::sin(psi);
  f.east = c.east;
  f.down = c.north * std::sin(psi) + c.down * std::cos(psi);
  f.horizontal = std::hypot(f.north, f.east);
  f.total = std::hypot(f.horizontal, f.down);
  f.inclination = std::atan2(f.down, f.horizontal) / kRadians;
  f.declination = std::atan2(f.east, f.north) / kRadians;
  return f;
}

double MagneticModel::DeclinationAt(double lat, double lon) const {
  const Geocentric c = Sum(lat, lon, 0);
  const double psi = c.phiC - c.phi;
  const double north = c.north * std::cos(psi) - c.down * std::sin(psi);
  return std::atan2(c.east, north) / kRadians;
}

MagneticField MagneticFieldAt(double lat, double lon, double heightKm, double year) {
  return MagneticModel(year).FieldAt(lat, lon, heightKm);
}

double Declination(double lat, double lon, double year) {
  return MagneticModel(year).DeclinationAt(lat, lon);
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

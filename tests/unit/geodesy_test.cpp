// The angle helpers and the distance and bearing solver: the worked cases in
// all three units, the same-meridian and same-parallel cases, and a check of
// the general case against the haversine distance and the forward azimuth.
#include "calc/geodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "support/fixtures.h"
#include "support/sanitized.h"

namespace kalderun {
namespace {

// Tan and Cot get a small absolute tolerance because the radian arguments are themselves rounded;
// at 60 degrees the figures are the square root of 3 and its reciprocal.
TEST(AngleHelpers, ConvertAndTrigonometry) {
  EXPECT_DOUBLE_EQ(DegToRad(180), 3.14159265358979323846);
  EXPECT_DOUBLE_EQ(DegToRad(45), 0.78539816339744830962);
  EXPECT_DOUBLE_EQ(RadToDeg(3.14159265358979323846 / 2), 90);
  EXPECT_DOUBLE_EQ(RadToDeg(DegToRad(123.456)), 123.456);
  EXPECT_NEAR(Tan(DegToRad(45)), 1, 1e-15);
  EXPECT_NEAR(Cot(DegToRad(45)), 1, 1e-15);
  EXPECT_NEAR(Tan(DegToRad(60)), 1.7320508075688772, 1e-14);
  EXPECT_NEAR(Cot(DegToRad(60)), 0.57735026918962576, 1e-15);
}

// The figures given are the results rounded to the decimals shown.
struct WorkedCase {
  const char* what;
  // The target comes before the station, and the bearing runs from station to target: a target at
  // 40, -90 lies south-east of a station at 41, -91, hence 142.42. k is the length of one degree
  // of latitude in the unit wanted.
  Real targetLat, targetLon, stationLat, stationLon, k;
  Real distance;
  int distanceDecimals;
  Real bearing;
  int bearingDecimals;
};

// Passes when value lies within half a unit of the last decimal given: 75.375 with 3 decimals
// takes 75.3745 to 75.3755. The difference does not wrap at 360, so it does not suit bearings
// close to north.
void ExpectRoundsTo(Real value, Real given, int decimals, const char* what) {
  EXPECT_LE(std::fabs(value - given), 0.5 * std::pow(10.0, -decimals)) << what << ": " << value;
}

TEST(SolveDistanceBearing, WorkedCases) {
  const WorkedCase cases[] = {
      {"station north-west", 40, -90, 41, -91, 60, 75.375, 3, 142.42, 2},
      {"station south-east", 41, -91, 40, -90, 60, 75.375, 3, 323.07, 2},
      {"O'Hare area", 41 + 40.0 / 60, -(87 + 50.0 / 60), 42, -88, 60, 21.34, 2, 159.51, 2},
      {"statute miles", 35, -100, 36, -99, 69.05, 89.038, 3, 219.44, 2},
      {"kilometres", 45, -120, 45.5, -119.5, 111.125, 67.95, 2, 215.32, 2},
  };
  for (const WorkedCase& c : cases) {
    const DistanceBearing r =
        SolveDistanceBearing(c.targetLat, c.targetLon, c.stationLat, c.stationLon, c.k);
    ExpectRoundsTo(r.distance, c.distance, c.distanceDecimals, c.what);
    ExpectRoundsTo(r.bearing, c.bearing, c.bearingDecimals, c.what);
  }
  // Rounded for display as the reports do.
  const DistanceBearing r = SolveDistanceBearing(40, -90, 41, -91, 60);
  EXPECT_EQ(Round(r.distance), 75);
  EXPECT_EQ(Round(r.bearing), 142);
}

// The distance here is the latitude difference times k, 2.5 x 111.125 = 277.8125 in the last case,
// so exact equality is asked for. A target south of the station gives 180, one north of it 0 and
// not 360.
TEST(SolveDistanceBearing, SameMeridian) {
  DistanceBearing r = SolveDistanceBearing(40, -90, 41, -90, 60);
  EXPECT_EQ(r.distance, 60);
  EXPECT_EQ(r.bearing, 180);
  r = SolveDistanceBearing(41, -90, 40, -90, 60);
  EXPECT_EQ(r.distance, 60);
  EXPECT_EQ(r.bearing, 0);
  r = SolveDistanceBearing(30, -100, 32.5, -100, 111.125);
  EXPECT_EQ(r.distance, 2.5 * 111.125);
  EXPECT_EQ(r.bearing, 180);
}

TEST(SolveDistanceBearing, SameParallelIsMeasuredAlongTheParallel) {
  // 60 x 1 x cos 40 degrees.
  DistanceBearing r = SolveDistanceBearing(40, -90, 40, -91, 60);
  // The great circle between these points is about 0.0002 shorter, so the 1e-9 tolerance tells the
  // two measures apart. The bearing is likewise exactly 90, where the great circle would set out
  // slightly north of east.
  EXPECT_NEAR(r.distance, 45.962666587138675, 1e-9);
  EXPECT_EQ(r.bearing, 90);
  r = SolveDistanceBearing(40, -90, 40, -89, 60);
  EXPECT_NEAR(r.distance, 45.962666587138675, 1e-9);
  EXPECT_EQ(r.bearing, 270);
  // On the equator the parallel is the great circle.
  r = SolveDistanceBearing(0, -80, 0, -82, 69.05);
  EXPECT_NEAR(r.distance, 2 * 69.05, 1e-12);
  EXPECT_EQ(r.bearing, 90);
}

// The points share both meridian and parallel; the result has to be plain zeros, not a NaN from an
// undefined direction.
TEST(SolveDistanceBearing, SamePointGivesZero) {
  const DistanceBearing r = SolveDistanceBearing(41.5, -87.25, 41.5, -87.25, 60);
  EXPECT_EQ(r.distance, 0);
  EXPECT_EQ(r.bearing, 0);
}

// The smaller angle between two bearings: 359 and 1 differ by 358, which gives min(358, 2) = 2.
// With fmod, 0 and 360 count as equal.
Real AngleApart(Real a, Real b) {
  const Real d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

TEST(SolveDistanceBearing, AgreesWithHaversineOverTheContiguousStates) {
  test::UniformReals uniform(20240601);
  const Real units[] = {60, 69.05, 111.125};
  for (int i = 0; i < 3000; ++i) {
    const Real tLat = uniform(24, 49);
    const Real tLon = -uniform(66, 125);
    const Real sLat = uniform(24, 49);
    const Real sLon = -uniform(66, 125);
    const Real k = units[i % 3];
    const DistanceBearing r = SolveDistanceBearing(tLat, tLon, sLat, sLon, k);
    const test::ReferenceSolution ref = test::HaversineReference(tLat, tLon, sLat, sLon, k);
    ASSERT_NEAR(r.distance, ref.distance, 1e-6)
        << "target " << tLat << " " << tLon << " station " << sLat << " " << sLon;
    ASSERT_LT(AngleApart(r.bearing, ref.bearing), 1e-6)
        << "target " << tLat << " " << tLon << " station " << sLat << " " << sLon << ": "
        << r.bearing << " vs " << ref.bearing;
    // AngleApart cannot see a bearing outside the circle, since -10 and 350 are 0 apart, so the
    // range is checked on its own; 360 itself is allowed.
    ASSERT_GE(r.bearing, 0);
    ASSERT_LE(r.bearing, 360);
  }
}

// Close pairs, as the airport report sees them, and pairs almost due north,
// south, east or west of each other.
TEST(SolveDistanceBearing, AgreesWithHaversineForClosePairs) {
  test::UniformReals uniform(77);
  for (int i = 0; i < 2000; ++i) {
    const Real tLat = uniform(24, 49);
    const Real tLon = -uniform(66, 125);
    // The spread goes by i % 2 and the overrides below by i % 5, so both spreads meet each
    // override.
    const Real spread = i % 2 == 0 ? 0.5 : 1e-3;
    Real sLat = tLat + uniform(-spread, spread);
    Real sLon = tLon + uniform(-spread, spread);
    // Leaves the points almost, but not exactly, on one meridian; the next line does the same for
    // a parallel.
    if (i % 5 == 1) sLon = tLon + 1e-7;
    if (i % 5 == 2) sLat = tLat + 1e-7;
    const DistanceBearing r = SolveDistanceBearing(tLat, tLon, sLat, sLon, 60);
    const test::ReferenceSolution ref = test::HaversineReference(tLat, tLon, sLat, sLon, 60);
    ASSERT_NEAR(r.distance, ref.distance, 1e-6)
        << tLat << " " << tLon << " " << sLat << " " << sLon;
    ASSERT_LT(AngleApart(r.bearing, ref.bearing), 1e-6)
        << tLat << " " << tLon << " " << sLat << " " << sLon << ": " << r.bearing << " vs "
        << ref.bearing;
  }
}

// Both ends of one solution are the two solutions, bit for bit: random
// pairs near and far in both hemispheres, and the same meridian and the
// same parallel.
TEST(SolveBothWays, IsBothOrdersOfSolveDistanceBearing) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> lat(0, 89.9);
  std::uniform_real_distribution<double> lon(-179, 179);
  std::uniform_real_distribution<double> near(-0.5, 0.5);
  int compared = 0;
  const auto check = [&](double tLat, double tLon, double sLat, double sLon, double k) {
    ++compared;
    const TwoWaySolution both = SolveBothWays(tLat, tLon, sLat, sLon, k);
    const DistanceBearing forward = SolveDistanceBearing(tLat, tLon, sLat, sLon, k);
    const DistanceBearing reverse = SolveDistanceBearing(sLat, sLon, tLat, tLon, k);
    // Comparing bits is stricter than == on doubles: 0.0 and -0.0 differ, and no rounding drift
    // between the two routes passes.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(both.forward.distance),
              std::bit_cast<std::uint64_t>(forward.distance));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(both.forward.bearing),
              std::bit_cast<std::uint64_t>(forward.bearing));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(both.reverseBearing),
              std::bit_cast<std::uint64_t>(reverse.bearing))
        << tLat << " " << tLon << " " << sLat << " " << sLon;
  };
  for (int i = 0; i < 200000 / test::kSanitizedStride; ++i) {
    const double tLat = lat(random);
    const double tLon = lon(random);
    check(tLat, tLon, std::clamp(tLat + near(random), 0.0, 89.9), tLon + near(random), 60);
    // 3 x near x 179 reaches 268.5 degrees either way, so the clamp puts many longitudes exactly
    // on -179 or 179.
    check(tLat, tLon, lat(random), std::clamp(tLon + 3 * near(random) * 179, -179.0, 179.0), 69.05);
    check(tLat, tLon, tLat, tLon + near(random), 60);
    check(tLat, tLon, tLat + near(random), tLon, 111.125);
  }
  check(41.5, -87.5, 41.5, -87.5, 60);
  // Guards against a stride that leaves the loop nearly empty: 250 rounds of four checks and the
  // single one above make 1001, just enough.
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace kalderun

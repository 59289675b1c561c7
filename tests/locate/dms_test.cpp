// The degrees, minutes and seconds text of calc/dms.h against GeographicLib's
// DMS::Encode, whose text it must give on every value: every rounding
// boundary of the trailing component (a few doubles either side of each,
// and a check that they do fall either side), the exact ties of the
// whole-number forms, random angles and random bit patterns, and the odd
// values. Under the sanitizers every 37th boundary and a 37th of the random
// values are taken, to keep the run short.
#include "calc/dms.h"

#include <gtest/gtest.h>

#include <GeographicLib/DMS.hpp>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/sanitized.h"

namespace kalderun {
namespace {

constexpr int kEvery = test::kSanitizedStride;

struct Form {
  DmsTrailing trailing;
  unsigned decimals;
};

GeographicLib::DMS::component Component(DmsTrailing trailing) {
  switch (trailing) {
    case DmsTrailing::kDegree:
      return GeographicLib::DMS::DEGREE;
    case DmsTrailing::kMinute:
      return GeographicLib::DMS::MINUTE;
    case DmsTrailing::kSecond:
      break;
  }
  return GeographicLib::DMS::SECOND;
}

GeographicLib::DMS::flag Flag(DmsHemisphere hemisphere) {
  switch (hemisphere) {
    case DmsHemisphere::kNone:
      return GeographicLib::DMS::NONE;
    case DmsHemisphere::kLatitude:
      return GeographicLib::DMS::LATITUDE;
    case DmsHemisphere::kLongitude:
      break;
  }
  return GeographicLib::DMS::LONGITUDE;
}

constexpr DmsHemisphere kHemispheres[] = {DmsHemisphere::kLatitude, DmsHemisphere::kLongitude,
                                          DmsHemisphere::kNone};

// Steps of the trailing component's last place in one degree.
double StepsPerDegree(const Form& form) {
  double steps = form.trailing == DmsTrailing::kSecond
                     ? 3600
                     : (form.trailing == DmsTrailing::kMinute ? 60 : 1);
  for (unsigned i = 0; i < form.decimals; ++i) steps *= 10;
  return steps;
}

// What a batch of comparisons found.
struct Tally {
  std::int64_t compared = 0;
  std::int64_t mismatches = 0;
  std::int64_t ties = 0;        // the trailing value exactly half a last place
  std::int64_t notCrossed = 0;  // boundary windows whose ends read the same
  std::string firstMismatch;

  void Add(const Tally& other) {
    compared += other.compared;
    mismatches += other.mismatches;
    ties += other.ties;
    notCrossed += other.notCrossed;
    if (firstMismatch.empty()) firstMismatch = other.firstMismatch;
  }
};

// Our text of one angle, compared with GeographicLib's ('d' for the
// degrees in both).
std::string Compared(double angle, const Form& form, DmsHemisphere hemisphere, Tally& tally) {
  const std::string ours = Dms(angle, form.trailing, form.decimals, hemisphere);
  const std::string theirs =
      GeographicLib::DMS::Encode(angle, Component(form.trailing), form.decimals, Flag(hemisphere));
  ++tally.compared;
  if (ours != theirs) {
    if (++tally.mismatches == 1) {
      char hex[40];
      std::snprintf(hex, sizeof hex, "%a", angle);
      tally.firstMismatch = std::string(hex) + " trailing " +
                            std::to_string(static_cast<int>(form.trailing)) + " decimals " +
                            std::to_string(form.decimals) + " hemisphere " +
                            std::to_string(static_cast<int>(hemisphere)) + ": ours " + ours +
                            ", GeographicLib " + theirs;
    }
  }
  // An exact tie of the last place, as the rounding sees the value.
  if (std::isfinite(angle) && form.decimals == 0) {
    const double a = std::fabs(angle);
    const double whole = form.trailing == DmsTrailing::kDegree ? 0 : std::floor(a);
    const double trailing = (a - whole) * StepsPerDegree(form);
    if (trailing - std::floor(trailing) == 0.5) ++tally.ties;
  }
  return ours;
}

// Every `kEvery`th rounding boundary of one degree, `degree` + (n + 1/2)
// last places for every n, seven doubles around each. The degrees stand for
// their binade: above 1 the fraction of a degree has the same doubles for
// every degree of a binade. Hemisphere forms and signs take turns.
Tally Boundaries(double degree, const Form& form) {
  Tally tally;
  const double steps = StepsPerDegree(form);
  const auto count = static_cast<std::int64_t>(steps);
  for (std::int64_t n = 0; n < count; n += kEvery) {
    const DmsHemisphere hemisphere = kHemispheres[n % 3];
    const double sign = (n / 3) % 2 == 0 ? 1 : -1;
    double x = degree + (static_cast<double>(n) + 0.5) / steps;
    for (int k = 0; k < 3; ++k) x = std::nextafter(x, 0.0);
    std::string first, last;
    for (int k = 0; k < 7; ++k) {
      last = Compared(sign * x, form, hemisphere, tally);
      if (k == 0) first = last;
      x = std::nextafter(x, INFINITY);
    }
    if (first == last) ++tally.notCrossed;
  }
  return tally;
}

// Runs the jobs on a few threads (GeographicLib's text is the slow part).
Tally RunAll(const std::vector<std::function<Tally()>>& jobs) {
  std::vector<Tally> tallies(jobs.size());
  std::atomic<std::size_t> next{0};
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t j; (j = next++) < jobs.size();) tallies[j] = jobs[j]();
    });
  }
  for (std::thread& w : workers) w.join();
  Tally total;
  for (const Tally& t : tallies) total.Add(t);
  return total;
}

// One degree for each binade up to 180, and the degree below 1, whose
// fractions have finer doubles.
constexpr double kBinadeDegrees[] = {0, 1, 2, 4, 8, 16, 32, 64, 128};

TEST(Dms, EveryRoundingBoundaryOfTheFormsLocateWrites) {
  // The answer's position (seconds to a tenth) and the text's cell corners
  // (whole minutes), and the whole-number forms with their ties.
  const Form forms[] = {{DmsTrailing::kSecond, 1}, {DmsTrailing::kMinute, 0},
                        {DmsTrailing::kSecond, 0}, {DmsTrailing::kMinute, 1},
                        {DmsTrailing::kDegree, 0}, {DmsTrailing::kDegree, 2}};
  std::vector<std::function<Tally()>> jobs;
  for (const Form& form : forms) {
    for (const double degree : kBinadeDegrees) {
      jobs.emplace_back([=] { return Boundaries(degree, form); });
    }
  }
  const Tally tally = RunAll(jobs);
  EXPECT_EQ(tally.mismatches, 0) << tally.firstMismatch;
  EXPECT_EQ(tally.notCrossed, 0);
  // The ties of the whole-number forms were met, not only their neighbours.
  EXPECT_GT(tally.ties, 100);
  RecordProperty("compared", std::to_string(tally.compared));
  std::printf("boundaries: %lld values compared, %lld exact ties\n",
              static_cast<long long>(tally.compared), static_cast<long long>(tally.ties));
}

TEST(Dms, RandomAnglesAndBitPatterns) {
  std::vector<std::function<Tally()>> jobs;
  const Form locateForm{DmsTrailing::kSecond, 1};
  // Positions as locate writes them, both signs and all three hemisphere
  // forms.
  for (int part = 0; part < 8; ++part) {
    jobs.emplace_back([=] {
      Tally tally;
      std::mt19937_64 random(static_cast<std::uint64_t>(part) + 1);
      std::uniform_real_distribution<double> angle(-180, 180);
      for (int i = 0; i < 50000 / kEvery; ++i) {
        Compared(angle(random), locateForm, kHemispheres[i % 3], tally);
      }
      return tally;
    });
  }
  // Every form and number of decimals (beyond the most too), on angles and
  // on any double at all: huge, tiny, subnormal, infinite, NaN.
  for (int part = 0; part < 4; ++part) {
    jobs.emplace_back([=] {
      Tally tally;
      std::mt19937_64 random(static_cast<std::uint64_t>(part) + 100);
      std::uniform_real_distribution<double> angle(-400, 400);
      for (int i = 0; i < 30000 / kEvery; ++i) {
        const Form form{static_cast<DmsTrailing>(i % 3), static_cast<unsigned>(i / 3 % 18)};
        const DmsHemisphere hemisphere = kHemispheres[i / 54 % 3];
        Compared(angle(random), form, hemisphere, tally);
        Compared(std::bit_cast<double>(random()), form, hemisphere, tally);
      }
      return tally;
    });
  }
  const Tally tally = RunAll(jobs);
  EXPECT_EQ(tally.mismatches, 0) << tally.firstMismatch;
  std::printf("random: %lld values compared\n", static_cast<long long>(tally.compared));
}

TEST(Dms, TheOddValuesAndTheTextsLocateShows) {
  // Literal texts, so that the form is visible here and not only through
  // the reference.
  struct Case {
    double angle;
    Form form;
    DmsHemisphere hemisphere;
    const char* text;
  };
  const Case cases[] = {
      {41.6667, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLatitude, "41d40'00.1\"N"},
      {-87.8333, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLongitude, "087d49'59.9\"W"},
      {-0.0, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLatitude, "00d00'00.0\"S"},
      {0.0, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLongitude, "000d00'00.0\"E"},
      {41.99999999, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLatitude, "42d00'00.0\"N"},
      {180, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLongitude, "180d00'00.0\"E"},
      {-5.25, {DmsTrailing::kMinute, 0}, DmsHemisphere::kNone, "-5d15'"},
      {1.5, {DmsTrailing::kDegree, 0}, DmsHemisphere::kLatitude, "02N"},
      {2.5, {DmsTrailing::kDegree, 0}, DmsHemisphere::kLatitude, "02N"},
      {NAN, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLatitude, "nan"},
      {-INFINITY, {DmsTrailing::kSecond, 1}, DmsHemisphere::kLongitude, "-inf"},
      {1e300, {DmsTrailing::kDegree, 30}, DmsHemisphere::kNone, nullptr},
      {5e-324, {DmsTrailing::kSecond, 11}, DmsHemisphere::kLongitude, "000d00'00.00000000000\"E"},
      {std::numeric_limits<double>::max(),
       {DmsTrailing::kSecond, 1},
       DmsHemisphere::kNone,
       nullptr},
  };
  Tally tally;
  for (const Case& c : cases) {
    const std::string ours = Compared(c.angle, c.form, c.hemisphere, tally);
    if (c.text != nullptr) {
      EXPECT_EQ(ours, c.text);
    }
  }
  EXPECT_EQ(tally.mismatches, 0) << tally.firstMismatch;
  EXPECT_EQ(Dms(41.6667, DmsTrailing::kSecond, 1, DmsHemisphere::kLatitude, "\xC2\xB0"),
            "41\xC2\xB0"
            "40'00.1\"N");
  std::string out = "at ";
  AppendDms(out, -87.8333, DmsTrailing::kMinute, 0, DmsHemisphere::kLongitude);
  EXPECT_EQ(out, "at 087d50'W");
}

}  // namespace
}  // namespace kalderun

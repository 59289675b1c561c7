// AppendShortest against std::to_chars, whose text it must give: every
// hundredth up to 10 000 either sign with its neighbouring doubles (where
// the short path must give way), random doubles of every size and bit
// pattern, and the odd values.
#include "calc/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

#include "support/sanitized.h"

namespace kalderun {
namespace {

constexpr int kEvery = test::kSanitizedStride;

std::string ToChars(double x) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

std::string Ours(double x) {
  std::string out = "=";
  AppendShortest(out, x);
  return out.substr(1);
}

TEST(AppendShortest, WritesWhatToCharsWrites) {
  std::int64_t compared = 0;
  const auto check = [&](double x) {
    ++compared;
    if (Ours(x) != ToChars(x)) {
      ADD_FAILURE() << std::hexfloat << x << ": ours " << Ours(x) << ", to_chars " << ToChars(x);
      return false;
    }
    return true;
  };
  // Hundredths (so tenths and whole numbers too) up to 10 000 and a little
  // beyond, both signs, each with the doubles either side.
  for (std::int64_t k = 0; k <= 1000100; k += kEvery) {
    const double x = static_cast<double>(k) / 100;
    for (const double v : {x, -x, std::nextafter(x, 0.0), std::nextafter(x, INFINITY)}) {
      if (!check(v)) return;
    }
  }
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> angle(-400, 400);
  for (int i = 0; i < 1000000 / kEvery; ++i) {
    if (!check(angle(random)) || !check(std::bit_cast<double>(random()))) return;
  }
  for (const double x : std::initializer_list<double>{
           0.0, -0.0, 1e4, -1e4, 9999.99, 1e5, 1e20, 5e-324, 0.005, 0.015, 0.1 + 0.2,
           std::numeric_limits<double>::max(), INFINITY, -INFINITY, NAN}) {
    if (!check(x)) return;
  }
  std::printf("%lld values compared\n", static_cast<long long>(compared));
  EXPECT_EQ(Ours(-87.75), "-87.75");
  EXPECT_EQ(Ours(25), "25");
  EXPECT_EQ(Ours(0.05), "0.05");
}

// ToFixed against std::to_chars in fixed notation: halves (which go to
// the even neighbour by the exact value), the doubles next to them, degrees
// of six decimals as targets give them, random doubles of every size, and
// the odd values, each at every count of decimals it is asked for.
TEST(ToFixed, WritesWhatToCharsWrites) {
  const auto fixed = [](double x, int decimals, bool ours) {
    char text[400];
    const std::to_chars_result r =
        ours ? ToFixed(text, text + sizeof text, x, decimals)
             : std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(text, r.ptr);
  };
  std::int64_t compared = 0;
  const auto check = [&](double x, int decimals) {
    ++compared;
    EXPECT_EQ(fixed(x, decimals, true), fixed(x, decimals, false)) << x << " " << decimals;
  };
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> degrees(-180, 180);
  for (int i = 0; i < 200000 / kEvery; ++i) {
    const double d = std::round(degrees(random) * 1e6) / 1e6;
    for (double x : {d, std::nextafter(d, 0.0), std::nextafter(d, 1e9), degrees(random)}) {
      for (int decimals : {0, 1, 2, 6, 15}) check(x, decimals);
    }
    const double bits = std::bit_cast<double>(random());
    check(bits, 6);
    check(bits, 2);
  }
  // Halves of the last place asked for, and the doubles next to them, where
  // the scaled value's rounding could mislead.
  std::uniform_int_distribution<std::int64_t> units(0, 200000000);
  for (int i = 0; i < 100000 / kEvery; ++i) {
    const int decimals = 1 + i % 6;
    const double half = (static_cast<double>(units(random)) + 0.5) / std::pow(10.0, decimals);
    double below = half;
    double above = half;
    for (int step = 0; step < 3; ++step) {
      check(below, decimals);
      check(above, decimals);
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e9);
    }
  }
  for (double half : {0.5, 1.5, 2.5, 0.125, 0.375, 1e-7 * 5, 2.675, 1.005, 0.0000005}) {
    for (double x : {half, -half, std::nextafter(half, 0.0), std::nextafter(half, 1.0)}) {
      for (int decimals = 0; decimals < 8; ++decimals) check(x, decimals);
    }
  }
  for (double odd :
       {0.0, -0.0, -1e-9, 1e-300, 9e15, 8.999999999e15, 1e16, 1e300, -1e300,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()}) {
    for (int decimals : {0, 1, 6, 15, 16, 20}) check(odd, decimals);
  }
  EXPECT_GT(compared, 10000);
}

// A buffer too small: refused as std::to_chars refuses it.
TEST(ToFixed, RefusesABufferTooSmall) {
  char text[4];
  EXPECT_EQ(ToFixed(text, text + sizeof text, 41.6667, 6).ec, std::errc::value_too_large);
  EXPECT_EQ(ToFixed(text, text + sizeof text, 1.5, 1).ptr, text + 3);
}

}  // namespace
}  // namespace kalderun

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

}  // namespace
}  // namespace kalderun

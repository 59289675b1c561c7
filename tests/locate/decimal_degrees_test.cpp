// The decimal-degrees reader of calc/decimal_degrees.h against
// GeographicLib's DMS::DecodeLatLon, which reads these texts on the general
// path: on random texts of its form (digit counts from 1 to 20 either side
// of the point, signs, hemisphere letters in either case, each separator)
// every value it gives is GeographicLib's to the bit, and what it leaves
// is left to the general decoder. Under the sanitizers a 37th of them.
#include "calc/decimal_degrees.h"

#include <gtest/gtest.h>

#include <GeographicLib/DMS.hpp>
#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "locate/target.h"
#include "support/ok.h"
#include "support/sanitized.h"

namespace kalderun {
namespace {

constexpr int kTexts = 300000 / test::kSanitizedStride;

// GeographicLib's reading of two words.
bool Decoded(const std::string& a, const std::string& b, double& lat, double& lon) {
  try {
    GeographicLib::DMS::DecodeLatLon(a, b, lat, lon);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(DecimalDegrees, GivesGeographicLibsValuesToTheBit) {
  std::mt19937_64 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
    return s;
  };
  // A number near the range: a small whole part, at times padded, at times
  // long; a fraction of 0 to 20 digits.
  const auto number = [&](int most) {
    std::string s = std::to_string(pick(most + 2));
    if (pick(8) == 0) s = "0" + s;
    if (pick(16) == 0) s = digits(1 + pick(16));
    const int decimals = pick(4) == 0 ? 0 : 1 + pick(20);
    if (decimals > 0) s += "." + digits(decimals);
    return s;
  };
  const char* separators[] = {" ", ",", " , ", "\t", ",,", "  "};
  int read = 0;
  for (int i = 0; i < kTexts; ++i) {
    std::string lat = number(90), lon = number(180);
    const int form = pick(4);
    if (form == 0) {  // letters
      lat += "NSns"[pick(4)];
      lon += "EWew"[pick(4)];
    } else if (form == 1) {  // signs
      if (pick(2)) lat = (pick(2) ? "-" : "+") + lat;
      if (pick(2)) lon = (pick(2) ? "-" : "+") + lon;
    } else if (form == 2) {  // mixed: for the general decoder
      lat += "NS"[pick(2)];
      if (pick(2)) lon = "-" + lon;
    }
    const std::string text = (pick(8) == 0 ? " " : "") + lat + separators[pick(6)] + lon;
    const std::optional<DecimalDegrees> ours = ReadDecimalDegrees(text);
    if (!ours) continue;
    ++read;
    double theirLat = 0, theirLon = 0;
    ASSERT_TRUE(Decoded(lat, lon, theirLat, theirLon)) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ours->lat), std::bit_cast<std::uint64_t>(theirLat))
        << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ours->lon), std::bit_cast<std::uint64_t>(theirLon))
        << text;
  }
  // Most texts of the form are read here, not passed on.
  EXPECT_GT(read, kTexts / 3);
}

TEST(DecimalDegrees, LeavesEveryOtherTextToTheGeneralDecoder) {
  for (const char* text : {"",
                           "41.5",
                           "41.5N",
                           "41.5N,",
                           "41.5N 87.5",
                           "41.5 87.5W",
                           "-41.5N 87.5W",
                           "41.5N -87.5W",
                           "87.5W 41.5N",
                           "41.5E 87.5N",
                           "41.5N87.5W",
                           "41.5N 87.5W x",
                           "41. 87.5",
                           ".5 87.5",
                           "1e1 87.5",
                           "41.5 -87.5 0",
                           "90.5 0",
                           "0 180.5",
                           "-90.000001 0",
                           "41:30 87:30",
                           "41d30'N 87d30'W",
                           "1234567890123456 0",
                           "41.5 N 87.5 W",
                           "nan 0",
                           "0x1p1 0",
                           "41.5\xC2\xB0N 87.5W",
                           "41.50000000000000000000000000001 0"}) {
    EXPECT_FALSE(ReadDecimalDegrees(text).has_value()) << text;
  }
  struct Case {
    const char* text;
    double lat, lon;
  };
  for (const Case& c : {Case{"41.5N 87.75W", 41.5, -87.75}, Case{" 41.5s,87.75e\t", -41.5, 87.75},
                        Case{"-41.5, +87.75", -41.5, 87.75}, Case{"90 -180", 90, -180},
                        Case{"0S 0W", -0.0, -0.0}}) {
    const std::optional<DecimalDegrees> read = ReadDecimalDegrees(c.text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read->lat), std::bit_cast<std::uint64_t>(c.lat));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read->lon), std::bit_cast<std::uint64_t>(c.lon));
    EXPECT_TRUE(read->lonMarked) << c.text;
  }
  // A longitude with neither sign nor letter is told apart.
  const std::optional<DecimalDegrees> bare = ReadDecimalDegrees("41.5 87.75");
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->lonMarked);
  EXPECT_TRUE(ReadDecimalDegrees("41.5 -87.75")->lonMarked);
  // What is left still reads, or fails with its reason, on the general path.
  const Result<locate::Position> spaced = locate::ReadPosition("41.5 N 87.75 W");
  ASSERT_TRUE(spaced.ok()) << kalderun::test::ReasonOf(spaced);
  EXPECT_EQ(spaced->lon, -87.75);
  const Result<locate::Position> read = locate::ReadPosition("90.5 0");
  EXPECT_FALSE(read.ok());
  const std::string why = kalderun::test::ReasonOf(read);
  EXPECT_NE(why.find("90"), std::string::npos) << why;
}

}  // namespace
}  // namespace kalderun

// The command-line rules of the start-up options, and --help / --version.
#include "app/parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kalderun {
namespace {

TEST(ParseParameters, Table) {
  struct Case {
    std::vector<std::string> params;
    char unit;  // 0: none given
    std::optional<bool> printLog;
    std::optional<std::uint16_t> radius;
  };
  const Case cases[] = {
      {{}, 0, std::nullopt, std::nullopt},
      {{"k", "15", "p+"}, 'K', true, 15},
      {{"N"}, 'N', std::nullopt, std::nullopt},
      {{"10", "20"}, 0, std::nullopt, 10},  // the second number is ignored
      {{"-5"}, 0, std::nullopt, 65531},     // low 16 bits
      {{"70000"}, 0, std::nullopt, 4464},
      {{"25.5"}, 0, std::nullopt, std::nullopt},
      {{"N", "K"}, 'K', std::nullopt, std::nullopt},  // the later unit wins
      {{"P+", "P-"}, 0, false, std::nullopt},
      {{"$19"}, 0, std::nullopt, 25},
      {{"n", "12", "p-"}, 'N', false, 12},
      {{"s", " 7"}, 'S', std::nullopt, 7},  // leading blanks convert
      {{"7 "}, 0, std::nullopt, std::nullopt},
      {{"NM", "P", "x"}, 0, std::nullopt, std::nullopt},  // ignored
      {{"0"}, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.params);
    const Result<StartOptions> parsed = ParseParameters(c.params);
    ASSERT_TRUE(parsed) << what;
    EXPECT_EQ(parsed->Unit.has_value(), c.unit != 0) << what;
    if (parsed->Unit && c.unit != 0) {
      EXPECT_EQ(parsed->Unit->Letter, c.unit) << what;
    }
    EXPECT_EQ(parsed->PrintLog, c.printLog) << what;
    EXPECT_EQ(parsed->SearchRadius, c.radius) << what;
  }
}

TEST(ParseParameters, UnitsAndTheirFactors) {
  const struct {
    const char* param;
    const char* label;
    Real unitsPerDegree;
  } cases[] = {{"n", "NM", 60}, {"S", "SM", 69.05}, {"k", "KM", 111.125}};
  for (const auto& c : cases) {
    const Result<StartOptions> parsed = ParseParameters({c.param});
    ASSERT_TRUE(parsed && parsed->Unit) << c.param;
    EXPECT_EQ(UnitLabel(*parsed->Unit), c.label);
    EXPECT_EQ(parsed->Unit->UnitsPerDegree, c.unitsPerDegree);
  }
}

TEST(ParseParameters, MoreThanThreeIsAFailure) {
  const Result<StartOptions> parsed = ParseParameters({"N", "P+", "10", "20"});
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.reason(), "Invalid number of parameters.");
}

TEST(HelpOrVersionText, FirstParameterOnly) {
  EXPECT_EQ(HelpOrVersionText({"--help"}), UsageText());
  EXPECT_EQ(HelpOrVersionText({"-h", "N"}), UsageText());
  EXPECT_EQ(HelpOrVersionText({"--version"}), "kalderun " KALDERUN_VERSION "\n");
  EXPECT_EQ(HelpOrVersionText({}), std::nullopt);
  EXPECT_EQ(HelpOrVersionText({"N", "--help"}), std::nullopt);
  EXPECT_EQ(HelpOrVersionText({"--HELP"}), std::nullopt);
  EXPECT_NE(UsageText().find("Usage: kalderun"), std::string::npos);
}

}  // namespace
}  // namespace kalderun

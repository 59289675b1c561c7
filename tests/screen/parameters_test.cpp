// The command-line rules: the options, and the start-up parameters.
#include "classic/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kalderun {
namespace {

// A failing row is named by its parameter list, so the parsed result must be asserted before the
// fields are read through it.
TEST(ParseParameters, Table) {
  struct Case {
    std::vector<std::string> params;
    char unit;  // 0: none given
    std::optional<bool> printLog;
    // An optional keeps a radius of 0 apart from no radius at all: "0" gives 0, while "25.5" and
    // "7 " give nothing.
    std::optional<std::uint16_t> radius;
  };
  // Whole numbers are kept modulo 65536: -5 gives 65536 - 5 = 65531, and 70000 gives 70000 - 65536
  // = 4464. A "$" marks hexadecimal, so $19 is 1 * 16 + 9 = 25. A blank is accepted before a
  // number but not after it, and units and printer switches are taken in either case.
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
    // Presence is compared first and the letter only when both sides have one, so a missing unit
    // is reported as a failure and not dereferenced.
    EXPECT_EQ(parsed->unit.has_value(), c.unit != 0) << what;
    if (parsed->unit && c.unit != 0) {
      EXPECT_EQ(parsed->unit->letter, c.unit) << what;
    }
    EXPECT_EQ(parsed->printLog, c.printLog) << what;
    EXPECT_EQ(parsed->searchRadius, c.radius) << what;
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
    ASSERT_TRUE(parsed && parsed->unit) << c.param;
    EXPECT_EQ(UnitLabel(*parsed->unit), c.label);
    // The comparison is exact: the factor is to be the very constant, not a value worked out near
    // it.
    EXPECT_EQ(parsed->unit->unitsPerDegree, c.unitsPerDegree);
  }
}

// Each of the four is accepted by itself in the table above, and even a second number passes
// there, so only the count can cause this failure.
TEST(ParseParameters, MoreThanThreeIsAFailure) {
  const Result<StartOptions> parsed = ParseParameters({"N", "P+", "10", "20"});
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.reason(), "Invalid number of parameters.");
}

struct CommandLineCase {
  std::vector<std::string> args;
  CommandLine::Action action;
  std::vector<std::string> parameters;  // kRun only
  const char* badOption;                // kBadOption only
};

// All three fields are compared in every row. A run must therefore leave the bad option empty, and
// help, version, data path and a bad option must leave the parameter list empty even when words
// such as "N" and "25" were given.
TEST(ReadCommandLine, Table) {
  using A = CommandLine::Action;
  const CommandLineCase cases[] = {
      {{}, A::kRun, {}, ""},
      {{"N", "25", "P-"}, A::kRun, {"N", "25", "P-"}, ""},
      {{"--help"}, A::kHelp, {}, ""},
      {{"-h", "N"}, A::kHelp, {}, ""},
      {{"--version"}, A::kVersion, {}, ""},
      {{"-V"}, A::kVersion, {}, ""},
      {{"--data-path"}, A::kDataPath, {}, ""},
      // An option after the parameters counts too; the first option decides.
      {{"N", "25", "--help"}, A::kHelp, {}, ""},
      {{"-V", "--bogus"}, A::kVersion, {}, ""},
      {{"--bogus", "--help"}, A::kBadOption, {}, "--bogus"},
      // Unknown options: "--" and anything, "-" and a letter.
      {{"--HELP"}, A::kBadOption, {}, "--HELP"},
      {{"--help=x"}, A::kBadOption, {}, "--help=x"},
      {{"-v"}, A::kBadOption, {}, "-v"},
      {{"-x"}, A::kBadOption, {}, "-x"},
      {{"N", "-hV"}, A::kBadOption, {}, "-hV"},
      {{"P+", "--5"}, A::kBadOption, {}, "--5"},
      // Numbers and other bare words are parameters, as they always were.
      {{"-5"}, A::kRun, {"-5"}, ""},
      {{"-$19", "+7"}, A::kRun, {"-$19", "+7"}, ""},
      {{"-", "-.5", "P-", "x"}, A::kRun, {"-", "-.5", "P-", "x"}, ""},
      {{"-\xC3\xA9"}, A::kRun, {"-\xC3\xA9"}, ""},  // not an ASCII letter
      // "--" ends the options and is no parameter itself.
      {{"--", "-V", "--help"}, A::kRun, {"-V", "--help"}, ""},
      {{"N", "--", "--"}, A::kRun, {"N", "--"}, ""},
  };
  for (const CommandLineCase& c : cases) {
    const std::string what = ::testing::PrintToString(c.args);
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << what;
    EXPECT_EQ(line.parameters, c.parameters) << what;
    EXPECT_EQ(line.badOption, c.badOption) << what;
  }
}

// "--" does not count toward the three parameters.
TEST(ReadCommandLine, EndOfOptionsIsNotAParameter) {
  const CommandLine line = ReadCommandLine({"--", "N", "25", "P-"});
  // The action is asserted first because the parameters mean something only for a run. Four
  // arguments go in and three come out; were "--" passed on, the parser would see four and refuse
  // them.
  ASSERT_EQ(line.action, CommandLine::Action::kRun);
  const Result<StartOptions> parsed = ParseParameters(line.parameters);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->searchRadius, 25);
}

TEST(CommandLineTexts, ErrorsNameTheCauseAndTheUsage) {
  EXPECT_EQ(BadOptionText("--bogus"),
            "kalderun: unknown option --bogus\n"
            "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]   (kalderun --help for more)\n");
  EXPECT_EQ(ParameterCountText(4), "kalderun: 4 parameters given; at most 3 (kalderun --help)");
  EXPECT_EQ(VersionText(), "kalderun " KALDERUN_VERSION "\n");
  // The help names every option the command line takes, and is read whole
  // on the 80 x 25 screen.
  const std::string usage = UsageText();
  // At most 24 line ends leave one of the 25 rows free, so the first line is not scrolled away
  // when the cursor moves below the text.
  EXPECT_LE(std::count(usage.begin(), usage.end(), '\n'), 24);
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // text begins.
  EXPECT_EQ(usage.rfind("Usage: kalderun [S|N|K] [P+|P-] [RADIUS]\n", 0), 0u);
  for (const char* option :
       {"locate", "kalderun cells --help", "kalderun pattern --help", "--data-path", "-h, --help",
        "-V, --version", "\"--\"", "KALDERUN_DATA", "KALDERUN_PRINTER"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Each length is taken without its line end. The limit of 79 keeps the last of the 80 columns
  // empty, so a line end never falls on a row that has already wrapped.
  std::size_t start = 0;
  for (std::size_t end = usage.find('\n'); end != std::string::npos;
       start = end + 1, end = usage.find('\n', start)) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
}

}  // namespace
}  // namespace kalderun

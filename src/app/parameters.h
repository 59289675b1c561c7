// The command-line rules of the classic program: the start-up options, and
// --help and --version, which are answered before anything is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "geodesy/geodesy.h"

namespace kalderun {

// What the parameters give; the rest is asked for at start-up.
struct StartOptions {
  std::optional<DistanceUnit> Unit;  // S, N or K, either case: the last one given
  std::optional<bool> PrintLog;      // P+ or P-, either case: the last one given
  // The first parameter that converts to an integer (the integer rule), its
  // low 16 bits: -5 is 65531, 70000 is 4464. Not range-checked.
  std::optional<std::uint16_t> SearchRadius;
};

inline constexpr std::size_t kMaxParameters = 3;

// At most three parameters in any order; more is a Failure ("Invalid number
// of parameters."). Any other parameter is ignored.
Result<StartOptions> ParseParameters(const std::vector<std::string>& params);

// The texts of --help and --version.
std::string UsageText();
std::string VersionText();

// The text that a first parameter --help (or -h) or --version asks for, to
// be printed on standard output before the program starts (exit code 0);
// nullopt for any other command line.
std::optional<std::string> HelpOrVersionText(const std::vector<std::string>& args);

}  // namespace kalderun

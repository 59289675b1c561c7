// The command-line rules of the classic program: the options, read before
// the terminal is touched, and the start-up parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/geodesy.h"
#include "calc/result.h"

namespace kalderun {

// What the parameters give; the rest is asked for at start-up.
struct StartOptions {
  std::optional<DistanceUnit> unit;  // S, N or K, either case: the last one given
  std::optional<bool> printLog;      // P+ or P-, either case: the last one given
  // The first parameter that converts to an integer (the integer rule), its
  // low 16 bits: -5 is 65531, 70000 is 4464. Not range-checked.
  std::optional<std::uint16_t> searchRadius;
};

inline constexpr std::size_t kMaxParameters = 3;

// At most three parameters in any order; more is a Failure ("Invalid number
// of parameters."). Any other parameter is ignored.
Result<StartOptions> ParseParameters(const std::vector<std::string>& params);

// The exit code of a command line with an option the program does not know.
inline constexpr int kBadOptionExitCode = 2;

// What a command line (without the program name, and without the `locate`
// subcommand, which has rules of its own) asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kDataPath, kBadOption };
  Action action = Action::kRun;
  // kRun: the start-up parameters, "--" taken away.
  std::vector<std::string> parameters;
  // kBadOption: the word that is no option of the program's.
  std::string badOption;
};

// An option is a word that starts with "--", or with "-" and an ASCII
// letter; "-5" and "-$19" are numbers, a lone "-" is a bare word. The first
// option decides: -h or --help, -V or --version, --data-path, or else a bad
// option; with none the program runs. "--" ends the options: every word
// after it is a parameter. Bare words keep their classic meaning
// (ParseParameters).
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// The texts of --help and --version.
std::string UsageText();
std::string VersionText();

// Standard error for a bad option: the reason, then the usage line.
std::string BadOptionText(const std::string& option);

// The line on standard error beside the framed "Invalid number of
// parameters." message, without its end.
std::string ParameterCountText(std::size_t given);

}  // namespace kalderun

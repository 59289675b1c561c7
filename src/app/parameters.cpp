/*
 * Turns the words of the command line into StartOptions and supplies the texts of the help and
 * version options. ParseParameters leaves a field empty when no parameter sets it, so a caller can
 * tell what still has to be asked.
 */
#include "app/parameters.h"

#include "base/base.h"

namespace kalderun {

Result<StartOptions> ParseParameters(const std::vector<std::string>& params) {
  if (params.size() > kMaxParameters) return Failure{"Invalid number of parameters."};
  StartOptions options;
  for (const std::string& param : params) {
    const std::string p = UpperStr(param);
    if (p.size() == 1) {
      if (const std::optional<DistanceUnit> unit = DistanceUnitFor(p[0])) options.Unit = unit;
    }
    // A later P+ or P- overwrites an earlier one, as with the unit.
    if (p == "P+" || p == "P-") options.PrintLog = p == "P+";
    // Here the first match wins instead: "10 20" gives radius 10, and 20 is ignored. "S" does not
    // convert, so the search goes on.
    if (!options.SearchRadius) {
      std::int32_t radius = 0;
      if (ParseInteger(param, radius)) options.SearchRadius = static_cast<std::uint16_t>(radius);
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]\n"
         "\n"
         "Names the sectional chart and 15-minute grid cell of a target, and with\n"
         "VOR.DAT and AIRPORT.DAT in the current directory gives the three nearest\n"
         "VOR stations and the airports within RADIUS.\n"
         "\n"
         "  S, N, K   distance unit: statute miles, nautical miles, kilometres\n"
         "  P+, P-    printed record on or off\n"
         "  RADIUS    airport search radius (integer; $hex accepted)\n"
         "\n"
         "Parameters not given are asked for. At most three parameters.\n"
         "Environment: KALDERUN_PRINTER (file, or |command, for the printed record;\n"
         "default the file LPT1 in the current directory), NO_COLOR.\n"
         "Keys: Ctrl-C ends the program at once (exit code 255).\n";
}

std::string VersionText() {
  return "kalderun " KALDERUN_VERSION "\n";
}

// Looks at the first argument alone, so "S --help" gives nullopt.
std::optional<std::string> HelpOrVersionText(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h") return UsageText();
  if (args[0] == "--version") return VersionText();
  return std::nullopt;
}

}  // namespace kalderun

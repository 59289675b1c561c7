/*
 * Turns command-line words into decisions and builds the texts that go with them. ReadCommandLine
 * separates options from bare words and settles on one action; ParseParameters draws the unit, the
 * printing choice and the radius from bare words in whatever order they come. The functions share
 * no changing state and hand their results back by value.
 */
#include "classic/parameters.h"

#include "calc/base.h"

namespace kalderun {

namespace {

// Used by both the help text and the bad-option text, so the two show the same usage. It has no
// line end; each user adds what follows.
constexpr char kUsageLine[] = "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]";

// Comparing ranges directly keeps the result independent of the locale, and a char with a negative
// value is simply not a letter.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The size test comes first, so word[1] is not read from an empty or one-character word.
bool IsOption(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' && (word[1] == '-' || IsAsciiLetter(word[1]));
}

}  // namespace

Result<StartOptions> ParseParameters(const std::vector<std::string>& params) {
  if (params.size() > kMaxParameters) return Failure{"Invalid number of parameters."};
  StartOptions options;
  // Each word goes through all three tests. A later unit or P word overwrites an earlier one, but
  // the radius stays once set: "25 N 40" gives 25 and the 40 has no effect.
  for (const std::string& param : params) {
    const std::string p = UpperStr(param);
    if (p.size() == 1) {
      if (const std::optional<DistanceUnit> unit = DistanceUnitFor(p[0])) options.unit = unit;
    }
    if (p == "P+" || p == "P-") options.printLog = p == "P+";
    if (!options.searchRadius) {
      std::int32_t radius = 0;
      // The cast works modulo 65536, so 70000 becomes 70000 - 65536 = 4464. A result of 0 still
      // counts as given, and SetUpOptions then does not ask for a radius.
      if (ParseInteger(param, radius)) options.searchRadius = static_cast<std::uint16_t>(radius);
    }
  }
  return options;
}

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  using Action = CommandLine::Action;
  CommandLine line;
  bool optionsEnded = false;
  for (const std::string& word : args) {
    // Only the first "--" is dropped; a second one finds optionsEnded set and is kept as a
    // parameter.
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !IsOption(word)) {
      line.parameters.push_back(word);
      continue;
    }
    if (word == "-h" || word == "--help") {
      line.action = Action::kHelp;
    } else if (word == "-V" || word == "--version") {
      line.action = Action::kVersion;
    } else if (word == "--data-path") {
      line.action = Action::kDataPath;
    } else {
      line.action = Action::kBadOption;
      line.badOption = word;
    }
    // Bare words collected before the option are discarded and the words after it are not looked
    // at: "25 -h N" gives kHelp with no parameters.
    line.parameters.clear();
    return line;
  }
  return line;
}

std::string UsageText() {
  // At most 24 lines, so that it is read whole on an 80 x 25 screen.
  return std::string(kUsageLine) +
         "\n"
         "       kalderun locate|cells|pattern [OPTION]... [ARGUMENT]...\n"
         "Names the sectional chart and 15-minute grid cell of a target and draws it;\n"
         "with VOR.DAT and AIRPORT.DAT, also the 3 nearest VORs and the airports within\n"
         "RADIUS.\n"
         "\n"
         "  S, N, K        distance unit: statute miles, nautical miles, kilometres\n"
         "  P+, P-         printed record on or off\n"
         "  RADIUS         airport search radius (integer; $hex accepted)\n"
         "  locate         the same answers without the screen (kalderun locate --help)\n"
         "  cells          the cells a search area touches (kalderun cells --help)\n"
         "  pattern        a search pattern's waypoints (kalderun pattern --help)\n"
         "  --data-path    show the folders searched for the data files, the files taken\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "At most three parameters, in any order; those not given are asked for. Any\n"
         "other option is refused (exit code 2); \"--\" ends the options.\n"
         "\n"
         "Data files: each from the current directory (its name in any case), else\n"
         "from $KALDERUN_DATA, $XDG_DATA_HOME/kalderun (default ~/.local/share/kalderun),\n"
         "each folder of $XDG_DATA_DIRS with /kalderun appended, the installed\n"
         "share/kalderun. Environment: KALDERUN_PRINTER (file, or |command, for the\n"
         "printed record; default the file LPT1 in the current directory),\n"
         "KALDERUN_DATA, NO_COLOR, ESCDELAY. Ctrl-C ends the program at once (exit 255).\n";
}

std::string VersionText() {
  // KALDERUN_VERSION must be a string literal, because it is joined to its neighbours at compile
  // time.
  return "kalderun " KALDERUN_VERSION "\n";
}

std::string BadOptionText(const std::string& option) {
  return "kalderun: unknown option " + option + "\n" + kUsageLine +
         "   (kalderun --help for more)\n";
}

// The limit comes from kMaxParameters here, but UsageText spells it out as "three", so a change to
// the constant has to be made there by hand.
std::string ParameterCountText(std::size_t given) {
  return "kalderun: " + std::to_string(given) + " parameters given; at most " +
         std::to_string(kMaxParameters) + " (kalderun --help)";
}

}  // namespace kalderun

// The command line of `kalderun locate`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "locate/locator.h"
#include "locate/output.h"

namespace kalderun::locate {

// The most stations an answer may ask for: the CSV has a column group for
// each one asked for, whatever the data holds.
inline constexpr std::size_t kMostStations = 1000;

struct LocateOptions {
  LocateSettings settings;
  Format format = Format::kText;
  std::optional<std::string> data;       // --data PATH
  std::optional<std::string> input;      // --input FILE
  bool a4 = false;                       // --paper a4 (else Letter)
  std::optional<std::string> outputDir;  // --output DIR: a picture file per target
  std::vector<std::string> words;        // the target's words; none (or "-"): read targets
  bool help = false;
};

// Options may stand before, between or after the target's words; "--" ends
// them. A word that starts with "-" and a digit or a point is a number of
// the target ("-87.8333"), not an option. nullopt on a bad command line,
// with the reason in `why`.
std::optional<LocateOptions> ParseLocateOptions(const std::vector<std::string>& args,
                                                std::string& why);

// The target's words joined by blanks; none when targets are to be read.
std::optional<std::string> TargetText(const LocateOptions& options);

std::string LocateHelp();
inline constexpr char kLocateUsage[] =
    "Usage: kalderun locate [OPTION]... [TARGET]   (kalderun locate --help for more)\n";

}  // namespace kalderun::locate

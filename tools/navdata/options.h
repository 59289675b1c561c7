// kalderun-navdata: the command line.
#pragma once

#include <string>
#include <vector>

#include "pc/progress_meter.h"
#include "row_selection.h"
#include "tool_result.h"

namespace kalderun::tool {

struct Options {
  std::string navaidsPath;
  std::string airportsPath;
  // The NASR navaid table: given, or NAV_BASE.csv in the input folder,
  // which is used when it is there and --navaids is not given.
  std::string nasrPath;
  bool nasrGiven = false;
  bool navaidsGiven = false;
  std::string airportsDate = "unknown";  // the OurAirports snapshot, 2026-08-07
  bool dryRun = false;
  std::string outputDir = ".";
  Selection selection;
  bool help = false;
  bool version = false;
  ProgressChoice progress = ProgressChoice::kAuto;  // --progress, --no-progress
};

// The options, or a failure (kExitUsage) for a bad command line.
ToolResult<Options> ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace kalderun::tool

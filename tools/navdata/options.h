// kalderun-navdata: the command line.
#pragma once

#include <string>
#include <vector>

#include "row_selection.h"

namespace kalderun::tool {

struct Options {
  std::string navaids_path;
  std::string airports_path;
  // The NASR navaid table: given, or NAV_BASE.csv in the input folder,
  // which is used when it is there and --navaids is not given.
  std::string nasr_path;
  bool nasr_given = false;
  bool navaids_given = false;
  std::string airports_date = "unknown";  // the OurAirports snapshot, 2026-08-07
  bool dry_run = false;
  std::string output_dir = ".";
  Selection selection;
  bool help = false;
  bool version = false;
};

// Throws ToolError (kExitUsage) for a bad command line.
Options ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace kalderun::tool

// kalderun-navdata: the command line.
#pragma once

#include <string>
#include <vector>

#include "selection.h"

namespace kalderun::tool {

struct Options {
  std::string navaids_path;
  std::string airports_path;
  std::string output_dir = ".";
  Selection selection;
  bool help = false;
  bool version = false;
};

// Throws ToolError (kExitUsage) for a bad command line.
Options ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace kalderun::tool

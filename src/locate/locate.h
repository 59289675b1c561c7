// `kalderun locate`: the non-interactive front end. Reads targets from the
// command line, standard input or a file and writes one answer per target.
#pragma once

#include <string>
#include <vector>

#include "locate/command.h"

namespace kalderun::locate {

// Runs the command with the words after "locate", reading from `in` and
// writing to `out` and `err` (file descriptors). Standard output closed by
// its reader (EPIPE) ends the run quietly with kExitOk, after whole records
// only.
int RunLocate(const std::vector<std::string>& args, int in, int out, int err);

}  // namespace kalderun::locate

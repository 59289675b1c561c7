// `kalderun locate`: the non-interactive front end. Reads targets from the
// command line, standard input or a file and writes one answer per target.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "locate/command.h"

namespace kalderun::locate {

// The longest target line read, in bytes without its line end. A longer
// line ends the run (no file of targets holds one).
inline constexpr std::size_t kMaxTargetLine = 4096;

// Runs the command with the words after "locate", reading from `in` and
// writing to `out` and `err` (file descriptors). Standard output closed by
// its reader (EPIPE) ends the run quietly with kExitOk, after whole records
// only.
int RunLocate(const std::vector<std::string>& args, int in, int out, int err);

// The command line read and checked as RunLocate reads it (its words said
// on `out` and `err`), before any data: the answer to give from a locator,
// reading targets from `in` when the words name none. Throws
// std::bad_alloc.
Prepared PrepareLocate(const std::vector<std::string>& args, int in, int out, int err);

}  // namespace kalderun::locate

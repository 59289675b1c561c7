// `kalderun locate`: the non-interactive front end. Reads targets from the
// command line, standard input or a file and writes one answer per target.
#pragma once

#include <string>
#include <vector>

namespace kalderun::locate {

// The exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitTargetFailed = 1;  // some target could not be read
inline constexpr int kExitUsage = 2;         // bad command line
inline constexpr int kExitNoData = 3;        // no navigation data found or readable
inline constexpr int kExitNoSheet = 4;       // the sheet cannot be drawn (font, output folder)

// Runs the command with the words after "locate", reading from `in` and
// writing to `out` and `err` (file descriptors). Standard output closed by
// its reader (EPIPE) ends the run quietly with kExitOk, after whole records
// only.
int RunLocate(const std::vector<std::string>& args, int in, int out, int err);

}  // namespace kalderun::locate

// kalderun-navdata: the one way a step of the tool fails, and its exit codes.
#pragma once

#include <stdexcept>
#include <string>

namespace kalderun::tool {

// A failure that ends the tool: the message (without the program name) and
// the exit code.
struct ToolError : std::runtime_error {
  ToolError(int exitCode, const std::string& message)
      : std::runtime_error(message), code(exitCode) {}
  int code;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInput = 1;      // unreadable input, missing column, broken CSV
inline constexpr int kExitUsage = 2;      // bad command line
inline constexpr int kExitWrite = 3;      // an output file could not be written
inline constexpr int kExitNoResult = 4;   // the selection makes no usable file
inline constexpr int kExitRefused = 5;    // the database there is newer, or no database
inline constexpr int kExitNoMemory = 70;  // memory ran out (EX_SOFTWARE)

}  // namespace kalderun::tool

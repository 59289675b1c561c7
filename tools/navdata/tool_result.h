// kalderun-navdata: the one way a step of the tool fails, and its exit codes.
#pragma once

#include <string>

#include "calc/result.h"

namespace kalderun::tool {

// A failure that ends the tool: the message (without the program name) and
// the exit code. Each step hands it up as a value; RunNavdataTool prints it.
struct ToolFailure {
  int code;
  std::string reason;
};

// A step's value, or the failure that ends the tool.
template <typename T>
using ToolResult = Result<T, ToolFailure>;

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInput = 1;      // unreadable input, missing column, broken CSV
inline constexpr int kExitUsage = 2;      // bad command line
inline constexpr int kExitWrite = 3;      // an output file could not be written
inline constexpr int kExitNoResult = 4;   // the selection makes no usable file
inline constexpr int kExitRefused = 5;    // the database there is newer, or no database
inline constexpr int kExitNoMemory = 70;  // memory ran out (EX_SOFTWARE)

}  // namespace kalderun::tool

// How the terminal program ends: what a run of the program body threw,
// turned into the exit code and the texts to show once the terminal has
// been given back. Every exception is caught here, so that main always
// gives the terminal back first.
#pragma once

#include <functional>
#include <string>

namespace kalderun {

// The exit code of an unexpected failure (an exception other than the
// program's own): EX_SOFTWARE of sysexits.h.
inline constexpr int kInternalErrorCode = 70;

struct Ending {
  int code = 0;
  std::string epilogue;  // CP437, for the normal screen
  // For standard error, without the last line end: one line, or for a
  // runtime error the line naming its cause and then the runtime's report.
  std::string report;
  // Ended by Quit (exit code 0 or 1): the printer's job may be finished.
  bool orderly = false;
};

// Runs `body` and tells how it ended: ProgramExit gives its code, epilogue
// and report; RuntimeError "kalderun: FILE: REASON" (when it names a file
// or device), "Runtime error N at ..." and N (low 8 bits);
// std::bad_alloc "kalderun: out of memory"; any other exception
// "kalderun: internal error: ..." and kInternalErrorCode. A body that
// returns ends orderly with code 0.
Ending RunToEnd(const std::function<void()>& body);

}  // namespace kalderun

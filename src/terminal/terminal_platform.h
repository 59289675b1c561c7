// The real platform: an ncursesw terminal for the console, keys decoded
// from the bytes the terminal sends, signals, the speaker, the printer
// device and the data files (the current directory first, then the data
// folders). Curses itself is included only by the .cpp files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calc/result.h"
#include "pc/platform.h"

namespace kalderun {

class TerminalPlatform : public Platform {
 public:
  // Leaves the full screen if Close() was not called.
  ~TerminalPlatform() override = default;
  // The program has ended of its own accord: the printer's last job is
  // ended and waited for. Throws as a printer write does (RuntimeError 160,
  // or ProgramExit for a signal meanwhile).
  virtual void FinishPrinting() = 0;
  // Gives the terminal back: leaves the alternate screen, shows the cursor,
  // restores the terminal modes. A printer command still running is left
  // to finish on its own. Safe to call more than once.
  virtual void Close() = 0;
  // What is to be shown on standard error once the terminal has been given
  // back: what the printer commands wrote there, and why one failed.
  virtual std::string DeferredErrors() const = 0;
};

// Checks, without touching the terminal, that the terminal type named by
// TERM is known and can place the cursor; a failure says why in one line.
Result<Done> CheckTerminalType();

// Opens the terminal (standard input and output must be a terminal). A
// failure says why in one line; the terminal is left untouched then.
Result<std::unique_ptr<TerminalPlatform>> OpenTerminal(std::vector<std::string> arguments);

}  // namespace kalderun

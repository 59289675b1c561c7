// Signals for the terminal back end. Every signal whose default action
// would end the process is caught, so that the terminal is always given
// back first. A handler only notes the signal and wakes the back end's
// waits through a pipe; the back end acts at its next call: Ctrl-C (SIGINT)
// is the break, SIGWINCH a resize, anything else ends the program with exit
// code 128 + N.
//
// A real fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS raised by
// the kernel) or a signal the program raises itself (abort's SIGABRT)
// cannot wait for that: its handler gives the terminal back at once with
// what PrepareGiveBack stored, and lets the signal take its course (the
// earlier handler, a sanitizer's, or the default with its core dump). Sent
// by another process, those signals are taken like the others.
//
// SIGTSTP is left to curses, which gives the terminal back on a stop and
// takes it again on continue. SIGCONT is noted too: after a stop that no
// handler saw (SIGSTOP from outside), whoever had the terminal meanwhile
// may have changed its modes and drawn on it.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "calc/result.h"

namespace kalderun {

class SignalHandlers {
 public:
  SignalHandlers() = default;
  ~SignalHandlers() { Restore(); }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Installs the handlers (before curses starts, so that curses keeps its
  // own off these signals). A failure says why.
  Result<Done> Install();
  // Puts the earlier handlers back. Safe to call more than once.
  void Restore();

  // Readable after a signal; drained by Drain.
  int WakeFd() const { return wakeRead_; }
  void Drain() const;

  // What a fault's handler writes to `fd` (the terminal's give-back
  // sequences) and the terminal modes it sets on it, and the descriptor of
  // a speaker to silence (-1: none). Up to 256 bytes are kept.
  void PrepareGiveBack(int fd, std::string_view bytes, const struct termios& modes, int speakerFd);
  // The terminal has been given back: the fault handlers leave it alone.
  void ForgetGiveBack();

 private:
  bool installed_ = false;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

// What the handlers noted. The break and the resize are cleared by taking
// them; a terminating signal stays.
bool TakeBreakSignal();
bool TakeResizeSignal();
bool TakeContinueSignal();
int TerminatingSignal();  // the first one, or 0
bool BreakSignalPending();

}  // namespace kalderun

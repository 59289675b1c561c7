#include "terminal/signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kalderun {

namespace {

volatile sig_atomic_t gBreak = 0;      // SIGINT since the last break check
volatile sig_atomic_t gTerminate = 0;  // the first terminating signal
volatile sig_atomic_t gResize = 0;     // SIGWINCH
volatile sig_atomic_t gContinue = 0;   // SIGCONT
int gWakeWrite = -1;

// For the fault handler: what gives the terminal back.
volatile sig_atomic_t gGiveBackReady = 0;
int gGiveBackFd = -1;
std::array<char, 256> gGiveBack{};
std::size_t gGiveBackLength = 0;
struct termios gGiveBackModes {};
int gSpeakerFd = -1;

// Indexed by signal number; filled by Install, read by Restore and OnFault.
std::array<struct sigaction, NSIG> gEarlier{};

bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP ||
         sig == SIGSYS || sig == SIGABRT;
}

// Every signal whose default action ends the process (SIGKILL aside),
// SIGWINCH and SIGCONT.
std::vector<int> CaughtSignals() {
  std::vector<int> signals = {
      SIGINT,    SIGWINCH, SIGCONT, SIGHUP,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
      SIGBUS,    SIGFPE,   SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
      SIGSTKFLT, SIGXCPU,  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
  };
  // glibc determines SIGRTMIN at run time, so these cannot stand in the list above.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

void Wake() {
  if (gWakeWrite >= 0) {
    const char byte = 0;
    // A full pipe makes this fail without blocking, which does no harm: the bytes already in it
    // wake the reader.
    [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
  }
}

void Note(int sig) {
  if (sig == SIGINT) {
    gBreak = 1;
  } else if (sig == SIGWINCH) {
    gResize = 1;
  } else if (sig == SIGCONT) {
    gContinue = 1;
  } else if (gTerminate == 0) {
    gTerminate = sig;
  }
  Wake();
}

void OnSignal(int sig) {
  // The write in Wake may change errno while the interrupted code is about to read it.
  const int savedErrno = errno;
  Note(sig);
  errno = savedErrno;
}

// Only async-signal-safe calls from here on.
void GiveBackNow() {
  if (!gGiveBackReady) return;
  // Cleared first, so that a second fault during the work below does not start it again.
  gGiveBackReady = 0;
  if (gSpeakerFd >= 0) ::ioctl(gSpeakerFd, KIOCSOUND, 0UL);
  std::size_t done = 0;
  while (done < gGiveBackLength) {
    const ssize_t n = ::write(gGiveBackFd, gGiveBack.data() + done, gGiveBackLength - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  ::tcsetattr(gGiveBackFd, TCSANOW, &gGiveBackModes);
}

void OnFault(int sig, siginfo_t* info, void* /*context*/) {
  const int savedErrno = errno;
  // kill(), sigqueue() or tgkill() from another process; a fault has a
  // positive code, a signal the program raised its own pid.
  const bool sent = info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
  // A kill from a shell has code 0 and a foreign pid, so it is just noted; abort's SIGABRT carries
  // our own pid and goes on below.
  if (sent) {
    Note(sig);
    errno = savedErrno;
    return;
  }
  GiveBackNow();
  // The earlier action takes it from here: a fault happens again when this
  // returns; a signal the program raised is raised again.
  ::sigaction(sig, &gEarlier[static_cast<std::size_t>(sig)], nullptr);
  // The signal is blocked while its handler runs, so the raised one waits until this returns and
  // then meets the earlier action.
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
  errno = savedErrno;
}

}  // namespace

Result<Done> SignalHandlers::Install() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return Failure{"cannot create a pipe for signals"};
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  gBreak = 0;
  gTerminate = 0;
  gResize = 0;
  gContinue = 0;
  gWakeWrite = wakeWrite_;
  for (const int sig : CaughtSignals()) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (IsFault(sig)) {
      action.sa_sigaction = OnFault;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
      action.sa_handler = OnSignal;
      action.sa_flags = 0;  // waits are woken, not restarted
    }
    ::sigaction(sig, &action, &gEarlier[static_cast<std::size_t>(sig)]);
  }
  installed_ = true;
  return Done{};
}

void SignalHandlers::Restore() {
  if (!installed_) return;
  installed_ = false;
  ForgetGiveBack();
  for (const int sig : CaughtSignals()) {
    ::sigaction(sig, &gEarlier[static_cast<std::size_t>(sig)], nullptr);
  }
  // Forgotten before the pipe is closed, so that Wake cannot write to a descriptor number that has
  // been reused.
  gWakeWrite = -1;
  ::close(wakeRead_);
  ::close(wakeWrite_);
  wakeRead_ = wakeWrite_ = -1;
}

void SignalHandlers::Drain() const {
  char buffer[64];
  while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

void SignalHandlers::PrepareGiveBack(int fd, std::string_view bytes, const struct termios& modes,
                                     int speakerFd) {
  // Lowered before the values change and raised after the last one; otherwise a fault in between
  // could use a mixture of old and new.
  gGiveBackReady = 0;
  gGiveBackFd = fd;
  gGiveBackLength = std::min(bytes.size(), gGiveBack.size());
  std::memcpy(gGiveBack.data(), bytes.data(), gGiveBackLength);
  gGiveBackModes = modes;
  gSpeakerFd = speakerFd;
  gGiveBackReady = 1;
}

void SignalHandlers::ForgetGiveBack() {
  gGiveBackReady = 0;
}

// A flag and not a count: two SIGINTs before a call give one true.
bool TakeBreakSignal() {
  if (!gBreak) return false;
  gBreak = 0;
  return true;
}

bool BreakSignalPending() {
  return gBreak != 0;
}

bool TakeResizeSignal() {
  if (!gResize) return false;
  gResize = 0;
  return true;
}

bool TakeContinueSignal() {
  if (!gContinue) return false;
  gContinue = 0;
  return true;
}

int TerminatingSignal() {
  // Not cleared, so each later check sees the same signal and the program cannot miss its end.
  return gTerminate;
}

}  // namespace kalderun

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "terminal/signals.h"

namespace kalderun {
namespace {

// What a child that installed the handlers wrote to the "terminal" (a
// pipe) and how it ended, after `act`.
struct Outcome {
  std::string written;
  int status = 0;
};

template <typename Act>
Outcome InChild(Act act) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const struct rlimit noCore {};  // a crash here is meant: no core file
    ::setrlimit(RLIMIT_CORE, &noCore);
    SignalHandlers handlers;
    if (!handlers.Install()) ::_exit(120);
    handlers.PrepareGiveBack(fds[1], "GIVEN BACK", termios{}, -1);
    act(handlers);
    ::_exit(0);
  }
  ::close(fds[1]);
  Outcome outcome;
  char buffer[64];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
    outcome.written.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  ::waitpid(pid, &outcome.status, 0);
  return outcome;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A crash gives the terminal back in the handler, then ends as it would
// have: by the signal (or the sanitizer's report).
TEST(TerminalSignals, RealFaultGivesTheTerminalBackAndGoesOn) {
  const Outcome segv = InChild([](SignalHandlers&) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  });
  if (!kSanitized) {
    EXPECT_EQ(segv.written, "GIVEN BACK");
    ASSERT_TRUE(WIFSIGNALED(segv.status));
    EXPECT_EQ(WTERMSIG(segv.status), SIGSEGV);
  } else {
    // The sanitizer keeps SIGSEGV to itself and reports the fault.
    EXPECT_FALSE(WIFEXITED(segv.status) && WEXITSTATUS(segv.status) == 0);
  }

  const Outcome abort = InChild([](SignalHandlers&) { std::abort(); });
  EXPECT_EQ(abort.written, "GIVEN BACK");
  ASSERT_TRUE(WIFSIGNALED(abort.status));
  EXPECT_EQ(WTERMSIG(abort.status), SIGABRT);
}

// Other signals only note themselves: the back end ends the program at its
// next call, with the terminal given back there.
TEST(TerminalSignals, OtherSignalsAreNotedForTheBackEnd) {
  const Outcome noted = InChild([](SignalHandlers& handlers) {
    ::raise(SIGUSR1);
    ::raise(SIGTERM);  // the first one counts
    ::raise(SIGINT);
    ::raise(SIGWINCH);
    ::raise(SIGCONT);
    char byte = 0;
    const bool woken = ::read(handlers.WakeFd(), &byte, 1) == 1;
    const bool taken = TerminatingSignal() == SIGUSR1 && TakeBreakSignal() && !TakeBreakSignal() &&
                       TakeResizeSignal() && TakeContinueSignal() && !TakeContinueSignal() &&
                       TerminatingSignal() == SIGUSR1;
    ::_exit(woken && taken ? 7 : 8);
  });
  EXPECT_EQ(noted.written, "");
  ASSERT_TRUE(WIFEXITED(noted.status));
  EXPECT_EQ(WEXITSTATUS(noted.status), 7);
}

// After Restore the earlier handlers are back (here: the default action).
TEST(TerminalSignals, RestorePutsTheEarlierHandlersBack) {
  const Outcome restored = InChild([](SignalHandlers& handlers) {
    handlers.Restore();
    ::raise(SIGUSR2);
  });
  EXPECT_EQ(restored.written, "");
  ASSERT_TRUE(WIFSIGNALED(restored.status));
  EXPECT_EQ(WTERMSIG(restored.status), SIGUSR2);
}

}  // namespace
}  // namespace kalderun

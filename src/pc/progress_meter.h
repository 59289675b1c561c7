// The progress line of a long run on standard error: drawn when the error
// output is a terminal (or --progress asks for it), redrawn in place at
// most a few times a second, and taken away before any other message and at
// the end. Its text and pace are calc/progress.h's; this writes them.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "calc/progress.h"

namespace kalderun {

// --progress, --no-progress, or neither.
enum class ProgressChoice { kAuto, kOn, kOff };

// Seconds on the monotonic clock.
double MonotonicSeconds();

class ProgressMeter {
 public:
  using Clock = std::function<double()>;  // seconds

  // A meter drawing on `fd` for `command` ("kalderun cells"). kAuto draws
  // when `fd` is a terminal and `quiet` is false (the caller's standard
  // output is that terminal, or a person types the input there); kOn always
  // (plain lines, one a second, into what is not a terminal); kOff never.
  // On a terminal with NO_COLOR set or TERM=dumb the line is redrawn with
  // a carriage return and blanks alone, else the rest of the row is erased.
  // The clock is `clock`, or without one the process's (SetProgressClock).
  ProgressMeter(int fd, ProgressChoice choice, bool quiet, std::string command, Clock clock = {});
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  bool On() const { return on_; }
  // A new stage of work: `what` ("drawing pages"), its items in all when
  // known, else the extent that Step's position estimates the share done
  // by (an input file's bytes), when known. The count, the rate and the
  // time left begin again from now.
  void Begin(std::string what, std::optional<long long> total = std::nullopt,
             std::optional<long long> extent = std::nullopt);
  // `done` items so far, and how far into the extent they reach. Cheap: the
  // clock is read only every so many calls, more of them the faster they
  // come.
  void Step(long long done, long long position = 0) {
    if (!on_ || --countdown_ > 0) return;
    Check(done, position);
  }
  // The same, with the clock read now: for a run about to wait (for more
  // input), whose line would otherwise stand still until the next step
  // that reads it, however long the wait.
  void Poll(long long done, long long position = 0) {
    if (on_) Check(done, position);
  }
  // Takes the line away (it comes back at the next line due). Safe from
  // any thread.
  void Clear();
  // The end of the run's work: the line is taken away for good.
  void End();

  // Takes the line of the meter drawing on `fd`, if one is, away before a
  // message is written there, and holds it away (and the meter alive) until
  // the lock returned is let go: hold it while the message is written.
  // Safe from any thread.
  [[nodiscard]] static std::unique_lock<std::mutex> BeforeMessage(int fd);

 private:
  void Check(long long done, long long position);
  void WriteLocked(const std::string& bytes);
  void ClearLocked();

  int fd_;
  bool on_ = false;
  bool terminal_ = false;  // redrawn in place, else plain lines
  bool plain_ = false;     // NO_COLOR or TERM=dumb: no escape sequence
  std::size_t width_ = 80;
  std::string command_;
  std::string what_;
  std::optional<long long> total_;
  std::optional<long long> extent_;
  Clock clock_;
  double start_ = 0;
  double lastCheck_ = 0;
  long long stride_ = 1;
  long long countdown_ = 1;
  ProgressPace pace_;
  // Where the work stood at the lines drawn of the last few seconds, and at
  // its first step: its pace is taken over them.
  struct Sample {
    double at;
    long long done;
    double share;
  };
  std::deque<Sample> samples_;
  std::size_t shown_ = 0;  // bytes of the line on the terminal now
};

// The clock of the meters made from now on without one of their own: for a
// test that drives the time; an empty one puts MonotonicSeconds back.
void SetProgressClock(ProgressMeter::Clock clock);

}  // namespace kalderun

// The progress line of a long run: its text from the counts and the time,
// and when it is due. Pure: the caller reads the clock and writes the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalderun {

// What a run has done so far.
struct ProgressFigures {
  std::string_view command;        // "kalderun cells"
  std::string_view what;           // "drawing pages"
  long long done = 0;              // items done, 0 or more
  std::optional<long long> total;  // items in all, when known
  // The share of the work done, 0 to 1, when the total is not known but can
  // be estimated (the bytes of an input file read).
  std::optional<double> share;
  // The pace: the items done and the share gained over the last `seconds`
  // (0: no pace yet).
  double seconds = 0;
  long long paceDone = 0;
  double paceShare = 0;
};

// "kalderun cells: drawing pages 120 of 901 (13%), 3.1/s, about 4 min 10 s
// left": the count (of the total when known, else with the estimated share
// in per cent), the rate at the pace once it spans any time, and the time
// left at that pace once it spans a second and some work is done. Every
// control byte escaped (EscapeControls); cut to at most `width` bytes (0:
// no line).
std::string ProgressText(const ProgressFigures& figures, std::size_t width);

// A time left as a person reads it, rounded up: "7 s", "4 min 10 s",
// "2 h 05 min". Negative counts as 0.
std::string DurationText(double seconds);

// When a line is due: the first once `delay` seconds have passed, then at
// most one each `period` seconds.
class ProgressPace {
 public:
  static constexpr double kDelay = 0.5;
  static constexpr double kPeriod = 0.25;
  explicit ProgressPace(double delay = kDelay, double period = kPeriod)
      : next_(delay), period_(period) {}
  // True, once, when a line is due at `seconds` since the work began.
  bool Due(double seconds) {
    if (seconds < next_) return false;
    next_ = seconds + period_;
    return true;
  }

 private:
  double next_;
  double period_;
};

}  // namespace kalderun

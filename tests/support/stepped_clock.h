// A clock for the progress meters that moves on an eighth of a second
// (exact in binary) at every reading, so that the first line is due at the
// fourth; the process's clock is put back when it goes.
#pragma once

#include "pc/progress_meter.h"

namespace kalderun::test {

class SteppedClock {
 public:
  SteppedClock() {
    SetProgressClock([this] { return seconds_ += 0.125; });
  }
  ~SteppedClock() { SetProgressClock({}); }
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

 private:
  double seconds_ = 0;
};

}  // namespace kalderun::test

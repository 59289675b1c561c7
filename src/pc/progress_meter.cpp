#include "pc/progress_meter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace kalderun {

namespace {

// The line and the messages written beside it, one at a time from any
// thread; and the meter drawing now, so that a message can take its line
// away first. One run draws one at a time; a second one is left alone.
std::mutex gLineMutex;
ProgressMeter* gActive = nullptr;  // under gLineMutex
std::atomic<int> gActiveFd{-1};    // its descriptor, to be read without the lock

// The clock is read after so many steps, fewer when they come slowly:
// about one read each few milliseconds, never fewer than one a step.
constexpr double kFastCheck = 0.002;
constexpr double kSlowCheck = 0.02;
constexpr long long kMostStride = 1 << 14;
// The pace is taken over about so many seconds.
constexpr double kPaceSeconds = 5;

std::mutex gClockMutex;
ProgressMeter::Clock gClock;  // empty: MonotonicSeconds

void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a progress line that cannot be written is no failure
    }
  }
}

}  // namespace

void SetProgressClock(ProgressMeter::Clock clock) {
  const std::lock_guard<std::mutex> lock(gClockMutex);
  gClock = std::move(clock);
}

double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ProgressMeter::ProgressMeter(int fd, ProgressChoice choice, bool quiet, std::string command,
                             Clock clock)
    : fd_(fd), command_(std::move(command)), clock_(std::move(clock)) {
  if (!clock_) {
    const std::lock_guard<std::mutex> lock(gClockMutex);
    clock_ = gClock ? gClock : Clock(MonotonicSeconds);
  }
  terminal_ = ::isatty(fd) == 1;
  on_ = choice == ProgressChoice::kOn || (choice == ProgressChoice::kAuto && terminal_ && !quiet);
  if (!on_) return;
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  plain_ = (noColor != nullptr && *noColor != '\0') ||
           (term != nullptr && std::string_view(term) == "dumb");
  if (terminal_) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) width_ = size.ws_col;
  } else {
    pace_ = ProgressPace(ProgressPace::kDelay, 1);
    width_ = 200;
  }
  start_ = lastCheck_ = clock_();
  const std::lock_guard<std::mutex> lock(gLineMutex);
  if (gActive == nullptr) {
    gActive = this;
    gActiveFd = fd;
  }
}

ProgressMeter::~ProgressMeter() {
  End();
  const std::lock_guard<std::mutex> lock(gLineMutex);
  if (gActive == this) {
    gActive = nullptr;
    gActiveFd = -1;
  }
}

void ProgressMeter::Begin(std::string what, std::optional<long long> total,
                          std::optional<long long> extent) {
  if (!on_) return;
  what_ = std::move(what);
  total_ = total;
  extent_ = extent && *extent > 0 ? extent : std::nullopt;
  start_ = lastCheck_ = clock_();
  pace_ = terminal_ ? ProgressPace() : ProgressPace(ProgressPace::kDelay, 1);
  stride_ = countdown_ = 1;
  samples_.clear();
}

void ProgressMeter::Check(long long done, long long position) {
  const double now = clock_();
  const double since = now - lastCheck_;
  lastCheck_ = now;
  if (since < kFastCheck && stride_ < kMostStride) {
    stride_ *= 2;
  } else if (since > kSlowCheck && stride_ > 1) {
    stride_ /= 2;
  }
  countdown_ = stride_;
  const double share =
      extent_ ? static_cast<double>(position) / static_cast<double>(*extent_) : 0.0;
  // The pace starts at the first step, not before: a slow first item (a
  // sheet's area page) would make the rest look slow.
  if (samples_.empty()) samples_.push_back({now, done, share});
  if (!pace_.Due(now - start_)) return;
  const Sample& from = samples_.front();
  ProgressFigures figures;
  figures.command = command_;
  figures.what = what_;
  figures.done = done;
  figures.total = total_;
  if (extent_) figures.share = share;
  figures.seconds = now - from.at;
  figures.paceDone = done - from.done;
  figures.paceShare = share - from.share;
  samples_.push_back({now, done, share});
  while (samples_.size() > 2 && now - samples_[1].at >= kPaceSeconds) samples_.pop_front();
  // One column is left free, so that the terminal never wraps the line.
  const std::string text = ProgressText(figures, width_ - 1);
  const std::lock_guard<std::mutex> lock(gLineMutex);
  if (!terminal_) {
    WriteLocked(text + "\n");
    return;
  }
  std::string bytes = "\r" + text;
  if (plain_) {
    if (shown_ > text.size()) bytes.append(shown_ - text.size(), ' ');
  } else {
    bytes += "\x1b[K";
  }
  WriteLocked(bytes);
  shown_ = text.size();
}

void ProgressMeter::WriteLocked(const std::string& bytes) {
  WriteAllTo(fd_, bytes);
}

void ProgressMeter::ClearLocked() {
  if (!terminal_ || shown_ == 0) return;
  if (plain_) {
    WriteLocked("\r" + std::string(shown_, ' ') + "\r");
  } else {
    WriteLocked("\r\x1b[K");
  }
  shown_ = 0;
}

void ProgressMeter::Clear() {
  const std::lock_guard<std::mutex> lock(gLineMutex);
  ClearLocked();
}

void ProgressMeter::End() {
  if (!on_) return;
  Clear();
  on_ = false;
}

std::unique_lock<std::mutex> ProgressMeter::BeforeMessage(int fd) {
  if (gActiveFd.load() != fd) return {};
  std::unique_lock<std::mutex> lock(gLineMutex);
  if (gActive != nullptr && gActive->fd_ == fd) gActive->ClearLocked();
  return lock;
}

}  // namespace kalderun

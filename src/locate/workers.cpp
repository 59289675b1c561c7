/*
 * Shares the indices of one job between a set of waiting threads and the caller. Run publishes the
 * job under mutex_, wakes the threads and takes pieces itself, while Work joins through busy_ and
 * claims indices from next_. Run returns once busy_ is back to 0, so calls to Run must not
 * overlap.
 */
#include "locate/workers.h"

#include <sched.h>

#include <system_error>

namespace kalderun::locate {

Workers::Workers(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there are do the work
    }
  }
}

Workers::~Workers() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Workers::Take(const std::function<void(std::size_t)>& piece, std::size_t count) {
  // With count 3 and two threads, the counter hands out 0, 1 and 2 once each, then 3 and 4, which
  // end the loops.
  for (std::size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) piece(i);
}

void Workers::Run(std::size_t count, const std::function<void(std::size_t)>& piece) {
  if (threads_.empty() || count < 2) {
    for (std::size_t i = 0; i < count; ++i) piece(i);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    piece_ = &piece;
    count_ = count;
    next_ = 0;
    ++job_;
  }
  wake_.notify_all();
  Take(piece, count);
  std::unique_lock lock(mutex_);
  // A thread that joined the job is done only when it has left it; one
  // that wakes after this finds the job gone.
  done_.wait(lock, [this] { return busy_ == 0; });
  piece_ = nullptr;
  count_ = 0;
}

void Workers::Work() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || job_ != seen; });
    if (stop_) return;
    seen = job_;
    if (piece_ == nullptr) continue;
    const std::function<void(std::size_t)>& piece = *piece_;
    const std::size_t count = count_;
    // Counted before the lock is released, so Run cannot return while this thread still uses the
    // caller's function.
    ++busy_;
    lock.unlock();
    Take(piece, count);
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

std::size_t AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask can be smaller than the machine's processor count, which serves only as the
  // fallback.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace kalderun::locate

// Threads that share out the pieces of one job at a time, the caller's
// thread among them: for answering many targets at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kalderun::locate {

class Workers {
 public:
  // `threads` besides the caller's (0: the caller does every piece), or as
  // many as the system gives.
  explicit Workers(std::size_t threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Calls piece(i) once for every i in [0, count), each on one of the
  // threads, and returns when every call has returned. `piece` must not
  // throw.
  void Run(std::size_t count, const std::function<void(std::size_t)>& piece);

 private:
  void Work();
  // Takes pieces of the current job until none is left.
  void Take(const std::function<void(std::size_t)>& piece, std::size_t count);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* piece_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t busy_ = 0;   // threads in the job
  std::uint64_t job_ = 0;  // which job: a thread joins each once
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// The processors this process may run on (at least 1).
std::size_t AvailableProcessors();

}  // namespace kalderun::locate

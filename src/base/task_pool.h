// A small pool of worker threads for splitting one stage's work: tasks may submit more
// tasks, and the thread that waits runs tasks too.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/options.h"

namespace idxfmt {

// Blocks the signals that come from outside (all but those a fault raises) while alive:
// a thread started meanwhile keeps them blocked, so that a stop is handled by the
// thread that writes the transcript and never while it empties a buffer.
class outside_signals_blocked {
 public:
  outside_signals_blocked();
  ~outside_signals_blocked();
  outside_signals_blocked(const outside_signals_blocked&) = delete;
  outside_signals_blocked& operator=(const outside_signals_blocked&) = delete;

 private:
  sigset_t saved_;
};

class task_pool {
 public:
  // threads counts the calling thread: threads - 1 workers are started (fewer if the
  // system refuses more).
  explicit task_pool(int threads);
  ~task_pool();
  task_pool(const task_pool&) = delete;
  task_pool& operator=(const task_pool&) = delete;

  // The number of threads that run tasks, the waiting one included.
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  void submit(std::function<void()> task);
  // Runs tasks until every task submitted so far, and every task those submitted, has
  // finished; then rethrows the first exception a task let out, if any.
  void wait();

 private:
  void work();
  // Runs the oldest queued task with the lock released; the lock is held on return.
  void run_front(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> tasks_;
  std::size_t unfinished_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

// The threads a run uses by default: the processors this process may run on, at most 8.
int default_thread_count();

// The threads a run's options ask for: --threads, or the default.
inline int run_threads(const run_options& options) {
  return options.threads > 0 ? options.threads : default_thread_count();
}

// Runs work(from, to) over [0, count) in pieces on the pool (about four a thread), or at
// once on this thread without one.
template <class Work>
void in_pieces(task_pool* pool, std::size_t count, const Work& work) {
  if (pool == nullptr) {
    work(std::size_t{0}, count);
    return;
  }
  const auto threads = static_cast<std::size_t>(pool->threads());
  const std::size_t piece = std::max<std::size_t>(count / (threads * 4), 1);
  for (std::size_t from = 0; from < count; from += piece) {
    const std::size_t to = std::min(count, from + piece);
    pool->submit([&work, from, to] { work(from, to); });
  }
  pool->wait();
}

}  // namespace idxfmt

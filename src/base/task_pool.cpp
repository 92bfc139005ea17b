// The worker pool: one queue under one lock; tasks are few and large, so the lock is
// never the bottleneck.
#include "base/task_pool.h"

#include <algorithm>
#include <system_error>

#include <pthread.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace idxfmt {

// Blocks every signal except the six fault signals listed, saving the old mask for the destructor;
// fault signals stay deliverable to the thread that raised them.
outside_signals_blocked::outside_signals_blocked() {
  sigset_t outside;
  sigfillset(&outside);
  for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&outside, fault);
  ::pthread_sigmask(SIG_BLOCK, &outside, &saved_);
}

outside_signals_blocked::~outside_signals_blocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

task_pool::task_pool(int threads) {
  // New threads inherit this thread's mask, so each worker starts with outside signals blocked;
  // the mask is restored when the constructor returns.
  outside_signals_blocked stops_left_to_this_thread;
  for (int k = 1; k < threads; ++k) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // threads() counts only workers actually started, so a pool of 4 that starts one worker
      // reports 2.
      break;  // the threads started so far do the work
    }
  }
}

task_pool::~task_pool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so a worker cannot check the predicate and then miss this notification.
    stopping_ = true;
  }
  queued_.notify_all();
  // Workers return only once the queue is empty, so queued tasks still run before the pool is
  // gone.
  for (std::thread& t : workers_) t.join();
}

void task_pool::submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    ++unfinished_;
  }
  queued_.notify_one();
}

void task_pool::run_front(std::unique_lock<std::mutex>& lock) {
  std::function<void()> task = std::move(tasks_.front());
  tasks_.pop_front();
  lock.unlock();
  std::exception_ptr error;
  try {
    task();
  } catch (...) {
    error = std::current_exception();
  }
  // The task, and whatever it captured, is destroyed before the lock is retaken.
  task = nullptr;
  lock.lock();
  // Only the first exception is kept for wait() to rethrow.
  if (error && !error_) error_ = error;
  if (--unfinished_ == 0) finished_.notify_all();
}

void task_pool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping
    run_front(lock);
  }
}

void task_pool::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With no workers, every task runs here on the waiting thread.
  while (unfinished_ > 0) {
    if (!tasks_.empty()) {
      run_front(lock);
    } else {
      finished_.wait(lock, [this] { return unfinished_ == 0 || !tasks_.empty(); });
    }
  }
  if (error_) {
    std::exception_ptr error = error_;
    error_ = nullptr;
    std::rethrow_exception(error);
  }
}

int default_thread_count() {
  int n = 0;
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  // For example, 16 allowed processors give 8, and a count of 0 gives 1.
  return std::clamp(n, 1, 8);
}

}  // namespace idxfmt

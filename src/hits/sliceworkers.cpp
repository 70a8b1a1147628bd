// A few threads that take one job at a time, cut into slices.
#include "sliceworkers.h"

#include <algorithm>

namespace quorvel {

// Runs one job at a time as numbered slices: the caller does slice 0 itself while threads parked
// on a condition variable do the others, and a job number and a pending count under one mutex
// start and end each round.
unsigned rankingThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

SliceWorkers::~SliceWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SliceWorkers::work(std::size_t slice) {
  std::uint64_t done = 0;
  for (;;) {
    const std::function<void(std::size_t)>* job;
    {
      std::unique_lock lock(mutex_);
      // Comparing job numbers keeps a worker from repeating a job on a stray wakeup or missing one
      // announced before it waited.
      started_.wait(lock, [&] { return stopping_ || jobs_ != done; });
      if (stopping_) return;
      done = jobs_;
      job = job_;
    }
    (*job)(slice);
    {
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) finished_.notify_one();
    }
  }
}

void SliceWorkers::run(const std::function<void(std::size_t)>& job) {
  if (threads_ == 1) {
    job(0);
    return;
  }
  if (workers_.empty()) {
    for (std::size_t k = 1; k < threads_; ++k) workers_.emplace_back([this, k] { work(k); });
  }
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    pending_ = threads_ - 1;
    ++jobs_;
  }
  started_.notify_all();
  job(0);
  std::unique_lock lock(mutex_);
  // Workers hold only a pointer to the caller's job, so run must outlast them.
  finished_.wait(lock, [&] { return pending_ == 0; });
}

}  // namespace quorvel

// A few threads that take one job at a time, cut into slices.
#include "util/sliceworkers.h"

#include <algorithm>

namespace quorvel {

unsigned sliceThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

SliceWorkers::~SliceWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

namespace {

// Looks at `ready` this many times, a pause between, before a thread sleeps: some tens of
// microseconds.
constexpr int kSpins = 2000;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <class Ready>
bool spinUntil(Ready ready) {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (ready()) return true;
    pause();
  }
  return ready();
}

}  // namespace

void SliceWorkers::work(std::size_t slice) {
  std::uint64_t done = 0;
  for (;;) {
    auto ready = [&] { return stopping_.load() || jobs_.load() != done; };
    if (!spinUntil(ready)) {
      std::unique_lock lock(mutex_);
      started_.wait(lock, ready);
    }
    if (stopping_.load()) return;
    done = jobs_.load();
    (*job_)(slice);
    if (pending_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);  // the caller sleeps only under the lock
      finished_.notify_one();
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
  job_ = &job;
  pending_.store(threads_ - 1);
  {
    std::lock_guard lock(mutex_);  // a worker sleeps only under the lock
    jobs_.fetch_add(1);
  }
  started_.notify_all();
  job(0);
  auto finished = [&] { return pending_.load() == 0; };
  if (!spinUntil(finished)) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, finished);
  }
}

}  // namespace quorvel

// A few threads that take one job at a time, cut into slices.
#include "util/sliceworkers.h"

#include <algorithm>
#include <utility>

#include "util/threads.h"

namespace quorvel {

unsigned sliceThreads() { return threadsFor(4, 4); }

SliceWorkers::~SliceWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  jobReady_.notify_all();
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

void SliceWorkers::runSlice(std::size_t slice) {
  try {
    (*job_)(slice);
  } catch (...) {
    std::lock_guard lock(errorMutex_);
    if (!error_ || slice < errorSlice_) {
      error_ = std::current_exception();
      errorSlice_ = slice;
    }
  }
}

void SliceWorkers::work(std::size_t slice) {
  std::uint64_t done = 0;
  for (;;) {
    auto ready = [&] { return stopping_.load() || jobs_.load() != done; };
    if (!spinUntil(ready)) {
      std::unique_lock lock(mutex_);
      jobReady_.wait(lock, ready);
    }
    if (stopping_.load()) return;
    done = jobs_.load();
    runSlice(slice);
    if (pending_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);  // the caller sleeps only under the lock
      finished_.notify_one();
    }
  }
}

void SliceWorkers::run(const std::function<void(std::size_t)>& job) {
  job_ = &job;
  error_ = nullptr;
  if (threads_ > 1 && !started_) {
    started_ = true;
    for (std::size_t k = 1; k < threads_; ++k) {
      if (!startThread(workers_, [this, k] { work(k); })) break;
    }
  }
  const std::size_t helpers = workers_.size();
  if (helpers > 0) {
    pending_.store(helpers);
    {
      std::lock_guard lock(mutex_);  // a worker sleeps only under the lock
      jobs_.fetch_add(1);
    }
    jobReady_.notify_all();
  }
  // The caller's slice, then those of the threads that could not be started.
  runSlice(0);
  for (std::size_t k = helpers + 1; k < threads_; ++k) runSlice(k);
  if (helpers > 0) {
    auto finished = [&] { return pending_.load() == 0; };
    if (!spinUntil(finished)) {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, finished);
    }
  }
  job_ = nullptr;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace quorvel

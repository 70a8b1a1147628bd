// A few threads that take one job at a time, cut into slices: the caller's thread works on the
// first slice and a thread of its own on each of the others, and the job ends when all have. Jobs
// come a few hundred microseconds apart, about what waking a sleeping thread can take on a
// virtual machine: a thread waits for the next job, and the caller for the end of one, a while
// before it sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

class SliceWorkers {
 public:
  // For jobs of `threads` slices (at least one); the threads beyond the caller's start with the
  // first job. Where the system cannot start them all, the caller's thread takes the slices of
  // those that did not start, after its own.
  explicit SliceWorkers(unsigned threads) : threads_(threads == 0 ? 1 : threads) {}
  ~SliceWorkers();
  SliceWorkers(const SliceWorkers&) = delete;
  SliceWorkers& operator=(const SliceWorkers&) = delete;

  // The slices of a job.
  unsigned threads() const { return threads_; }

  // Calls job(k) for each slice k below threads(), job(0) on the caller's thread, and returns
  // when every call has. A call that throws does not stop the others: once all have returned, the
  // exception of the first slice that threw is thrown on the caller's thread.
  void run(const std::function<void(std::size_t)>& job);

 private:
  void work(std::size_t slice);
  // Runs slice `slice` of the job, keeping what it throws.
  void runSlice(std::size_t slice);

  unsigned threads_;
  std::vector<std::thread> workers_;
  bool started_ = false;  // the workers were started (as many as could be)
  std::mutex mutex_;
  std::condition_variable jobReady_, finished_;
  const std::function<void(std::size_t)>* job_ = nullptr;  // set before jobs_ counts it
  std::atomic<std::uint64_t> jobs_ = 0;  // the number of the job handed out last
  std::atomic<std::size_t> pending_ = 0;  // workers still on it
  std::atomic<bool> stopping_ = false;
  std::mutex errorMutex_;
  std::exception_ptr error_;  // of the lowest slice that threw in the job
  std::size_t errorSlice_ = 0;
};

// The threads a job of slices is spread over: the usable cores, at most four (beyond that the
// reading of the file, the scan or the writing sets the pace), at least one.
unsigned sliceThreads();

}  // namespace quorvel

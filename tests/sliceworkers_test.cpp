// Tests of the threads that share a job in slices: every slice runs once a job, on the threads
// given; a slice that throws, on the caller's thread or another, lets every other slice finish
// before the exception reaches the caller, and the workers take the next job as before.
#include "util/sliceworkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

TEST(SliceWorkers, RunsEverySliceOnceAJob) {
  for (const unsigned threads : {1u, 2u, 4u}) {
    SliceWorkers workers(threads);
    std::vector<std::atomic<int>> ran(threads);
    for (int job = 0; job < 50; ++job) {
      workers.run([&](std::size_t k) { ++ran[k]; });
    }
    for (unsigned k = 0; k < threads; ++k) EXPECT_EQ(ran[k], 50) << threads << " " << k;
  }
}

TEST(SliceWorkers, ASliceThatThrowsLetsTheOthersFinishFirst) {
  for (const std::size_t thrower : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(thrower);
    SliceWorkers workers(4);
    std::atomic<int> finished = 0;
    // Each slice holds the job's own state on the caller's stack: slices still running when the
    // exception leaves run() would read it after its scope.
    auto job = [&](std::size_t k) {
      if (k == thrower) throw std::runtime_error("slice " + std::to_string(k));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++finished;
    };
    try {
      workers.run(job);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "slice " + std::to_string(thrower));
    }
    EXPECT_EQ(finished, 3);
    // The workers are there for the next job.
    std::atomic<int> again = 0;
    workers.run([&](std::size_t) { ++again; });
    EXPECT_EQ(again, 4);
  }
}

TEST(SliceWorkers, TheLowestSliceThatThrowsIsTheOneRethrown) {
  SliceWorkers workers(4);
  try {
    workers.run([](std::size_t k) {
      if (k >= 2) throw std::runtime_error("slice " + std::to_string(k));
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "slice 2");
  }
}

}  // namespace
}  // namespace quorvel

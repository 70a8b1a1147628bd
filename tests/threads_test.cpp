// Tests of the thread toolkit: the count follows the process's CPU affinity; new threads start
// with the ending signals blocked; where the system can start no thread, jobs of slices and of
// parts are done whole on the caller's thread, in their order, and nothing aborts.
#include "util/threads.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "util/orderedparts.h"
#include "util/sliceworkers.h"

namespace quorvel {
namespace {

TEST(Threads, TheCountIsCappedByJobsCapAndCores) {
  const unsigned cores = usableCores();
  EXPECT_GE(cores, 1u);
  EXPECT_EQ(threadsFor(0), 1u);
  EXPECT_EQ(threadsFor(1), 1u);
  EXPECT_EQ(threadsFor(1000), std::min(cores, kMaxThreads));
  EXPECT_EQ(threadsFor(1000, 2), std::min(cores, 2u));
  EXPECT_EQ(threadsFor(3, 100), std::min(cores, 3u));
}

#if defined(__linux__)

// Runs `body` in a child process, which ends with the status `body` returns.
template <class Body>
int inChild(Body body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Threads, TheCountFollowsTheAffinityTheProcessIsGiven) {
  if (usableCores() < 2) GTEST_SKIP() << "one core";
  EXPECT_EQ(inChild([] {
              cpu_set_t set;
              CPU_ZERO(&set);
              CPU_SET(0, &set);
              CPU_SET(1, &set);
              if (sched_setaffinity(0, sizeof set, &set) != 0) return 2;
              if (usableCores() != 2) return 3;
              return threadsFor(100) == 2 && threadsFor(100, 1) == 1 ? 0 : 4;
            }),
            0);
}

TEST(Threads, ANewThreadHasTheEndingSignalsBlocked) {
  std::vector<std::thread> threads;
  std::atomic<int> blocked = 0;
  ASSERT_TRUE(startThread(threads, [&] {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
      blocked += sigismember(&mask, signal);
    }
  }));
  threads.front().join();
  EXPECT_EQ(blocked, 5);
  // The starting thread's own mask is as it was.
  sigset_t mine;
  pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0);
}

// The address space the process has mapped now, in bytes.
long mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// Leaves the process too little address space for the stack of a thread; false where that cannot
// be done (under a tool that maps the process's memory itself).
bool noRoomForThreads() {
  const long room = mappedBytes() + (2 << 20);
  const rlimit limit{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return false;
  std::vector<std::thread> probe;
  if (!startThread(probe, [] {})) return true;
  probe.front().join();
  return false;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(Threads, WithoutRoomForThreadsSlicesRunOnTheCaller) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  EXPECT_EQ(inChild([] {
              if (!noRoomForThreads()) return 0;  // nothing to test here
              SliceWorkers workers(4);
              int ran[4] = {};
              bool elsewhere = false;
              const auto caller = std::this_thread::get_id();
              for (int job = 0; job < 3; ++job) {
                workers.run([&](std::size_t k) {
                  ++ran[k];
                  elsewhere = elsewhere || std::this_thread::get_id() != caller;
                });
              }
              for (int k = 0; k < 4; ++k) {
                if (ran[k] != 3) return 10 + k;
              }
              return elsewhere ? 20 : 0;
            }),
            0);
}

TEST(Threads, WithoutRoomForThreadsPartsComeInOrderFromTheCaller) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  EXPECT_EQ(inChild([] {
              if (!noRoomForThreads()) return 0;
              struct Producer {
                std::size_t part;
                int left = 3;
                bool next(std::size_t& event) {
                  if (left == 0) return false;
                  --left;
                  event = part;
                  return true;
                }
              };
              OrderedParts<Producer, std::size_t> run(
                  5, 4, [](std::size_t part, std::size_t) { return Producer{part}; });
              std::size_t part = 0, event = 0, count = 0, last = 0;
              while (run.next(part, event)) {
                if (event != part || part < last) return 30;
                last = part;
                ++count;
              }
              return count == 15 ? 0 : 31;
            }),
            0);
}

#endif  // __linux__

}  // namespace
}  // namespace quorvel

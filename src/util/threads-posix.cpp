// The usable cores and the signal mask of new threads on POSIX systems.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <thread>

#include "util/threads.h"

namespace quorvel {

unsigned usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

namespace detail {

bool startMasked(std::vector<std::thread>& threads, std::function<void()>& body) {
  // A thread inherits the mask of the one that starts it: the signals are blocked around the start
  // and given back at once.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  struct Restore {
    sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  threads.emplace_back(std::move(body));
  return true;
}

}  // namespace detail
}  // namespace quorvel

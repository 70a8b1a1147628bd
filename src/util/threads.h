// How many threads a job of the run may have, and threads started so that a system that cannot
// start one gives the job fewer threads, never an abort.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace quorvel {

// The most threads any one job of a run uses.
inline constexpr unsigned kMaxThreads = 64;

// The cores the process may run on: those of its CPU affinity (sched_getaffinity, the process
// affinity mask on Windows), or the cores the system reports where there is none; at least 1.
unsigned usableCores();

// The one rule for how many threads a job has: the usable cores, no more than the `jobs` that may
// run at once nor `cap`, at least 1.
unsigned threadsFor(std::uint64_t jobs, unsigned cap = kMaxThreads);

// Starts `body` on a thread of its own, added to `threads`; false, with nothing added, when the
// system cannot start one (too little memory or address space, too many threads). The thread
// starts with the signals that end a run blocked, so that they reach the thread that watches for
// them: a file the run is writing is then removed as it must be.
bool startThread(std::vector<std::thread>& threads, std::function<void()> body);

}  // namespace quorvel

// The rule for how many threads a job has, and starting them.
#include "util/threads.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace quorvel {

unsigned threadsFor(std::uint64_t jobs, unsigned cap) {
  const std::uint64_t most = std::min<std::uint64_t>({usableCores(), cap, kMaxThreads, jobs});
  return static_cast<unsigned>(std::max<std::uint64_t>(most, 1));
}

namespace detail {
// Starts the thread with the signals that end a run blocked in it (threads-posix.cpp), or as it is.
bool startMasked(std::vector<std::thread>& threads, std::function<void()>& body);
}  // namespace detail

bool startThread(std::vector<std::thread>& threads, std::function<void()> body) {
  try {
    threads.reserve(threads.size() + 1);
    return detail::startMasked(threads, body);
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace quorvel

// The usable cores and new threads on Windows, where no signals are masked.
#include <windows.h>

#include <bit>
#include <thread>

#include "util/threads.h"

namespace quorvel {

unsigned usableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

namespace detail {

bool startMasked(std::vector<std::thread>& threads, std::function<void()>& body) {
  threads.emplace_back(std::move(body));
  return true;
}

}  // namespace detail
}  // namespace quorvel

// How far a search has come, for a progress line: written by the scans on any thread, read by
// the one that shows it.
#pragma once

#include <atomic>
#include <cstdint>

#include "rom/romscan.h"

namespace quorvel {

struct SearchProgress {
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> bytesTotal{0};  // 0 when it is not known (a folder, a pipe)
  std::atomic<std::uint64_t> partsDone{0};
  std::atomic<std::uint64_t> partsTotal{0};  // files of a folder; 0 for one file
  // The list of "-rank": how many of the hits ranked are written, once the writing has begun.
  std::atomic<std::uint64_t> listed{0};
  std::atomic<std::uint64_t> listTotal{0};  // 0 until the list is written

  // The list of `total` hits ranked is being written.
  void startListing(std::uint64_t total) {
    listed = 0;
    listTotal = total;
  }
};

// The watch of a scan that counts what it reads into `progress` (none when null) and stops when
// `stop` (if given) is set.
inline ScanWatch watchOf(SearchProgress* progress, const std::atomic<bool>* stop = nullptr) {
  return ScanWatch{stop, progress != nullptr ? &progress->bytesRead : nullptr};
}

// Counts a part of the input done, where a progress line is kept.
inline void partDone(SearchProgress* progress) {
  if (progress != nullptr) progress->partsDone.fetch_add(1);
}

}  // namespace quorvel

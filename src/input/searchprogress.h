// How far a search has come, for a progress line: written by the scans on any thread, read by
// the one that shows it.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvel {

struct SearchProgress {
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<std::uint64_t> bytesTotal{0};  // 0 when it is not known (a folder, a pipe)
  std::atomic<std::uint64_t> partsDone{0};
  std::atomic<std::uint64_t> partsTotal{0};  // files of a folder; 0 for one file
  std::atomic<unsigned> pass{1};             // "-rank" reads the input more than once

  // A new pass over the same input: its bytes and parts are counted again.
  void startPass(unsigned number) {
    bytesRead = 0;
    partsDone = 0;
    pass = number;
  }
};

}  // namespace quorvel

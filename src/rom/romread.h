// Reads occurrences of a ROM file again by offset, for reports and lists printed in another
// order than the scan found them in. Reads go through a block of the file kept in memory, so that
// neighbouring offsets cost one read between them; they are made by offset, past the file's
// stream, so that readers on several threads may read one file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "rom/romscan.h"
#include "util/result.h"

namespace quorvel {

class RomReader {
 public:
  // Reads `file`, which stays the caller's; `size` is its length.
  RomReader(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

  // The occurrence of `length` bytes at `offset`, with `context` bytes on either side where the
  // file has them; a read failure instead. The occurrence lies within the file.
  Status occurrenceAt(std::uint64_t offset, std::size_t length, std::size_t context,
                      Occurrence& out);

 private:
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

  std::FILE* file_;
  std::uint64_t size_;
  std::vector<std::uint8_t> block_;  // the file from blockStart_ on, in its first filled_ bytes
  std::uint64_t blockStart_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace quorvel

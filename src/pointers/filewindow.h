// Stretches of a file (or of any bytes read by offset) read through two blocks kept in memory, for
// the texts around a hit and the entries around a pointer: reads near one of the last two places
// cost nothing more, so that a table's entries and the texts they point at can be read in turn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "rom/bytespace.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

class FileWindow {
 public:
  // Reads `space`, which stays the caller's.
  explicit FileWindow(const ByteSpace& space) : space_(&space), size_(space.size()) {}
  // Reads `file`, which stays the caller's, up to `size` bytes (its size when the run opened it).
  FileWindow(std::FILE* file, std::uint64_t size)
      : own_(std::make_unique<FileSpace>(file, 0, size)), space_(own_.get()), size_(size) {}

  // The bytes [from, to) of the file, cut to its size; valid until the next call. The failure to
  // read them.
  Result<std::span<const std::uint8_t>> read(std::uint64_t from, std::uint64_t to);
  std::uint64_t size() const { return size_; }
  const ByteSpace& space() const { return *space_; }

 private:
  // The least a read from the file takes: a few KiB around what was asked for.
  static constexpr std::size_t kBlockSize = std::size_t{8} << 10;

  struct Block {
    std::vector<std::uint8_t> bytes;  // the file from `start` on
    std::uint64_t start = 0;
    std::uint64_t used = 0;           // when it last served a read
  };

  std::unique_ptr<FileSpace> own_;  // for a window made of a file
  const ByteSpace* space_;
  std::uint64_t size_;
  Block blocks_[2];
  std::uint64_t reads_ = 0;
};

}  // namespace quorvel

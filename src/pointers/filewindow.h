// Stretches of a file read by offset through two blocks kept in memory, for the texts around a hit
// and the entries around a pointer: reads near one of the last two places cost nothing more, so
// that a table's entries and the texts they point at can be read in turn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <variant>
#include <vector>

#include "util/message.h"

namespace quorvel {

class FileWindow {
 public:
  // Reads `file`, which stays the caller's, up to `size` bytes (its size when the run opened it).
  FileWindow(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

  // The bytes [from, to) of the file, cut to its size; valid until the next call. The failure to
  // read them.
  std::variant<std::span<const std::uint8_t>, SystemError> read(std::uint64_t from,
                                                                std::uint64_t to);
  std::uint64_t size() const { return size_; }
  std::FILE* file() const { return file_; }

 private:
  // The least a read from the file takes: a few KiB around what was asked for.
  static constexpr std::size_t kBlockSize = std::size_t{8} << 10;

  struct Block {
    std::vector<std::uint8_t> bytes;  // the file from `start` on
    std::uint64_t start = 0;
    std::uint64_t used = 0;           // when it last served a read
  };

  std::FILE* file_;
  std::uint64_t size_;
  Block blocks_[2];
  std::uint64_t reads_ = 0;
};

}  // namespace quorvel

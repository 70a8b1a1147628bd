// Stretches of a file read by offset through one block kept in memory, for the texts around a hit
// and the entries around a pointer: reads near the last one cost nothing more.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <variant>
#include <vector>

#include "message.h"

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
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

  std::FILE* file_;
  std::uint64_t size_;
  std::vector<std::uint8_t> block_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace quorvel

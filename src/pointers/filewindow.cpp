// Stretches of a file read by offset.
#include "pointers/filewindow.h"

#include <algorithm>
#include <utility>

namespace quorvel {

Result<std::span<const std::uint8_t>> FileWindow::read(std::uint64_t from, std::uint64_t to) {
  to = std::min(to, size_);
  from = std::min(from, to);
  ++reads_;
  for (Block& block : blocks_) {
    if (from >= block.start && to <= block.start + block.bytes.size() && !block.bytes.empty()) {
      block.used = reads_;
      return std::span<const std::uint8_t>(block.bytes.data() + (from - block.start),
                                           static_cast<std::size_t>(to - from));
    }
  }
  // The block used least lately takes a stretch from a little before `from` on, so that reads
  // that move back and forth around one place are served by it.
  Block& block = blocks_[0].used <= blocks_[1].used ? blocks_[0] : blocks_[1];
  const std::uint64_t start = from - std::min<std::uint64_t>(from, kBlockSize / 8);
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(size_ - start, std::max<std::uint64_t>(kBlockSize, to - start)));
  block.bytes.resize(want);
  if (Status read = space_->readAt(start, block.bytes.data(), want); !read.ok()) {
    block.bytes.clear();
    return std::move(read).error();
  }
  block.start = start;
  block.used = reads_;
  return std::span<const std::uint8_t>(block.bytes.data() + (from - start),
                                       static_cast<std::size_t>(to - from));
}

}  // namespace quorvel

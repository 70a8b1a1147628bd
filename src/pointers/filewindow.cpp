// Stretches of a file read by offset.
#include "pointers/filewindow.h"

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"

namespace quorvel {

std::variant<std::span<const std::uint8_t>, SystemError> FileWindow::read(std::uint64_t from,
                                                                           std::uint64_t to) {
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
  if (const int error = platform::seekFile(file_, start); error != 0) {
    block.bytes.clear();
    return systemError("Copying ROM into RAM", error);
  }
  errno = 0;
  const std::size_t got = std::fread(block.bytes.data(), 1, want, file_);
  if (got < want) {
    block.bytes.clear();
    if (std::ferror(file_)) return systemError("Copying ROM into RAM", errno != 0 ? errno : EIO);
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  block.start = start;
  block.used = reads_;
  return std::span<const std::uint8_t>(block.bytes.data() + (from - start),
                                       static_cast<std::size_t>(to - from));
}

}  // namespace quorvel

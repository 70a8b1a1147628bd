// Stretches of a file read by offset.
#include "filewindow.h"

#include <algorithm>
#include <cerrno>

#include "platform.h"

namespace quorvel {

std::variant<std::span<const std::uint8_t>, SystemError> FileWindow::read(std::uint64_t from,
                                                                           std::uint64_t to) {
  to = std::min(to, size_);
  from = std::min(from, to);
  if (from < start_ || to > start_ + filled_) {
    // A block from a little before `from` on, so that reads that move back and forth around one
    // place are served by it.
    const std::uint64_t start = from - std::min<std::uint64_t>(from, kBlockSize / 4);
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(size_ - start, std::max<std::uint64_t>(kBlockSize, to - start)));
    if (block_.size() < want) block_.resize(want);
    if (const int error = platform::seekFile(file_, start); error != 0) {
      return systemError("Copying ROM into RAM", error);
    }
    errno = 0;
    const std::size_t got = std::fread(block_.data(), 1, want, file_);
    if (got < want) {
      if (std::ferror(file_)) return systemError("Copying ROM into RAM", errno != 0 ? errno : EIO);
      return SystemError{"Copying ROM into RAM", "File shrank while being read"};
    }
    start_ = start;
    filled_ = got;
  }
  return std::span<const std::uint8_t>(block_.data() + (from - start_),
                                       static_cast<std::size_t>(to - from));
}

}  // namespace quorvel

// The decoder's reader of a space of bytes.
#include "unpack/spaceinput.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace quorvel {

SourceInput::SourceInput(const ByteSpace& source, std::size_t blockSize)
    : source_(source), blockSize_(blockSize) {}

void SourceInput::startAt(std::uint64_t offset) {
  failure_.reset();
  if (block_ && offset >= blockStart_ && offset < blockStart_ + filled_) {
    const auto from = static_cast<std::size_t>(offset - blockStart_);
    set(block_.get() + from, block_.get() + filled_);
    return;
  }
  // Nothing at hand: more() reads from `offset` on.
  blockStart_ = offset;
  filled_ = 0;
  set(nullptr, nullptr);
}

bool SourceInput::more() {
  if (failure_) return false;
  const std::uint64_t from = blockStart_ + filled_;
  if (from >= source_.size()) return false;
  if (!block_) {
    block_.reset(new (std::nothrow) std::uint8_t[blockSize_]);
    if (!block_) {
      failure_ = systemError("Allocating space for ROM in RAM", ENOMEM);
      return false;
    }
  }
  const auto length =
      static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, source_.size() - from));
  if (Status read = source_.readAt(from, block_.get(), length); !read.ok()) {
    failure_ = std::move(read).error();
    filled_ = 0;
    return false;
  }
  blockStart_ = from;
  filled_ = length;
  set(block_.get(), block_.get() + filled_);
  return true;
}

}  // namespace quorvel

// The finder's sources of bytes, and the decoder's reader of them.
#include "unpack/bytesource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <variant>

#include "platform/platform.h"

namespace quorvel {

std::optional<SystemError> MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::memcpy(into.data(), bytes_.data() + offset, into.size());
  return std::nullopt;
}

std::optional<SystemError> FileSource::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  const auto got = platform::readFileAt(file_, offset, into.data(), into.size());
  if (const int* error = std::get_if<int>(&got)) return systemError("Copying ROM into RAM", *error);
  if (std::get<std::size_t>(got) < into.size()) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  return std::nullopt;
}

SourceInput::SourceInput(ByteSource& source, std::size_t blockSize)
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
  if (auto error = source_.read(from, {block_.get(), length})) {
    failure_ = std::move(*error);
    filled_ = 0;
    return false;
  }
  blockStart_ = from;
  filled_ = length;
  set(block_.get(), block_.get() + filled_);
  return true;
}

}  // namespace quorvel

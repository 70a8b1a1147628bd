// Occurrences read again by offset, through one block of the file.
#include "rom/romread.h"

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"

namespace quorvel {

Status RomReader::occurrenceAt(std::uint64_t offset, std::size_t length, std::size_t context,
                               Occurrence& out) {
  const std::uint64_t from = offset > context ? offset - context : 0;
  const std::uint64_t to = std::min(size_, offset + length + context);
  if (from < blockStart_ || to > blockStart_ + filled_) {
    // A new block from the occurrence's context on: a whole one when the reads go on forwards
    // from the last block, so that hits that follow each other in the file are read once between
    // them, and the occurrence alone when they jump about, as ranked hits mostly do.
    const std::uint64_t start = from;
    const bool onwards = from >= blockStart_ && from < blockStart_ + filled_ + kBlockSize;
    const std::uint64_t wanted =
        onwards ? std::max<std::uint64_t>(kBlockSize, to - from) : to - from;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - start, wanted));
    // The room only grows, and is not cleared: each read fills what it uses.
    if (block_.size() < want) block_.resize(std::max(want, kBlockSize));
    // By offset, past the stream: readers on several threads may share the file.
    const auto read = platform::readFileAt(file_, start, block_.data(), want);
    if (!read.ok()) return systemError("Copying ROM into RAM", read.error().code);
    const std::size_t got = read.value();
    if (got < to - start) return SystemError{"Copying ROM into RAM", "File shrank while being read"};
    filled_ = got;
    blockStart_ = start;
  }
  auto at = [&](std::uint64_t position) {
    return block_.data() + static_cast<std::size_t>(position - blockStart_);
  };
  out.offset = offset;
  out.before.assign(at(from), at(offset));
  out.bytes.assign(at(offset), at(offset + length));
  out.after.assign(at(offset + length), at(to));
  return {};
}

}  // namespace quorvel

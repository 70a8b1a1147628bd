// Blocks of a file read ahead by threads of their own, handed on in the order of the file.
#include "input/readahead.h"

#include <algorithm>

#include "platform/platform.h"
#include "util/threads.h"

namespace quorvel {

ReadAhead::ReadAhead(std::FILE* file, std::uint64_t start, std::uint64_t end,
                     std::size_t blockBytes, bool threaded)
    : file_(file),
      start_(start),
      end_(end),
      blockBytes_(blockBytes),
      blocks_(end > start ? static_cast<std::size_t>((end - start + blockBytes - 1) / blockBytes)
                          : 0),
      threaded_(threaded && blocks_ > kAhead),
      buffers_(threaded_ ? kAhead + 1 : 1) {
  for (std::size_t i = 0; i < buffers_.size(); ++i) free_.push_back(i);
}

// The flag is set under the lock so that no reader misses it between testing and waiting. Joining
// comes before the members go, as a reader may still be filling a buffer.
ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& reader : readers_) reader.join();
}

ReadAhead::Filled ReadAhead::readBlock(std::size_t index, std::size_t buffer) {
  const std::uint64_t from = start_ + std::uint64_t{index} * blockBytes_;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes_, end_ - from));
  std::vector<std::uint8_t>& bytes = buffers_[buffer];
  bytes.resize(blockBytes_);
  Filled filled{buffer, 0, std::nullopt};
  const auto read = platform::readFileAt(file_, from, bytes.data(), want);
  if (!read.ok()) {
    filled.error = systemError("Copying ROM into RAM", read.error().code);
  } else if (read.value() < want) {
    filled.error = SystemError{"Copying ROM into RAM", "File shrank while being read"};
  } else {
    filled.size = want;
  }
  return filled;
}

void ReadAhead::readOn() {
  for (;;) {
    std::size_t index;
    std::size_t buffer;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || toRead_ >= blocks_ || !free_.empty(); });
      if (stopping_ || toRead_ >= blocks_) return;
      // Blocks are taken in ascending order, so later ones can never use up the buffers while the
      // one next() waits for is still untaken.
      index = toRead_++;
      buffer = free_.back();
      free_.pop_back();
    }
    Filled filled = readBlock(index, buffer);
    {
      std::lock_guard lock(mutex_);
      ready_.emplace(index, std::move(filled));
    }
    // Readers and the caller wait on the same variable; waking just one could wake the wrong one.
    changed_.notify_all();
  }
}

Result<std::optional<ReadAhead::Block>> ReadAhead::next() {
  if (failure_) return *failure_;
  if (next_ >= blocks_) return std::nullopt;
  const std::size_t index = next_;
  Filled filled;
  if (threaded_ && readers_.empty()) {
    // Readers that cannot be started leave the reading to this thread.
    for (std::size_t i = 0; i < kReaders; ++i) {
      if (!startThread(readers_, [this] { readOn(); })) break;
    }
    threaded_ = !readers_.empty();
  }
  if (!threaded_) {
    filled = readBlock(index, 0);
  } else {
    std::unique_lock lock(mutex_);
    if (held_) {
      free_.push_back(*held_);
      held_.reset();
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return ready_.count(index) != 0; });
    filled = std::move(ready_[index]);
    ready_.erase(index);
    held_ = filled.buffer;
  }
  // A failure stays what the caller is given: the blocks after it are not asked for.
  if (filled.error) {
    failure_ = std::move(filled.error);
    return *failure_;
  }
  ++next_;
  return Block{buffers_[filled.buffer].data(), filled.size,
               start_ + std::uint64_t{index} * blockBytes_};
}

}  // namespace quorvel

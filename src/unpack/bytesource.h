// The bytes of a file the stream finder reads, by offset: a file read where it is asked, or bytes
// in memory; and a forward reader of them for a decoder, a block at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "unpack/packedinput.h"
#include "util/message.h"

namespace quorvel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `into` with the bytes from `offset` on, all of which lie below size(); the failure to
  // read them otherwise.
  virtual std::optional<SystemError> read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Bytes held in memory, which stay the caller's.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<SystemError> read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A file read by offset, past its stream's buffer (platform::readFileAt): it stays the caller's,
// and `size` is its length when the run opened it. A file that is shorter now is a failure, and
// so is one that cannot be read by offset (a pipe). Finders on several threads may share one.
class FileSource final : public ByteSource {
 public:
  FileSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::optional<SystemError> read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::FILE* file_;
  std::uint64_t size_;
};

// The bytes of `source` from `start` on, `size` of them (all within it), as a source of their
// own: a file of a disc image's file system, say, whose streams count their offsets from the
// file's start.
class SubSource final : public ByteSource {
 public:
  SubSource(ByteSource& source, std::uint64_t start, std::uint64_t size)
      : source_(source), start_(start), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::optional<SystemError> read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    return source_.read(start_ + offset, into);
  }

 private:
  ByteSource& source_;
  std::uint64_t start_;
  std::uint64_t size_;
};

// A source read forwards from an offset, for a decoder: a block at a time, the block kept for
// the next start that lies in it.
class SourceInput final : public PackedInput {
 public:
  SourceInput(ByteSource& source, std::size_t blockSize);

  // The bytes from `offset` on come next; at most the source's size.
  void startAt(std::uint64_t offset);

  // The failure that ended the bytes early, if one did since the last startAt().
  const std::optional<SystemError>& failure() const { return failure_; }

 private:
  bool more() override;

  ByteSource& source_;
  std::size_t blockSize_;
  std::unique_ptr<std::uint8_t[]> block_;  // the source's bytes from blockStart_ on
  std::uint64_t blockStart_ = 0;
  std::size_t filled_ = 0;
  std::optional<SystemError> failure_;
};

}  // namespace quorvel

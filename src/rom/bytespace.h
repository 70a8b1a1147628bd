// Bytes read by offset: a file, a stretch of one (a file of a disc image), the user data of a
// disc's raw sectors, or bytes in memory. What the text around a hit, the pointer search and the
// finder of compressed streams read, on several threads at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/mapping.h"
#include "util/result.h"

namespace quorvel {

class ByteSpace {
 public:
  virtual ~ByteSpace() = default;
  // The bytes there are: the size the file had when the run opened it.
  virtual std::uint64_t size() const = 0;
  // Reads bytes [offset, offset + count) into `into`; the failure to read them, or that the file
  // shrank when they are not all there. Safe to call from several threads at once.
  virtual Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const = 0;
};

// Bytes [start, start + size) of `file`, which stays the caller's, read past its stream: the
// stream is not to be read meanwhile, and is left wherever the reads leave it.
class FileSpace : public ByteSpace {
 public:
  FileSpace(std::FILE* file, std::uint64_t start, std::uint64_t size)
      : file_(file), start_(start), size_(size) {}

  std::uint64_t size() const override { return size_; }
  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override;

 private:
  std::FILE* file_;
  std::uint64_t start_;
  std::uint64_t size_;
};

// The bytes of `file` (a regular file of `size` bytes, which stays the caller's) read through one
// mapping of them where the system maps files, so that many reads copy from the page cache with
// no call to the system; read as a FileSpace reads them elsewhere. A file that shrinks under the
// mapping is a failure of the read, as it is of FileSpace.
class MappedFileSpace : public ByteSpace {
 public:
  MappedFileSpace(std::FILE* file, std::uint64_t size);

  std::uint64_t size() const override { return size_; }
  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override;

 private:
  std::FILE* file_;
  std::uint64_t size_;
  platform::Mapping mapping_;
};

// Bytes held in memory, which stay the caller's.
class MemorySpace : public ByteSpace {
 public:
  explicit MemorySpace(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const override { return bytes_.size(); }
  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bytes [start, start + size) of `space` (all within it), as a space of their own: a file of a
// disc image's file system, whose offsets count from the file's start.
class SubSpace : public ByteSpace {
 public:
  SubSpace(const ByteSpace& space, std::uint64_t start, std::uint64_t size)
      : space_(space), start_(start), size_(size) {}

  std::uint64_t size() const override { return size_; }
  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override {
    return space_.readAt(start_ + offset, into, count);
  }

 private:
  const ByteSpace& space_;
  std::uint64_t start_;
  std::uint64_t size_;
};

}  // namespace quorvel

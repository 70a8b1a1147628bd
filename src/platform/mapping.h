// Read-only mappings of a regular file's bytes where the system has them (POSIX systems), so that
// a scan reads the page cache with no copy of its own; and the reads of them that the system
// cannot serve (a file that shrank under its mapping) turned into a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "util/message.h"

namespace quorvel::platform {

// The size of `file` when its bytes can be mapped: a regular file of some bytes, whose stream
// stands at its start unless `anywhere`; none otherwise, and always on systems where nothing is
// mapped.
std::optional<std::uint64_t> mappableSize(std::FILE* file, bool anywhere = false);

// What the offset of a mapping must be a multiple of.
std::size_t mappingAlignment();

class Mapping {
 public:
  Mapping() = default;
  ~Mapping() { reset(); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // Maps bytes [offset, offset + size) of `file`, offset a multiple of mappingAlignment(), in
  // place of what was mapped before; 0, or the errno value (nothing is mapped then).
  int map(std::FILE* file, std::uint64_t offset, std::size_t size);
  void reset();

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool held() const { return data_ != nullptr; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Runs body(context), which reads mapped bytes: false when a read of a mapping could not be
// served (the body ends there, without unwinding: see mapfault.h).
bool readMapped(void (*body)(void*), void* context);

// Why reading the mapping of `file` failed, `mappedSize` bytes of it having been mapped: the file
// shrank, or the device could not deliver a page. The prefix is "Copying ROM into RAM".
SystemError mappedReadError(std::FILE* file, std::uint64_t mappedSize);

}  // namespace quorvel::platform

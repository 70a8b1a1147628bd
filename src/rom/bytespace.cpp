// A stretch of a file read by offset.
#include "rom/bytespace.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace quorvel {

Status FileSpace::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
  if (offset > size_ || count > size_ - offset) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  const auto read = platform::readFileAt(file_, start_ + offset, into, count);
  if (!read.ok()) return systemError("Copying ROM into RAM", read.error().code);
  if (read.value() < count) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  return {};
}

MappedFileSpace::MappedFileSpace(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {
  const std::optional<std::uint64_t> mappable = platform::mappableSize(file, true);
  if (size > 0 && mappable && *mappable >= size && size <= SIZE_MAX) {
    if (mapping_.map(file, 0, static_cast<std::size_t>(size)) != 0) mapping_.reset();
  }
}

Status MappedFileSpace::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
  if (!mapping_.held()) return FileSpace(file_, 0, size_).readAt(offset, into, count);
  if (offset > size_ || count > size_ - offset) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  if (count == 0) return {};  // `into` may be null then
  struct Copy {
    const std::uint8_t* from;
    std::uint8_t* into;
    std::size_t count;
  } copy{mapping_.data() + offset, into, count};
  const bool read = platform::readMapped(
      [](void* context) {
        auto* held = static_cast<Copy*>(context);
        std::memcpy(held->into, held->from, held->count);
      },
      &copy);
  if (!read) return platform::mappedReadError(file_, size_);
  return {};
}

Status MemorySpace::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
  if (offset > bytes_.size() || count > bytes_.size() - offset) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  if (count > 0) std::copy_n(bytes_.data() + offset, count, into);
  return {};
}

}  // namespace quorvel

// A stretch of a file read by offset.
#include "rom/bytespace.h"

#include <algorithm>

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

Status MemorySpace::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
  if (offset > bytes_.size() || count > bytes_.size() - offset) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  std::copy_n(bytes_.data() + offset, count, into);
  return {};
}

}  // namespace quorvel

// Mappings on Windows: none are made, and every file is read into a buffer.
#include <cerrno>

#include "platform/mapping.h"

namespace quorvel::platform {

std::optional<std::uint64_t> mappableSize(std::FILE*, bool) { return std::nullopt; }

std::size_t mappingAlignment() { return 1; }

int Mapping::map(std::FILE*, std::uint64_t, std::size_t) { return ENOSYS; }

void Mapping::reset() {
  data_ = nullptr;
  size_ = 0;
}

bool readMapped(void (*body)(void*), void* context) {
  body(context);
  return true;
}

// Never asked for: nothing is mapped.
SystemError mappedReadError(std::FILE*, std::uint64_t) {
  return systemError("Copying ROM into RAM", EIO);
}

}  // namespace quorvel::platform

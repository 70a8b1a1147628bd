// Mappings of regular files on POSIX systems, with mmap, and the faults of reading them.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mapfault.h"
#include "platform/mapping.h"

namespace quorvel::platform {

std::optional<std::uint64_t> mappableSize(std::FILE* file, bool anywhere) {
  const int fd = fileno(file);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    return std::nullopt;
  }
  // A stream handed over part-way through is read on from where it stands.
  if (!anywhere && ftello(file) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::size_t mappingAlignment() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

int Mapping::map(std::FILE* file, std::uint64_t offset, std::size_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) return errno;
  reset();
  data_ = static_cast<const std::uint8_t*>(mapped);
  size_ = size;
  return 0;
}

void Mapping::reset() {
  if (data_ != nullptr) munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

bool readMapped(void (*body)(void*), void* context) { return runCatchingMapFaults(body, context); }

SystemError mappedReadError(std::FILE* file, std::uint64_t mappedSize) {
  return mapFaultError(fileno(file), mappedSize);
}

}  // namespace quorvel::platform

// The mapped window of RomScan on POSIX systems: a regular file is mapped a window at a time and
// scanned where the page cache holds it, with no copy into a buffer of our own.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/mapfault.h"
#include "rom/romscan.h"

namespace quorvel {
namespace {

// A mapped window spans this many chunks: mapping and unmapping cost per window, and the pages
// touched in it count as memory in use until it is unmapped. 16 MiB by default.
constexpr std::size_t kChunksPerWindow = 16;

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t roundUpToPage(std::size_t n) { return (n + pageSize() - 1) / pageSize() * pageSize(); }

}  // namespace

bool RomScan::startMapping() {
  const int fd = fileno(file_);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    return false;
  }
  // A stream handed over part-way through is read on from where it stands.
  if (ftello(file_) != 0) return false;
  fileSize_ = std::min(static_cast<std::uint64_t>(status.st_size), byteLimit_);
  // Room for the chunks after a start that page alignment may have moved back by up to a page.
  mappingSize_ =
      roundUpToPage(chunkSize_ * kChunksPerWindow + pattern_.length + 2 * context_) + pageSize();
  if (slideMapping(0)) return false;
  return true;
}

std::optional<SystemError> RomScan::slideMapping(std::size_t keepFrom) {
  const std::uint64_t target = base_ + keepFrom;
  const std::uint64_t start = target - target % pageSize();
  const std::uint64_t left = fileSize_ - start;
  const std::size_t size = left < mappingSize_ ? static_cast<std::size_t>(left) : mappingSize_;
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file_),
                      static_cast<off_t>(start));
  if (mapped == MAP_FAILED) return systemError("Copying ROM into RAM", errno);
  stopMapping();
  mapping_ = mapped;
  window_ = static_cast<const std::uint8_t*>(mapped);
  nextStart_ = static_cast<std::size_t>(base_ + nextStart_ - start);
  base_ = start;
  filled_ = size;
  total_ = start + size;
  atEnd_ = total_ == fileSize_;
  return std::nullopt;
}

void RomScan::stopMapping() {
  if (mapping_ != nullptr) munmap(mapping_, filled_);
  mapping_ = nullptr;
}

bool RomScan::readWindow(void (*body)(void*), void* context) {
  if (mapping_ == nullptr) {
    body(context);
    return true;
  }
  return runCatchingMapFaults(body, context);
}

SystemError RomScan::windowFault() const { return mapFaultError(fileno(file_), fileSize_); }

}  // namespace quorvel

// The pointer search streamed over a file: each block is searched for the positions it owns,
// with the bytes an entry reaches on either side kept from the blocks around it.
#include "pointerpass.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform.h"

namespace quorvel {
namespace {

void keep(std::vector<PointerHit>& found, std::size_t from, std::vector<PointerHit>& kept,
          std::uint64_t& count) {
  // Hits of one lowest byte come in no fixed order: by offset, then by format, within a block.
  std::sort(found.begin() + static_cast<std::ptrdiff_t>(from), found.end(),
            [](const PointerHit& a, const PointerHit& b) {
              if (a.offset != b.offset) return a.offset < b.offset;
              if (a.format != b.format) return a.format < b.format;
              return a.stride < b.stride;
            });
  count += found.size() - from;
  for (std::size_t i = from; i < found.size() && kept.size() < kMaxKeptPointers; ++i) {
    kept.push_back(found[i]);
  }
}

}  // namespace

std::variant<PointerPassResult, SystemError> searchFileForPointers(
    std::FILE* file, std::uint64_t size, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize) {
  PointerPassResult result;
  result.perTarget.assign(targets, 0);
  if (const int error = platform::seekFile(file, 0); error != 0) {
    return systemError("Copying ROM into RAM", error);
  }
  const std::size_t bufferSize = blockSize + kPointerReachBefore + kPointerReachAfter;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bufferSize]);
  if (!buffer) return systemError("Allocating space for ROM in RAM", ENOMEM);
  std::uint64_t base = 0;     // file offset of buffer[0]
  std::size_t filled = 0;
  std::size_t owned = 0;      // buffer index of the first position not yet searched
  std::uint64_t read = 0;
  std::vector<PointerHit> relative, exact;
  std::optional<PointerHit> lastCounted;
  for (;;) {
    const std::size_t room = static_cast<std::size_t>(
        std::min<std::uint64_t>(bufferSize - filled, size - read));
    errno = 0;
    const std::size_t got = room == 0 ? 0 : std::fread(buffer.get() + filled, 1, room, file);
    if (got < room) {
      if (std::ferror(file)) return systemError("Copying ROM into RAM", errno != 0 ? errno : EIO);
      return SystemError{"Copying ROM into RAM", "File shrank while being read"};
    }
    filled += got;
    read += got;
    const bool last = read == size;
    const std::size_t to = last ? filled : filled - std::min(filled, kPointerReachAfter);
    if (to > owned) {
      const std::size_t relativeFrom = relative.size(), exactFrom = exact.size();
      PointerQuery relativeOnly{query.relative, nullptr}, exactOnly{nullptr, query.targets};
      if (query.relative != nullptr) {
        searchPointers(relativeOnly, buffer.get(), filled, owned, to, base, relative);
      }
      if (query.targets != nullptr) {
        searchPointers(exactOnly, buffer.get(), filled, owned, to, base, exact);
      }
      keep(relative, relativeFrom, result.relative, result.relativeCount);
      keep(exact, exactFrom, result.exact, result.exactCount);
      // Only pointers in a table beside the text before or after theirs are counted: a value
      // holds a text's start by chance too (a 16-bit one every 32 KiB or so). Values that share
      // bytes and point at one text are one pointer read two ways (16-bit entries with equal
      // high bytes read in either byte order): counted once.
      for (std::size_t i = exactFrom; i < exact.size(); ++i) {
        const PointerHit& hit = exact[i];
        if (!hit.ordered) continue;
        const bool again = lastCounted && lastCounted->target == hit.target &&
                           hit.offset < lastCounted->offset + formatBytes(lastCounted->format);
        if (!again && hit.target < result.perTarget.size()) ++result.perTarget[hit.target];
        lastCounted = hit;
      }
      relative.clear();
      exact.clear();
      owned = to;
    }
    if (last) break;
    // Keep what the next positions reach back to, and the positions not yet searched.
    const std::size_t keepFrom = owned - std::min(owned, kPointerReachBefore);
    std::memmove(buffer.get(), buffer.get() + keepFrom, filled - keepFrom);
    filled -= keepFrom;
    owned -= keepFrom;
    base += keepFrom;
  }
  return result;
}

}  // namespace quorvel

// The pointer search over a file: each block is read by offset and searched for the positions it
// owns, with the bytes an entry reaches on either side; a few threads take a block each, and the
// hits are taken in file order.
#include "pointers/pointerpass.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "util/sliceworkers.h"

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
    std::size_t blockSize, unsigned threads) {
  return searchForPointers(FileSpace(file, 0, size), query, targets, blockSize, threads);
}

std::variant<PointerPassResult, SystemError> searchForPointers(
    const ByteSpace& space, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize, unsigned threads) {
  const std::uint64_t size = space.size();
  PointerPassResult result;
  result.perTarget.assign(targets, 0);
  const std::uint64_t blocks = size == 0 ? 0 : (size - 1) / blockSize + 1;
  SliceWorkers workers(static_cast<unsigned>(std::clamp<std::uint64_t>(blocks, 1, std::max(threads, 1u))));
  // What a thread makes of its block: the block's bytes with the reach around them, its hits,
  // and the failure to read it.
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::vector<PointerHit> relative, exact;
    std::optional<SystemError> failure;
  };
  const std::size_t bufferSize = blockSize + kPointerReachBefore + kPointerReachAfter;
  std::vector<Block> slots(workers.threads());
  for (Block& slot : slots) {
    slot.bytes.reset(new (std::nothrow) std::uint8_t[bufferSize]);
    if (!slot.bytes) return systemError("Allocating space for ROM in RAM", ENOMEM);
  }
  std::optional<PointerHit> lastCounted;
  for (std::uint64_t round = 0; round < blocks; round += workers.threads()) {
    // Each thread searches one block of the round, the positions it owns, with the bytes the
    // entries there reach into the blocks on either side.
    workers.run([&](std::size_t k) {
      Block& slot = slots[k];
      slot.relative.clear();
      slot.exact.clear();
      slot.failure.reset();
      const std::uint64_t block = round + k;
      if (block >= blocks) return;
      const std::uint64_t ownedFrom = block * blockSize;
      const std::uint64_t ownedTo = std::min<std::uint64_t>(size, ownedFrom + blockSize);
      const std::uint64_t from = ownedFrom - std::min<std::uint64_t>(ownedFrom, kPointerReachBefore);
      const std::uint64_t to = std::min<std::uint64_t>(size, ownedTo + kPointerReachAfter);
      const std::size_t want = static_cast<std::size_t>(to - from);
      if (Status read = space.readAt(from, slot.bytes.get(), want); !read.ok()) {
        slot.failure = std::move(read).error();
        return;
      }
      const auto ownedStart = static_cast<std::size_t>(ownedFrom - from);
      const auto ownedEnd = static_cast<std::size_t>(ownedTo - from);
      PointerQuery relativeOnly{query.relative, nullptr}, exactOnly{nullptr, query.targets};
      if (query.relative != nullptr) {
        searchPointers(relativeOnly, slot.bytes.get(), want, ownedStart, ownedEnd, from,
                       slot.relative);
      }
      if (query.targets != nullptr) {
        searchPointers(exactOnly, slot.bytes.get(), want, ownedStart, ownedEnd, from, slot.exact);
      }
    });
    // The blocks' hits in file order, as one pass over the file would find them.
    for (Block& slot : slots) {
      if (slot.failure) return std::move(*slot.failure);
      keep(slot.relative, 0, result.relative, result.relativeCount);
      keep(slot.exact, 0, result.exact, result.exactCount);
      // Only pointers in a table beside the text before or after theirs are counted: a value
      // holds a text's start by chance too (a 16-bit one every 32 KiB or so). Values that share
      // bytes and point at one text are one pointer read two ways (16-bit entries with equal
      // high bytes read in either byte order): counted once.
      for (const PointerHit& hit : slot.exact) {
        if (!hit.ordered) continue;
        const bool again = lastCounted && lastCounted->target == hit.target &&
                           hit.offset < lastCounted->offset + formatBytes(lastCounted->format);
        if (!again && hit.target < result.perTarget.size()) ++result.perTarget[hit.target];
        lastCounted = hit;
      }
    }
  }
  return result;
}

}  // namespace quorvel

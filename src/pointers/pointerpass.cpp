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

#include "platform/platform.h"
#include "util/sliceworkers.h"

namespace quorvel {
namespace {

// Hits of one lowest byte come in no fixed order: by offset, then by format, then by range.
void sortHits(std::vector<PointerHit>& found) {
  std::sort(found.begin(), found.end(), [](const PointerHit& a, const PointerHit& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    if (a.format != b.format) return a.format < b.format;
    if (a.stride != b.stride) return a.stride < b.stride;
    return a.target < b.target;
  });
}

void keep(std::vector<PointerHit>& found, std::vector<PointerHit>& kept, std::uint64_t& count) {
  sortHits(found);
  count += found.size();
  for (std::size_t i = 0; i < found.size() && kept.size() < kMaxKeptPointers; ++i) {
    kept.push_back(found[i]);
  }
}

bool shareBytes(const PointerHit& a, const PointerHit& b) {
  return a.offset < b.offset + formatBytes(b.format) && b.offset < a.offset + formatBytes(a.format);
}

}  // namespace

std::variant<PointerPassResult, SystemError> searchFileForPointers(
    std::FILE* file, std::uint64_t size, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize, unsigned threads) {
  PointerPassResult result;
  result.perTarget.assign(targets, 0);
  const std::uint64_t blocks = size == 0 ? 0 : (size - 1) / blockSize + 1;
  SliceWorkers workers(static_cast<unsigned>(std::clamp<std::uint64_t>(blocks, 1, std::max(threads, 1u))));
  // What a thread makes of its block: the block's bytes with the reach around them, its hits,
  // and the failure to read it.
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::vector<PointerHit> relative, exact;
    std::vector<SplitHalf> split;
    std::optional<SystemError> failure;
  };
  const std::size_t bufferSize = blockSize + kPointerReachBefore + kPointerReachAfter;
  std::vector<Block> slots(workers.threads());
  for (Block& slot : slots) {
    slot.bytes.reset(new (std::nothrow) std::uint8_t[bufferSize]);
    if (!slot.bytes) return systemError("Allocating space for ROM in RAM", ENOMEM);
  }
  std::optional<PointerHit> lastCounted, lastApart;
  std::vector<PointerHit> ordered, others;  // the exact hits kept, of each kind
  for (std::uint64_t round = 0; round < blocks; round += workers.threads()) {
    // Each thread searches one block of the round, the positions it owns, with the bytes the
    // entries there reach into the blocks on either side.
    workers.run([&](std::size_t k) {
      Block& slot = slots[k];
      slot.relative.clear();
      slot.exact.clear();
      slot.split.clear();
      slot.failure.reset();
      const std::uint64_t block = round + k;
      if (block >= blocks) return;
      const std::uint64_t ownedFrom = block * blockSize;
      const std::uint64_t ownedTo = std::min<std::uint64_t>(size, ownedFrom + blockSize);
      const std::uint64_t from = ownedFrom - std::min<std::uint64_t>(ownedFrom, kPointerReachBefore);
      const std::uint64_t to = std::min<std::uint64_t>(size, ownedTo + kPointerReachAfter);
      const std::size_t want = static_cast<std::size_t>(to - from);
      auto read = platform::readFileAt(file, from, slot.bytes.get(), want);
      if (const int* error = std::get_if<int>(&read)) {
        slot.failure = systemError("Copying ROM into RAM", *error);
        return;
      }
      if (std::get<std::size_t>(read) < want) {
        slot.failure = SystemError{"Copying ROM into RAM", "File shrank while being read"};
        return;
      }
      const auto ownedStart = static_cast<std::size_t>(ownedFrom - from);
      const auto ownedEnd = static_cast<std::size_t>(ownedTo - from);
      PointerQuery relativeOnly{query.relative, nullptr, query.relativeFormats};
      PointerQuery exactOnly{nullptr, query.targets};
      if (query.relative != nullptr) {
        searchPointers(relativeOnly, slot.bytes.get(), want, ownedStart, ownedEnd, from,
                       slot.relative);
      }
      if (query.targets != nullptr) {
        searchPointers(exactOnly, slot.bytes.get(), want, ownedStart, ownedEnd, from, slot.exact);
      }
      if (query.split != nullptr && !query.split->empty()) {
        searchSplitHalves(*query.split, slot.bytes.get(), want, ownedStart, ownedEnd, from,
                          slot.split);
      }
    });
    // The blocks' hits in file order, as one pass over the file would find them.
    for (Block& slot : slots) {
      if (slot.failure) return std::move(*slot.failure);
      keep(slot.relative, result.relative, result.relativeCount);
      for (const SplitHalf& half : slot.split) {
        if (result.splitHalves.size() < kMaxKeptPointers) result.splitHalves.push_back(half);
      }
      sortHits(slot.exact);
      result.exactCount += slot.exact.size();
      for (const PointerHit& hit : slot.exact) {
        // Pointers in a table beside a pointer to the start before or after theirs are kept
        // first: a value holds a text's start by chance too (a 16-bit one every 32 KiB or so).
        auto& list = hit.ordered ? ordered : others;
        const bool kept = list.size() < kMaxKeptPointers;
        if (kept) list.push_back(hit);
        if (!lastApart || !shareBytes(*lastApart, hit)) {
          ++result.exactApart;
          if (!kept) ++result.exactApartNotKept;
          lastApart = hit;
        }
        // Values that share bytes and point at one text are one pointer read two ways (16-bit
        // entries with equal high bytes read in either byte order): counted once.
        if (!hit.ordered) continue;
        const std::uint32_t id = query.targets->ranges()[hit.target].id;
        const bool again = lastCounted && query.targets->ranges()[lastCounted->target].id == id &&
                           shareBytes(*lastCounted, hit);
        if (!again && id < result.perTarget.size()) ++result.perTarget[id];
        lastCounted = hit;
      }
    }
  }
  result.exact = std::move(ordered);
  result.exact.insert(result.exact.end(), others.begin(), others.end());
  sortHits(result.exact);
  return result;
}

}  // namespace quorvel

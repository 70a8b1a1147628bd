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

bool hitBefore(const PointerHit& a, const PointerHit& b) {
  if (a.offset != b.offset) return a.offset < b.offset;
  if (a.format != b.format) return a.format < b.format;
  if (a.stride != b.stride) return a.stride < b.stride;
  return a.target < b.target;
}

// Hits of one lowest byte come in no fixed order: by offset, then by format, then by range. The
// search finds them by lowest byte, so that each is at most a few places from its own: sorted
// by insertion, in one pass over the many hits of a block.
void sortHits(std::vector<PointerHit>& found) {
  for (std::size_t i = 1; i < found.size(); ++i) {
    if (!hitBefore(found[i], found[i - 1])) continue;
    const PointerHit hit = found[i];
    std::size_t j = i;
    for (; j > 0 && hitBefore(hit, found[j - 1]); --j) found[j] = found[j - 1];
    found[j] = hit;
  }
}

// Cells of the counts by value of the hits not kept, at most.
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 20;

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

Result<PointerPassResult> searchFileForPointers(
    std::FILE* file, std::uint64_t size, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize, unsigned threads) {
  return searchForPointers(FileSpace(file, 0, size), query, targets, blockSize, threads);
}

Result<PointerPassResult> searchForPointers(
    const ByteSpace& space, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize, unsigned threads) {
  const std::uint64_t size = space.size();
  PointerPassResult result;
  result.perTarget.assign(targets, 0);
  const std::uint64_t blocks = size == 0 ? 0 : (size - 1) / blockSize + 1;
  SliceWorkers workers(static_cast<unsigned>(std::clamp<std::uint64_t>(blocks, 1, std::max(threads, 1u))));
  // What a thread makes of its block: the block's bytes with the reach around them, its hits,
  // and the failure to read it.
  // Of its exact hits: which share no bytes with the one before that does not (apart), the
  // last of those, those in a table in text order, how many are apart and not in one; and by
  // value, those apart and not in one (persistent: summed once the pass is over).
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::vector<PointerHit> relative, exact;
    std::vector<SplitHalf> split, relativeSplit;
    std::vector<std::uint8_t> apart;
    std::optional<PointerHit> lastApart;
    std::vector<std::uint32_t> orderedAt;
    std::uint64_t apartOthers = 0;
    std::vector<std::uint32_t> cells;
    Status failure;
  };
  // The cells of the counts by value: a range after another.
  std::uint64_t cellCount = 0;
  if (query.targets != nullptr) {
    for (const PointerTargets::Range& range : query.targets->ranges()) {
      result.cellStart.push_back(cellCount);
      cellCount += std::uint64_t{range.last} - range.first + 1;
    }
    if (cellCount > kMaxCells) {
      cellCount = 0;
      result.cellStart.clear();
    }
  }
  const std::size_t bufferSize = blockSize + kPointerReachBefore + kPointerReachAfter;
  std::vector<Block> slots(workers.threads());
  for (Block& slot : slots) {
    slot.bytes.reset(new (std::nothrow) std::uint8_t[bufferSize]);
    if (!slot.bytes) return systemError("Allocating space for ROM in RAM", ENOMEM);
    slot.cells.assign(static_cast<std::size_t>(cellCount), 0);
  }
  std::vector<std::uint32_t> keptCells(static_cast<std::size_t>(cellCount), 0);
  std::uint64_t keptApartOthers = 0, apartOthers = 0;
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
      slot.relativeSplit.clear();
      slot.apart.clear();
      slot.lastApart.reset();
      slot.orderedAt.clear();
      slot.apartOthers = 0;
      slot.failure = Status();
      const std::uint64_t block = round + k;
      if (block >= blocks) return;
      const std::uint64_t ownedFrom = block * blockSize;
      const std::uint64_t ownedTo = std::min<std::uint64_t>(size, ownedFrom + blockSize);
      const std::uint64_t from = ownedFrom - std::min<std::uint64_t>(ownedFrom, kPointerReachBefore);
      const std::uint64_t to = std::min<std::uint64_t>(size, ownedTo + kPointerReachAfter);
      const std::size_t want = static_cast<std::size_t>(to - from);
      slot.failure = space.readAt(from, slot.bytes.get(), want);
      if (!slot.failure.ok()) return;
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
      // Split rows only where the processor reads ROM.
      const std::size_t splitOwnedEnd = static_cast<std::size_t>(
          std::clamp<std::uint64_t>(query.splitEnd, ownedFrom, ownedTo) - from);
      if (query.split != nullptr && !query.split->empty() && ownedStart < splitOwnedEnd) {
        searchSplitHalves(*query.split, slot.bytes.get(), want, ownedStart, splitOwnedEnd, from,
                          slot.split);
      }
      if (query.splitRelative != nullptr && ownedStart < splitOwnedEnd) {
        searchRelativeHalves(*query.splitRelative, slot.bytes.get(), want, ownedStart,
                             splitOwnedEnd, from, slot.relativeSplit);
      }
      // The hits in file order, and which share no bytes with the last one that does not, as
      // the report's count of them leaves out a pointer read two ways.
      sortHits(slot.exact);
      slot.apart.resize(slot.exact.size());
      for (std::size_t i = 0; i < slot.exact.size(); ++i) {
        const PointerHit& hit = slot.exact[i];
        const bool apart = !slot.lastApart || !shareBytes(*slot.lastApart, hit);
        slot.apart[i] = apart ? 1 : 0;
        if (apart) slot.lastApart = hit;
        if (hit.ordered) {
          slot.orderedAt.push_back(static_cast<std::uint32_t>(i));
        } else if (apart) {
          ++slot.apartOthers;
          if (!slot.cells.empty()) {
            const PointerTargets::Range& range = query.targets->ranges()[hit.target];
            ++slot.cells[result.cellStart[hit.target] + (hit.value - range.first)];
          }
        }
      }
    });
    // The blocks' hits in file order, as one pass over the file would find them.
    for (Block& slot : slots) {
      if (!slot.failure.ok()) return std::move(slot.failure).error();
      keep(slot.relative, result.relative, result.relativeCount);
      for (const SplitHalf& half : slot.split) {
        if (result.splitHalves.size() < kMaxKeptPointers) result.splitHalves.push_back(half);
      }
      for (const SplitHalf& half : slot.relativeSplit) {
        if (result.relativeHalves.size() < kMaxKeptPointers) result.relativeHalves.push_back(half);
      }
      result.exactCount += slot.exact.size();
      if (slot.exact.empty()) continue;
      // The first hit shares bytes with the last one apart of the block before: it is not.
      if (lastApart && slot.apart[0] != 0 && shareBytes(*lastApart, slot.exact[0])) {
        slot.apart[0] = 0;
        if (!slot.exact[0].ordered) {
          --slot.apartOthers;
          if (!slot.cells.empty()) {
            const PointerTargets::Range& range = query.targets->ranges()[slot.exact[0].target];
            --slot.cells[result.cellStart[slot.exact[0].target] + (slot.exact[0].value - range.first)];
          }
        }
      }
      if (slot.lastApart) lastApart = slot.lastApart;
      apartOthers += slot.apartOthers;
      for (std::size_t i = 0; i < slot.exact.size(); ++i) result.exactApart += slot.apart[i];
      // Pointers in a table beside a pointer to the start before or after theirs are kept
      // first: a value holds a text's start by chance too (a 16-bit one every 32 KiB or so).
      for (const std::uint32_t i : slot.orderedAt) {
        const PointerHit& hit = slot.exact[i];
        if (ordered.size() < kMaxKeptPointers) ordered.push_back(hit);
        // Values that share bytes and point at one text are one pointer read two ways (16-bit
        // entries with equal high bytes read in either byte order): counted once.
        const std::uint32_t id = query.targets->ranges()[hit.target].id;
        const bool again = lastCounted && query.targets->ranges()[lastCounted->target].id == id &&
                           shareBytes(*lastCounted, hit);
        if (!again && id < result.perTarget.size()) ++result.perTarget[id];
        lastCounted = hit;
      }
      for (std::size_t i = 0; i < slot.exact.size() && others.size() < kMaxKeptPointers; ++i) {
        const PointerHit& hit = slot.exact[i];
        if (hit.ordered) continue;
        others.push_back(hit);
        if (slot.apart[i] == 0) continue;
        ++keptApartOthers;
        if (!keptCells.empty()) {
          const PointerTargets::Range& range = query.targets->ranges()[hit.target];
          ++keptCells[result.cellStart[hit.target] + (hit.value - range.first)];
        }
      }
    }
  }
  result.exactApartNotKept = apartOthers - keptApartOthers;
  if (cellCount != 0) {
    result.notKeptCells.assign(static_cast<std::size_t>(cellCount), 0);
    for (std::size_t c = 0; c < result.notKeptCells.size(); ++c) {
      std::uint64_t all = 0;
      for (const Block& slot : slots) all += slot.cells[c];
      result.notKeptCells[c] = static_cast<std::uint32_t>(all - keptCells[c]);
    }
  }
  result.exact = std::move(ordered);
  result.exact.insert(result.exact.end(), others.begin(), others.end());
  sortHits(result.exact);
  return result;
}

}  // namespace quorvel

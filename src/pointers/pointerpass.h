// One pass of the pointer search over a whole file, read in blocks that overlap by what an entry
// reaches, so that a table across two blocks is found once; a few blocks at a time on threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "pointers/pointerscan.h"
#include "rom/bytespace.h"
#include "util/message.h"
#include "util/result.h"
#include "util/sliceworkers.h"
#include "util/threads.h"

namespace quorvel {

struct PointerPassResult {
  std::vector<PointerHit> relative;  // the first `kMaxKeptPointers`, by offset
  // By offset: every exact hit beside a pointer to the start before or after (ordered), up to
  // kMaxKeptPointers, and the first kMaxKeptPointers others.
  std::vector<PointerHit> exact;
  std::uint64_t relativeCount = 0;   // all of them
  std::uint64_t exactCount = 0;
  // The exact hits in file order, each that shares bytes with the last one counted left out
  // (counted block by block: about).
  std::uint64_t exactApart = 0;
  // The same of those not kept, in all and by the value and range that holds it (where the
  // ranges hold few enough values to count each).
  std::uint64_t exactApartNotKept = 0;
  std::vector<std::uint32_t> notKeptCells;  // by cellStart[range] + value - first
  std::vector<std::uint64_t> cellStart;
  std::uint64_t notKeptAt(std::uint32_t range, std::uint32_t first, std::uint32_t value) const {
    if (notKeptCells.empty() || range >= cellStart.size() || value < first) return 0;
    const std::uint64_t cell = cellStart[range] + (value - first);
    return cell < notKeptCells.size() ? notKeptCells[cell] : 0;
  }
  // Ordered exact hits by the id of the range that holds them (PointerTargets::Range::id),
  // those that share bytes with the one before and hold the same id counted once.
  std::vector<std::uint64_t> perTarget;
  // The rows' bytes of split tables, by offset: the first kMaxKeptPointers; and those of the
  // relative way.
  std::vector<SplitHalf> splitHalves;
  std::vector<SplitHalf> relativeHalves;
};

// The most hits of each kind kept whole; the rest are counted.
inline constexpr std::size_t kMaxKeptPointers = std::size_t{1} << 16;

// Reads `space` whole in blocks of `blockSize` read by offset, up to `threads` at once, and
// searches it for `query`; `targets` is the number of ids the ranges of the exact search carry (0 to
// targets - 1). The
// failure to read it, a file that holds less than its size among them.
Result<PointerPassResult> searchForPointers(
    const ByteSpace& space, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize = std::size_t{1} << 20, unsigned threads = threadsFor(UINT64_MAX));

// The same over `file` from its start up to `size` bytes (the size it had when the run opened it).
Result<PointerPassResult> searchFileForPointers(
    std::FILE* file, std::uint64_t size, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize = std::size_t{1} << 20, unsigned threads = threadsFor(UINT64_MAX));

}  // namespace quorvel

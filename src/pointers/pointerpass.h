// One pass of the pointer search over a whole file, read in blocks that overlap by what an entry
// reaches, so that a table across two blocks is found once; a few blocks at a time on threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <variant>
#include <vector>

#include "pointers/pointerscan.h"
#include "rom/bytespace.h"
#include "util/message.h"
#include "util/sliceworkers.h"
#include "util/threads.h"

namespace quorvel {

struct PointerPassResult {
  std::vector<PointerHit> relative;  // the first `kMaxKept`, by offset
  std::vector<PointerHit> exact;     // the same
  std::uint64_t relativeCount = 0;   // all of them
  std::uint64_t exactCount = 0;
  // Exact hits in a table beside the text before or after theirs (PointerHit::ordered), by the
  // text they point at, those that share bytes with the one before counted once.
  std::vector<std::uint64_t> perTarget;
};

// The most hits of each kind kept whole; the rest are counted.
inline constexpr std::size_t kMaxKeptPointers = std::size_t{1} << 16;

// Reads `space` whole in blocks of `blockSize` read by offset, up to `threads` at once, and
// searches it for `query`; `targets` is the number of texts the exact search stands for. The
// failure to read it, a file that holds less than its size among them.
std::variant<PointerPassResult, SystemError> searchForPointers(
    const ByteSpace& space, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize = std::size_t{1} << 20, unsigned threads = threadsFor(UINT64_MAX));

// The same over `file` from its start up to `size` bytes (the size it had when the run opened it).
std::variant<PointerPassResult, SystemError> searchFileForPointers(
    std::FILE* file, std::uint64_t size, const PointerQuery& query, std::size_t targets,
    std::size_t blockSize = std::size_t{1} << 20, unsigned threads = threadsFor(UINT64_MAX));

}  // namespace quorvel

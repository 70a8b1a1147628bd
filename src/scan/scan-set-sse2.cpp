// The kernel of a set of spellings (scan-set-kernel.h) with SSE2, in a file of its own: beside the
// kernel of one search it would take the inlining that kernel's loop needs (GCC inlines less in
// a bigger unit; the one-search kernel lost 60 % of its speed).
#include "scan/scan-set-kernel.h"
#include "scan/scan-sse2.h"

namespace quorvel {

std::size_t scanSetSse2(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                         std::size_t size, std::uint64_t& remaining, std::size_t& spelling) {
  return scanSetWithUnits<Sse2>(set, data, starts, size, remaining, spelling);
}

}  // namespace quorvel

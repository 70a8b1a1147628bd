// The kernel of a set of spellings (scan-set-kernel.h) with AVX2, built with -mavx2 like the kernel
// of one search, in a file of its own: beside that kernel it would take the inlining its loop
// needs (GCC inlines less in a bigger unit; SSE2 lost 60 % of its speed).
#include "scan/scan-avx2.h"
#include "scan/scan-set-kernel.h"

namespace quorvel {

std::size_t scanSetAvx2(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                         std::size_t size, std::uint64_t& remaining, std::size_t& spelling) {
  return scanSetWithUnits<Avx2>(set, data, starts, size, remaining, spelling);
}

}  // namespace quorvel

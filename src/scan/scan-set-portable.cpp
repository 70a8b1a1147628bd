// The kernel of a set of spellings (scan-set-kernel.h) on the portable lanes, in a file of its
// own, as the others are (scan-set-sse2.cpp).
#include "scan/scan-portable.h"
#include "scan/scan-set-kernel.h"

namespace quorvel {

std::size_t scanSetPortable(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                             std::size_t size, std::uint64_t& remaining, std::size_t& spelling) {
  return scanSetWithUnits<Portable>(set, data, starts, size, remaining, spelling);
}

}  // namespace quorvel

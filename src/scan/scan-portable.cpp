// The relative scan kernel in standard C++ for any processor: 8 starts per step, as 8 byte lanes
// (or 4 lanes of 16 bits) of one 64-bit word (SIMD within a register). A lane that holds a hit
// has its top bit set.
#include "scan/scan-kernel.h"
#include "scan/scan-portable.h"

namespace quorvel {

std::size_t scanPortable(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                         std::uint64_t& remaining) {
  return scanWith<Portable>(pattern, data, size, remaining);
}

}  // namespace quorvel

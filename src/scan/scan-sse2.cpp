// The relative scan kernel with SSE2, which every x86-64 processor has: 16 starts per step.
#include "scan/scan-kernel.h"
#include "scan/scan-sse2.h"

namespace quorvel {

std::size_t scanSse2(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                     std::uint64_t& remaining) {
  return scanWith<Sse2>(pattern, data, size, remaining);
}

}  // namespace quorvel

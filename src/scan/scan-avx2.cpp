// The relative scan kernel with AVX2: 32 starts per step. This file alone is built with -mavx2
// and runs only where the processor reports AVX2.
#include "scan/scan-avx2.h"
#include "scan/scan-kernel.h"

namespace quorvel {

std::size_t scanAvx2(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                     std::uint64_t& remaining) {
  return scanWith<Avx2>(pattern, data, size, remaining);
}

}  // namespace quorvel

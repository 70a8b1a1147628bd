// The candidate filters of the pointer search with AVX2: 32 positions a step. This file alone is
// built with -mavx2 and runs only where the processor reports AVX2.
#include <immintrin.h>

#include "pointers/pointerscan-kernel.h"
#include "scan/scan-avx2.h"

namespace quorvel {
namespace {

// The scan kernels' AVX2 lanes, with the byte arithmetic the pointer filters add.
struct PointerAvx2 : Avx2 {
  static Reg add8(Reg x, Reg y) { return _mm256_add_epi8(x, y); }
  static Reg sub8(Reg x, Reg y) { return _mm256_sub_epi8(x, y); }
  static Reg atMostOne8(Reg x) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(1)), x);
  }
  static Reg atMost8(Reg x, Reg y) { return _mm256_cmpeq_epi8(_mm256_min_epu8(x, y), x); }
};

}  // namespace

void relativeAvx2(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                  std::size_t to, PointerSink sink, void* context) {
  PointerKernel<PointerAvx2>::relativeAny(filter, data, from, to, sink, context);
}

void exactAvx2(std::span<const ValueKey> keys, const std::uint8_t* data, std::size_t from,
               std::size_t to, PointerSink sink, void* context) {
  PointerKernel<PointerAvx2>::exact(keys, data, from, to, sink, context);
}

}  // namespace quorvel

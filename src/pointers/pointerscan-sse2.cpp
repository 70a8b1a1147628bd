// The candidate filters of the pointer search with SSE2, which every x86-64 processor has: 16
// positions a step.
#include <emmintrin.h>

#include "pointers/pointerscan-kernel.h"
#include "scan/scan-sse2.h"

namespace quorvel {
namespace {

// The scan kernels' SSE2 lanes, with the byte arithmetic the pointer filters add.
struct PointerSse2 : Sse2 {
  static Reg add8(Reg x, Reg y) { return _mm_add_epi8(x, y); }
  static Reg sub8(Reg x, Reg y) { return _mm_sub_epi8(x, y); }
  static Reg atMostOne8(Reg x) { return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(1)), x); }
  static Reg atMost8(Reg x, Reg y) { return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x); }
};

}  // namespace

void relativeSse2(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                  std::size_t to, PointerSink sink, void* context) {
  PointerKernel<PointerSse2>::relativeAny(filter, data, from, to, sink, context);
}

void exactSse2(std::span<const ValueKey> keys, const std::uint8_t* data, std::size_t from,
               std::size_t to, PointerSink sink, void* context) {
  PointerKernel<PointerSse2>::exact(keys, data, from, to, sink, context);
}

}  // namespace quorvel

// The candidate filters of the pointer search with SSE2, which every x86-64 processor has: 16
// positions a step.
#include <emmintrin.h>

#include "pointerscan-kernel.h"

namespace quorvel {
namespace {

struct Sse2 {
  static constexpr std::size_t kWidth = 16;
  using Reg = __m128i;
  static Reg load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static Reg broadcast8(std::uint8_t value) { return _mm_set1_epi8(static_cast<char>(value)); }
  static Reg add8(Reg x, Reg y) { return _mm_add_epi8(x, y); }
  static Reg sub8(Reg x, Reg y) { return _mm_sub_epi8(x, y); }
  static Reg equal8(Reg x, Reg y) { return _mm_cmpeq_epi8(x, y); }
  static Reg atMostOne8(Reg x) { return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(1)), x); }
  static Reg both(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static bool none(Reg a) { return _mm_movemask_epi8(a) == 0; }
  static std::uint32_t bits(Reg a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
};

}  // namespace

void relativeSse2(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                  std::size_t to, PointerSink sink, void* context) {
  PointerKernel<Sse2>::relativeAny(filter, data, from, to, sink, context);
}

void exactSse2(std::span<const std::uint16_t> keys, const std::uint8_t* data, std::size_t from,
               std::size_t to, PointerSink sink, void* context) {
  PointerKernel<Sse2>::exact(keys, data, from, to, sink, context);
}

}  // namespace quorvel

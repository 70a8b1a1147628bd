// The candidate filters of the pointer search with AVX2: 32 positions a step. This file alone is
// built with -mavx2 and runs only where the processor reports AVX2.
#include <immintrin.h>

#include "pointerscan-kernel.h"

namespace quorvel {
namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 32;
  using Reg = __m256i;
  static Reg load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static Reg broadcast8(std::uint8_t value) { return _mm256_set1_epi8(static_cast<char>(value)); }
  static Reg add8(Reg x, Reg y) { return _mm256_add_epi8(x, y); }
  static Reg sub8(Reg x, Reg y) { return _mm256_sub_epi8(x, y); }
  static Reg equal8(Reg x, Reg y) { return _mm256_cmpeq_epi8(x, y); }
  static Reg atMostOne8(Reg x) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(1)), x);
  }
  static Reg both(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg either(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static bool none(Reg a) { return _mm256_testz_si256(a, a) != 0; }
  static std::uint32_t bits(Reg a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
};

}  // namespace

void relativeAvx2(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                  std::size_t to, PointerSink sink, void* context) {
  PointerKernel<Avx2>::relativeAny(filter, data, from, to, sink, context);
}

void exactAvx2(std::span<const std::uint16_t> keys, const std::uint8_t* data, std::size_t from,
               std::size_t to, PointerSink sink, void* context) {
  PointerKernel<Avx2>::exact(keys, data, from, to, sink, context);
}

}  // namespace quorvel

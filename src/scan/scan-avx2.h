// The vector abstraction of the scan kernels (scan-kernel.h) for AVX2: 32 byte lanes. Only the
// files built with -mavx2 include it, and they run only where the processor reports AVX2.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace quorvel {
namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 32;
  using Reg = __m256i;
  static Reg load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static Reg broadcast8(std::uint8_t value) { return _mm256_set1_epi8(static_cast<char>(value)); }
  static Reg broadcast16(std::uint16_t value) {
    return _mm256_set1_epi16(static_cast<short>(value));
  }
  static Reg equal8(Reg x, Reg y) { return _mm256_cmpeq_epi8(x, y); }
  static Reg differ8(Reg x, Reg y, Reg d) { return _mm256_cmpeq_epi8(_mm256_subs_epu8(x, y), d); }
  static Reg notEqual8(Reg x, Reg y) {
    return _mm256_xor_si256(_mm256_cmpeq_epi8(x, y), _mm256_set1_epi8(-1));
  }
  static Reg equal16(Reg x, Reg y) { return _mm256_cmpeq_epi16(x, y); }
  static Reg notEqual16(Reg x, Reg y) {
    return _mm256_xor_si256(_mm256_cmpeq_epi16(x, y), _mm256_set1_epi8(-1));
  }
  static Reg differ16(Reg x, Reg y, Reg d) {
    return _mm256_cmpeq_epi16(_mm256_subs_epu16(x, y), d);
  }
  static Reg swap16(Reg x) {
    const Reg swapBytes = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                           1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    return _mm256_shuffle_epi8(x, swapBytes);
  }
  static Reg pick(Reg even, Reg odd) {
    return _mm256_blendv_epi8(odd, even, _mm256_set1_epi16(0x00FF));
  }
  static Reg both(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg either(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg zero() { return _mm256_setzero_si256(); }
  static bool none(Reg a) { return _mm256_testz_si256(a, a) != 0; }
  static std::uint32_t bits(Reg a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
  // The lanes set in bits(): -mavx2 brings the processor's instruction for it.
  static unsigned count(std::uint32_t bits) {
    return static_cast<unsigned>(__builtin_popcount(bits));
  }
};

}  // namespace
}  // namespace quorvel

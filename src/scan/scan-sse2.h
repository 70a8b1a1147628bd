// The vector abstraction of the scan kernels (scan-kernel.h) for SSE2, which every x86-64
// processor has: 16 byte lanes.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace quorvel {
namespace {

struct Sse2 {
  static constexpr std::size_t kWidth = 16;
  using Reg = __m128i;
  static Reg load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static Reg broadcast8(std::uint8_t value) { return _mm_set1_epi8(static_cast<char>(value)); }
  static Reg broadcast16(std::uint16_t value) {
    return _mm_set1_epi16(static_cast<short>(value));
  }
  static Reg equal8(Reg x, Reg y) { return _mm_cmpeq_epi8(x, y); }
  static Reg differ8(Reg x, Reg y, Reg d) { return _mm_cmpeq_epi8(_mm_subs_epu8(x, y), d); }
  static Reg notEqual8(Reg x, Reg y) {
    return _mm_xor_si128(_mm_cmpeq_epi8(x, y), _mm_set1_epi8(-1));
  }
  static Reg equal16(Reg x, Reg y) { return _mm_cmpeq_epi16(x, y); }
  static Reg notEqual16(Reg x, Reg y) {
    return _mm_xor_si128(_mm_cmpeq_epi16(x, y), _mm_set1_epi8(-1));
  }
  static Reg differ16(Reg x, Reg y, Reg d) { return _mm_cmpeq_epi16(_mm_subs_epu16(x, y), d); }
  static Reg swap16(Reg x) { return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)); }
  static Reg pick(Reg even, Reg odd) {
    const Reg evenBytes = _mm_set1_epi16(0x00FF);
    return _mm_or_si128(_mm_and_si128(evenBytes, even), _mm_andnot_si128(evenBytes, odd));
  }
  static Reg both(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg zero() { return _mm_setzero_si128(); }
  static bool none(Reg a) { return _mm_movemask_epi8(a) == 0; }
  static std::uint32_t bits(Reg a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
  // The lanes set in bits(), in a few operations: SSE2 has no instruction for it, and the builtin
  // would call libgcc.
  static unsigned count(std::uint32_t bits) {
    bits -= (bits >> 1) & 0x5555;
    bits = (bits & 0x3333) + ((bits >> 2) & 0x3333);
    bits = (bits + (bits >> 4)) & 0x0F0F;
    return (bits + (bits >> 8)) & 0x1F;
  }
};

}  // namespace
}  // namespace quorvel

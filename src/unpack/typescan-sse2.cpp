// The look for a known type with SSE2, which every x86-64 processor has:
//   for each 64 bytes (16 words):
//     the first byte of each word, masked out of its 32 bits and packed into one register
//     compared with each of the five types; the first word that matches, by its bit
// then the plain loop for the last words.
#include <emmintrin.h>

#include <bit>
#include <cstddef>

#include "unpack/typescan.h"

namespace quorvel {

const std::uint8_t* findStreamType(const std::uint8_t* from, const std::uint8_t* to) {
  const auto bytes = static_cast<std::size_t>(to - from);
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i lz10 = _mm_set1_epi8(0x10);
  const __m128i lz11 = _mm_set1_epi8(0x11);
  const __m128i huffman4 = _mm_set1_epi8(0x24);
  const __m128i huffman8 = _mm_set1_epi8(0x28);
  const __m128i rle = _mm_set1_epi8(0x30);
  std::size_t at = 0;
  for (; at + 64 <= bytes; at += 64) {
    const auto* words = reinterpret_cast<const __m128i*>(from + at);
    const __m128i a = _mm_and_si128(_mm_loadu_si128(words), low);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(words + 1), low);
    const __m128i c = _mm_and_si128(_mm_loadu_si128(words + 2), low);
    const __m128i d = _mm_and_si128(_mm_loadu_si128(words + 3), low);
    // The first bytes of the 16 words in order (each at most 255: no saturation).
    const __m128i types = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    const __m128i known = _mm_or_si128(
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(types, lz10), _mm_cmpeq_epi8(types, lz11)),
            _mm_or_si128(_mm_cmpeq_epi8(types, huffman4), _mm_cmpeq_epi8(types, huffman8))),
        _mm_cmpeq_epi8(types, rle));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(known));
    if (mask != 0) return from + at + 4 * static_cast<std::size_t>(std::countr_zero(mask));
  }
  return findStreamTypePlain(from + at, to);
}

}  // namespace quorvel

// The relative scan kernel in standard C++ for any processor: 8 starts per step, as 8 lanes of
// one 64-bit word (SIMD within a register). A lane that holds a hit has its top bit set.
#include <bit>
#include <cstring>

#include "scan-kernel.h"

namespace quorvel {
namespace {

struct Portable {
  static constexpr std::size_t kWidth = 8;
  using Reg = std::uint64_t;
  static constexpr Reg kOnes = 0x0101010101010101;
  static constexpr Reg kHigh = 0x8080808080808080;
  static constexpr Reg kLow7 = 0x7F7F7F7F7F7F7F7F;

  // Lane i holds at[i], whatever the byte order of the processor.
  static Reg load(const std::uint8_t* at) {
    Reg r;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&r, at, sizeof r);
    } else {
      r = 0;
      for (std::size_t i = 0; i < kWidth; ++i) r |= Reg{at[i]} << (8 * i);
    }
    return r;
  }
  static Reg broadcast(std::uint8_t value) { return value * kOnes; }
  static Reg equal(Reg x, Reg y) {
    const Reg z = x ^ y;
    // The top bit of a lane of ((z & 7F) + 7F) | z is set unless the lane of z is 0.
    return ~(((z & kLow7) + kLow7) | z) & kHigh;
  }
  static Reg differ(Reg x, Reg y, Reg d) {
    // Lane-wise x - y modulo 256 with no borrow across lanes, and the borrow out of each lane,
    // which is set where x < y: there the difference is negative and cannot be d > 0.
    const Reg r = ((x | kHigh) - (y & ~kHigh)) ^ ((x ^ ~y) & kHigh);
    const Reg borrow = ((~x & y) | (~(x ^ y) & r)) & kHigh;
    return equal(r, d) & ~borrow;
  }
  static Reg both(Reg a, Reg b) { return a & b; }
  static Reg either(Reg a, Reg b) { return a | b; }
  static bool none(Reg a) { return a == 0; }
  // Gathers the top bits of the lanes into the top byte, lane i at bit 56 + i.
  static std::uint32_t bits(Reg a) {
    return static_cast<std::uint32_t>((a * 0x0002040810204081) >> 56);
  }
};

}  // namespace

std::size_t scanPortable(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                         std::uint64_t& remaining) {
  return scanWith<Portable>(pattern, data, size, remaining);
}

}  // namespace quorvel

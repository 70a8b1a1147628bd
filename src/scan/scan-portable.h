// The vector abstraction of the scan kernels (scan-kernel.h) in standard C++ for any processor: 8
// byte lanes (or 4 lanes of 16 bits) of one 64-bit word (SIMD within a register), a lane that
// holds a hit with its top bit set.
#pragma once

#include <bit>
#include <cstring>

#include <cstddef>
#include <cstdint>

namespace quorvel {
namespace {

struct Portable {
  static constexpr std::size_t kWidth = 8;
  using Reg = std::uint64_t;
  static constexpr Reg kOnes8 = 0x0101010101010101;
  static constexpr Reg kHigh8 = 0x8080808080808080;
  static constexpr Reg kOnes16 = 0x0001000100010001;
  static constexpr Reg kHigh16 = 0x8000800080008000;
  static constexpr Reg kLowBytes = 0x00FF00FF00FF00FF;

  // Byte lane i holds at[i], whatever the byte order of the processor; a 16-bit lane i then holds
  // at[2i] | at[2i+1] << 8, the little-endian unit.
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
  static Reg broadcast8(std::uint8_t value) { return value * kOnes8; }
  static Reg broadcast16(std::uint16_t value) { return value * kOnes16; }

  // The top bit of each lane of z (lanes of kHigh's width) that is not 0: the top bit of a lane
  // of ((z & ~high) + ~high) | z is set unless the lane of z is 0. And of each that is 0.
  static Reg nonZeroLanes(Reg z, Reg high) {
    const Reg low = ~high;
    return (((z & low) + low) | z) & high;
  }
  static Reg zeroLanes(Reg z, Reg high) { return ~nonZeroLanes(z, high) & high; }
  // Lane-wise x - y with no borrow across lanes, and the borrow out of each lane, which is set
  // where x < y: there the difference is negative and cannot be d > 0.
  static Reg differ(Reg x, Reg y, Reg d, Reg high) {
    const Reg r = ((x | high) - (y & ~high)) ^ ((x ^ ~y) & high);
    const Reg borrow = ((~x & y) | (~(x ^ y) & r)) & high;
    return zeroLanes(r ^ d, high) & ~borrow;
  }
  static Reg equal8(Reg x, Reg y) { return zeroLanes(x ^ y, kHigh8); }
  static Reg notEqual8(Reg x, Reg y) { return nonZeroLanes(x ^ y, kHigh8); }
  static Reg differ8(Reg x, Reg y, Reg d) { return differ(x, y, d, kHigh8); }
  static Reg equal16(Reg x, Reg y) { return zeroLanes(x ^ y, kHigh16); }
  static Reg notEqual16(Reg x, Reg y) { return nonZeroLanes(x ^ y, kHigh16); }
  static Reg differ16(Reg x, Reg y, Reg d) { return differ(x, y, d, kHigh16); }
  static Reg swap16(Reg x) { return ((x & kLowBytes) << 8) | ((x >> 8) & kLowBytes); }
  // A 16-bit result has its top bit in the odd byte of the lane: moved down for the even start.
  static Reg pick(Reg even, Reg odd) { return ((even >> 8) & (kHigh16 >> 8)) | (odd & kHigh16); }
  static Reg both(Reg a, Reg b) { return a & b; }
  static Reg either(Reg a, Reg b) { return a | b; }
  static Reg zero() { return 0; }
  static bool none(Reg a) { return a == 0; }
  // Gathers the top bits of the byte lanes into the top byte, lane i at bit 56 + i.
  static std::uint32_t bits(Reg a) {
    return static_cast<std::uint32_t>(((a & kHigh8) * 0x0002040810204081) >> 56);
  }
  // The lanes set in bits(): added in pairs, fours and eights, where the builtin would call
  // libgcc on a processor without an instruction for it.
  static unsigned count(std::uint32_t bits) {
    bits -= (bits >> 1) & 0x55;
    bits = (bits & 0x33) + ((bits >> 2) & 0x33);
    return (bits + (bits >> 4)) & 0x0F;
  }
};

}  // namespace
}  // namespace quorvel

// The relative scan kernel in plain C++ for any processor: 16 starts per step, held in an array
// that the compiler may put in vector registers of its own choosing.
#include <cstring>

#include "scan-kernel.h"

namespace quorvel {
namespace {

struct Portable {
  static constexpr std::size_t kWidth = 16;
  struct Reg {
    std::uint8_t lane[kWidth];
  };
  static Reg load(const std::uint8_t* at) {
    Reg r;
    std::memcpy(r.lane, at, kWidth);
    return r;
  }
  static Reg broadcast(std::uint8_t value) {
    Reg r;
    for (std::uint8_t& x : r.lane) x = value;
    return r;
  }
  static Reg subs(Reg a, Reg b) {
    Reg r;
    for (std::size_t i = 0; i < kWidth; ++i) {
      r.lane[i] = static_cast<std::uint8_t>(a.lane[i] > b.lane[i] ? a.lane[i] - b.lane[i] : 0);
    }
    return r;
  }
  static Reg eq(Reg a, Reg b) {
    Reg r;
    for (std::size_t i = 0; i < kWidth; ++i) r.lane[i] = a.lane[i] == b.lane[i] ? 0xFF : 0;
    return r;
  }
  static Reg both(Reg a, Reg b) {
    Reg r;
    for (std::size_t i = 0; i < kWidth; ++i) r.lane[i] = a.lane[i] & b.lane[i];
    return r;
  }
  static std::uint32_t bits(Reg a) {
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < kWidth; ++i) m |= std::uint32_t{a.lane[i] & 1u} << i;
    return m;
  }
};

}  // namespace

std::size_t scanPortable(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                         std::uint64_t& remaining) {
  return scanWith<Portable>(pattern, data, size, remaining);
}

}  // namespace quorvel

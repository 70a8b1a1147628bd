// ROM-like bytes from a fixed seed, for the benchmarks: blocks of 16 to 4096 bytes, each a run of
// 00, a run of FF, rising tile numbers or random bytes. One byte value never occurs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace quorvel {

class RomLike {
 public:
  // A byte value that the bytes never hold, for memchr to look for in vain.
  static constexpr std::uint8_t kAbsentByte = 0x5A;

  explicit RomLike(std::uint64_t seed) : random_(seed) {}

  // Writes the next `size` bytes of the sequence.
  void fill(std::uint8_t* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (left_ == 0) startBlock();
      --left_;
      std::uint8_t b = 0;
      switch (kind_) {
        case 0: b = 0x00; break;
        case 1: b = 0xFF; break;
        case 2: b = tile_++; break;
        default: b = static_cast<std::uint8_t>(random_()); break;
      }
      out[i] = b == kAbsentByte ? kAbsentByte + 1 : b;
    }
  }

 private:
  void startBlock() {
    left_ = 16 + random_() % 4081;
    kind_ = static_cast<unsigned>(random_() % 4);
    tile_ = static_cast<std::uint8_t>(random_());
  }

  std::mt19937_64 random_;
  std::size_t left_ = 0;
  unsigned kind_ = 0;
  std::uint8_t tile_ = 0;
};

}  // namespace quorvel

// A GBA-like ROM from a fixed seed, for the benchmarks of the stream finder: Thumb code with its
// pools of pointers, 4-bit tiles of a few colours, tile maps, palettes, 8-bit sound samples and
// text, much of the graphics and some text in compressed streams of every type, chance headers
// (a type byte and a size before bytes that do not unpack) sown into the code and the samples,
// and FF padding at the end, as a cartridge image is padded to its size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/streamencode.h"

namespace quorvel {

struct PlacedStream {
  std::uint64_t offset = 0;
  std::uint8_t type = 0;
  std::uint64_t packedBytes = 0;
  std::uint32_t size = 0;
};

struct GbaRom {
  std::vector<std::uint8_t> bytes;
  std::vector<PlacedStream> streams;  // placed whole at a boundary, in file order
  std::uint64_t decoys = 0;           // chance headers sown
};

class GbaRomMaker {
 public:
  explicit GbaRomMaker(std::uint64_t seed) : random_(seed) {}

  GbaRom make(std::size_t size) {
    const std::size_t padFrom = size - size / 10;
    while (rom_.bytes.size() < padFrom) {
      const unsigned kind = pick({24, 14, 20, 18, 5, 2, 4, 1});
      switch (kind) {
        case 0: code(between(4096, 65536)); break;
        case 1: append(tiles(between(2048, 32768))); break;
        case 2: stream(streamType(true), tiles(between(1024, 16384))); break;
        case 3: samples(between(8192, 65536)); break;
        case 4: append(map(between(2048, 16384))); break;
        case 5: append(testing::englishWords(between(1024, 8192), seed())); break;
        case 6:
          stream(streamType(false), testing::englishWords(between(1024, 8192), seed()));
          break;
        default: palette(); break;
      }
      while (rom_.bytes.size() % 4 != 0) rom_.bytes.push_back(0);
    }
    rom_.bytes.resize(padFrom);
    // A stream cut by the padding is no stream.
    while (!rom_.streams.empty() &&
           rom_.streams.back().offset + rom_.streams.back().packedBytes > padFrom) {
      rom_.streams.pop_back();
    }
    rom_.bytes.resize(size, 0xFF);
    return std::move(rom_);
  }

 private:
  std::uint32_t seed() { return static_cast<std::uint32_t>(random_()); }
  std::size_t between(std::size_t low, std::size_t high) {
    return low + random_() % (high - low + 1);
  }
  unsigned pick(std::initializer_list<unsigned> weights) {
    unsigned total = 0;
    for (unsigned weight : weights) total += weight;
    unsigned at = static_cast<unsigned>(random_() % total);
    unsigned kind = 0;
    for (unsigned weight : weights) {
      if (at < weight) return kind;
      at -= weight;
      ++kind;
    }
    return kind;
  }
  void append(const std::vector<std::uint8_t>& bytes) {
    rom_.bytes.insert(rom_.bytes.end(), bytes.begin(), bytes.end());
  }
  void put16(std::uint16_t value) {
    rom_.bytes.push_back(static_cast<std::uint8_t>(value));
    rom_.bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void put32(std::uint32_t value) {
    put16(static_cast<std::uint16_t>(value));
    put16(static_cast<std::uint16_t>(value >> 16));
  }
  // A type byte and a size at a boundary, where the bytes that follow do not unpack.
  void decoy() {
    static constexpr std::uint8_t kTypes[] = {0x10, 0x11, 0x24, 0x28, 0x30};
    const std::uint32_t size = static_cast<std::uint32_t>(between(16, 0xFFFFFF));
    put32(kTypes[random_() % 5] | size << 8);
    ++rom_.decoys;
  }

  // Thumb code: the high bytes of common instructions, a pool of words after each function.
  void code(std::size_t bytes) {
    static constexpr std::uint8_t kOps[] = {
        0x1C, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x28, 0x29, 0x30, 0x31, 0x34, 0x38, 0x3A, 0x40, 0x42,
        0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x60, 0x61, 0x68, 0x69, 0x6A, 0x70, 0x78, 0x80, 0x88,
        0xB0, 0xB4, 0xB5, 0xBC, 0xBD, 0xD0, 0xD1, 0xDB, 0xE0, 0xE7, 0xF0, 0xF7, 0xF8, 0xFF};
    const std::size_t end = rom_.bytes.size() + bytes;
    while (rom_.bytes.size() < end) {
      for (std::size_t i = between(8, 120); i > 0; --i) {
        put16(static_cast<std::uint16_t>(kOps[random_() % std::size(kOps)] << 8 |
                                         (random_() & 0xFF)));
      }
      while (rom_.bytes.size() % 4 != 0) put16(0x46C0);  // nop
      for (std::size_t i = between(1, 8); i > 0; --i) {
        switch (random_() % 4) {
          case 0: put32(0x08000000 | (random_() & 0x01FFFFFC)); break;
          case 1: put32(0x02000000 | (random_() & 0x3FFFC)); break;
          case 2: put32(0x03000000 | (random_() & 0x7FFC)); break;
          default: put32(static_cast<std::uint32_t>(random_() % 4096)); break;
        }
      }
      if (random_() % 16 == 0) decoy();
    }
  }

  // 4-bit tiles of 8 x 8 pixels, each of a few colours in runs, rows now and then repeated.
  std::vector<std::uint8_t> tiles(std::size_t bytes) {
    std::vector<std::uint8_t> out;
    const unsigned colours = 2 + static_cast<unsigned>(random_() % 15);
    const unsigned base = static_cast<unsigned>(random_() % (17 - std::min(16u, colours)));
    std::uint8_t row[4] = {};
    while (out.size() < bytes) {
      if (random_() % 3 != 0) {
        unsigned pixel = base + static_cast<unsigned>(random_() % colours);
        for (auto& byte : row) {
          unsigned pair[2];
          for (unsigned& p : pair) {
            if (random_() % 4 == 0) pixel = base + static_cast<unsigned>(random_() % colours);
            p = std::min(pixel, 15u);
          }
          byte = static_cast<std::uint8_t>(pair[0] | pair[1] << 4);
        }
      }
      out.insert(out.end(), row, row + 4);
    }
    out.resize(bytes);
    return out;
  }

  // A tile map: 16-bit entries, tile numbers below 1024 and a palette in the top bits.
  std::vector<std::uint8_t> map(std::size_t bytes) {
    std::vector<std::uint8_t> out;
    const unsigned palette = static_cast<unsigned>(random_() % 16) << 12;
    unsigned tile = static_cast<unsigned>(random_() % 1024);
    while (out.size() < bytes) {
      if (random_() % 4 == 0) tile = static_cast<unsigned>(random_() % 1024);
      const unsigned entry = palette | tile;
      out.push_back(static_cast<std::uint8_t>(entry));
      out.push_back(static_cast<std::uint8_t>(entry >> 8));
    }
    out.resize(bytes);
    return out;
  }

  // Signed 8-bit samples of a wandering wave, with chance headers among them.
  void samples(std::size_t bytes) {
    int level = 0;
    int slope = 0;
    const std::size_t end = rom_.bytes.size() + bytes;
    while (rom_.bytes.size() < end) {
      slope = std::clamp(slope + static_cast<int>(random_() % 9) - 4, -24, 24);
      level = std::clamp(level + slope, -128, 127);
      rom_.bytes.push_back(static_cast<std::uint8_t>(level));
      if (rom_.bytes.size() % 4 == 0 && random_() % 2048 == 0) decoy();
    }
  }

  void palette() {
    for (int i = 0; i < 256; ++i) put16(static_cast<std::uint16_t>(random_() & 0x7FFF));
  }

  std::uint8_t streamType(bool graphics) {
    if (graphics) return pick({6, 1, 1}) == 0 ? 0x10 : (random_() % 2 == 0 ? 0x11 : 0x30);
    static constexpr std::uint8_t kTypes[] = {0x10, 0x11, 0x30, 0x24, 0x28};
    return kTypes[random_() % 5];
  }

  void stream(std::uint8_t type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> packed;
    switch (type) {
      case 0x10: packed = testing::compressLz(data, false); break;
      case 0x11: packed = testing::compressLz(data, true); break;
      case 0x30: packed = testing::compressRle(data); break;
      default: {
        auto huffman = testing::compressHuffman(data, type == 0x24);
        if (!huffman) return;
        packed = std::move(*huffman);
      }
    }
    rom_.streams.push_back(
        {rom_.bytes.size(), type, packed.size(), static_cast<std::uint32_t>(data.size())});
    append(packed);
  }

  std::mt19937_64 random_;
  GbaRom rom_;
};

}  // namespace quorvel

// The ranking fixtures: ROM-like filler of the kinds that make relative-search noise, and the
// script written into it in one encoding.
#include "rankfixtures.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace quorvel {
namespace {

using Symbols = std::array<std::uint16_t, kScriptSymbols.size()>;

// Symbols at consecutive codes from `first`, in the order of kScriptSymbols.
constexpr Symbols symbolsFrom(std::uint16_t first) {
  Symbols symbols{};
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    symbols[i] = static_cast<std::uint16_t>(first + i);
  }
  return symbols;
}

// !"'(),-.:;? as ASCII and as Shift-JIS full-width forms.
constexpr Symbols kAsciiSymbols = {0x21, 0x22, 0x27, 0x28, 0x29, 0x2C,
                                   0x2D, 0x2E, 0x3A, 0x3B, 0x3F};
constexpr Symbols kWideSymbols = {0x8149, 0x8168, 0x8166, 0x8169, 0x816A, 0x8143,
                                  0x815B, 0x8144, 0x8146, 0x8147, 0x8148};

const TextEncoding kEncodings[] = {
    {"ascii", 1, false, 0x41, 0x61, 0x30, 0x20, 0x00, kAsciiSymbols},
    {"A=00 a=1A", 1, false, 0x00, 0x1A, 0x34, 0x50, 0xFF, symbolsFrom(0x3E)},
    {"a=01 A=1B sp=00", 1, false, 0x1B, 0x01, 0x35, 0x00, 0xFF, symbolsFrom(0x3F)},
    {"A=80 sp=FF", 1, false, 0x80, 0x9A, 0xB4, 0xFF, 0x00, symbolsFrom(0xBE)},
    {"0=00 A=0A", 1, false, 0x0A, 0x24, 0x00, 0x3E, 0xFF, symbolsFrom(0x3F)},
    {"16le ascii", 2, false, 0x41, 0x61, 0x30, 0x20, 0x0000, kAsciiSymbols},
    {"16le A=01 sp=00", 2, false, 0x01, 0x1B, 0x35, 0x0000, 0xFFFF, symbolsFrom(0x40)},
    {"16be full-width", 2, true, 0x8260, 0x8281, 0x824F, 0x8140, 0xFFFF, kWideSymbols},
};

std::uint16_t encode(const TextEncoding& encoding, char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(encoding.upperA + (c - 'A'));
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(encoding.lowerA + (c - 'a'));
  if (c >= '0' && c <= '9') return static_cast<std::uint16_t>(encoding.digit0 + (c - '0'));
  if (c == ' ') return encoding.space;
  if (c == '\n') return encoding.lineEnd;
  const std::size_t symbol = kScriptSymbols.find(c);
  if (symbol == std::string_view::npos) std::abort();  // the script holds nothing else
  return encoding.symbols[symbol];
}

// ROM-like filler in blocks of 16 to 4096 bytes, each of one kind: the four of romlike.h (runs
// of 00 and FF, rising tile numbers, random bytes as compressed data leaves them) and what else
// fills a cartridge: 65816-like code, 4bpp tiles, 16-bit pointer tables and tilemaps, tables of
// small records.
class Filler {
 public:
  explicit Filler(std::uint64_t seed) : random_(seed) {}

  void fill(std::vector<std::uint8_t>& out, std::size_t size) {
    while (out.size() < size) {
      const std::size_t block = std::min<std::size_t>(16 + random_() % 4081, size - out.size());
      const std::size_t end = out.size() + block;
      const Kind kind = pickKind();
      while (out.size() < end) write(kind, out, end);
      out.resize(end);
    }
  }

 private:
  enum class Kind {
    kZeros,
    kOnes,
    kTiles,
    kRandom,
    kCode,
    kGraphics,
    kPointers,
    kTilemap,
    kRecords
  };

  // The kinds by how much of a ROM they take, out of 100.
  Kind pickKind() {
    static constexpr struct {
      Kind kind;
      unsigned share;
    } kShares[] = {{Kind::kZeros, 12},   {Kind::kOnes, 8},    {Kind::kTiles, 8},
                   {Kind::kRandom, 15},  {Kind::kCode, 20},   {Kind::kGraphics, 20},
                   {Kind::kPointers, 7}, {Kind::kTilemap, 5}, {Kind::kRecords, 5}};
    unsigned roll = pick(100);
    for (const auto& s : kShares) {
      if (roll < s.share) return s.kind;
      roll -= s.share;
    }
    return Kind::kRandom;
  }

  // Some bytes of the kind, up to `end` or a little past it.
  void write(Kind kind, std::vector<std::uint8_t>& out, std::size_t end) {
    switch (kind) {
      case Kind::kZeros: out.push_back(0x00); break;
      case Kind::kOnes: out.push_back(0xFF); break;
      case Kind::kTiles: risingTiles(out, end); break;
      case Kind::kRandom: out.push_back(byte()); break;
      case Kind::kCode: instruction(out); break;
      case Kind::kGraphics: tile(out); break;
      case Kind::kPointers: pointerTable(out, end); break;
      case Kind::kTilemap: tilemapRow(out); break;
      case Kind::kRecords: record(out); break;
    }
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(random_()); }

  void risingTiles(std::vector<std::uint8_t>& out, std::size_t end) {
    std::uint8_t tile = byte();
    while (out.size() < end) out.push_back(tile++);
  }

  // One instruction: an opcode by rough frequency, then its operand; zero-page and absolute
  // addresses come from small pools, as a routine touches a few variables.
  void instruction(std::vector<std::uint8_t>& out) {
    static constexpr std::uint8_t kImmediate[] = {0xA9, 0xA2, 0xA0, 0xC9, 0x29,
                                                  0x09, 0x69, 0xE9, 0xC2, 0xE2};
    static constexpr std::uint8_t kDirect[] = {0x85, 0xA5, 0x64, 0xC6, 0xE6, 0x86, 0xA6};
    static constexpr std::uint8_t kAbsolute[] = {0x8D, 0xAD, 0x9C, 0x20, 0x4C, 0xBD,
                                                 0x9D, 0xB9, 0x99, 0x8E, 0xAE};
    static constexpr std::uint8_t kBranch[] = {0xD0, 0xF0, 0x90, 0xB0, 0x10, 0x80, 0x30};
    static constexpr std::uint8_t kImplied[] = {0x60, 0x6B, 0x18, 0x38, 0xE8, 0xC8, 0xCA,
                                                0x88, 0xAA, 0xA8, 0x48, 0x68, 0x0A, 0x4A};
    static constexpr std::uint8_t kDirectPool[] = {0x00, 0x02, 0x04, 0x10, 0x12, 0x1E, 0x20, 0x3A};
    static constexpr std::uint8_t kHighPool[] = {0x00, 0x01, 0x21, 0x42, 0x7E, 0x80, 0x85, 0x9F};
    const unsigned kind = pick(100);
    if (kind < 25) {
      out.push_back(kImmediate[pick(std::size(kImmediate))]);
      const unsigned v = pick(8);
      out.push_back(v < 5 ? static_cast<std::uint8_t>(pick(0x40)) : v < 7 ? 0x20 : 0xFF);
    } else if (kind < 45) {
      out.push_back(kDirect[pick(std::size(kDirect))]);
      out.push_back(kDirectPool[pick(std::size(kDirectPool))]);
    } else if (kind < 70) {
      out.push_back(kAbsolute[pick(std::size(kAbsolute))]);
      out.push_back(static_cast<std::uint8_t>(pick(16) * 2 + (byte() & 0xC0)));
      out.push_back(kHighPool[pick(std::size(kHighPool))]);
    } else if (kind < 80) {
      out.push_back(kBranch[pick(std::size(kBranch))]);
      out.push_back(static_cast<std::uint8_t>(pick(80) - 40));
    } else if (kind < 84) {
      out.push_back(pick(2) != 0 ? 0x22 : 0x5C);
      out.push_back(byte());
      out.push_back(byte());
      out.push_back(static_cast<std::uint8_t>(0x80 + pick(16)));
    } else {
      out.push_back(kImplied[pick(std::size(kImplied))]);
    }
  }

  // One 8x8 tile of 4bpp graphics in SNES planar order (rows of planes 0 and 1, then of 2 and 3):
  // a blank tile, or a shape of one or two colours on colour 0 with an outline.
  void tile(std::vector<std::uint8_t>& out) {
    std::uint8_t pixel[8][8] = {};
    if (pick(5) != 0) {
      const int cx = static_cast<int>(pick(8)), cy = static_cast<int>(pick(8));
      const int r = 2 + static_cast<int>(pick(5));
      const std::uint8_t fill = static_cast<std::uint8_t>(1 + pick(15));
      const std::uint8_t shade = static_cast<std::uint8_t>(1 + pick(15));
      const std::uint8_t edge = static_cast<std::uint8_t>(1 + pick(15));
      const bool box = pick(2) != 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int d = box ? std::max(std::abs(x - cx), std::abs(y - cy))
                            : (x - cx) * (x - cx) + (y - cy) * (y - cy);
          const int limit = box ? r : r * r;
          if (d < limit) pixel[y][x] = (x + y) % 4 == 0 ? shade : fill;
          if (d == limit || (!box && d > limit && d <= limit + r)) pixel[y][x] = edge;
        }
      }
    }
    for (int planes = 0; planes < 4; planes += 2) {
      for (int y = 0; y < 8; ++y) {
        for (int plane = planes; plane < planes + 2; ++plane) {
          std::uint8_t bits = 0;
          for (int x = 0; x < 8; ++x)
            bits = static_cast<std::uint8_t>(bits << 1 | (pixel[y][x] >> plane & 1));
          out.push_back(bits);
        }
      }
    }
  }

  // Little-endian addresses of the strings of a bank, each a few to a few dozen bytes long.
  void pointerTable(std::vector<std::uint8_t>& out, std::size_t end) {
    unsigned address = 0x8000 + pick(0x6000);
    while (out.size() < end) {
      out.push_back(static_cast<std::uint8_t>(address));
      out.push_back(static_cast<std::uint8_t>(address >> 8));
      address = (address + 3 + pick(38)) & 0xFFFF;
    }
  }

  // A row of 32 little-endian tilemap entries: blank tiles, then tile numbers rising by one
  // under one attribute byte, then blank again.
  void tilemapRow(std::vector<std::uint8_t>& out) {
    const std::uint8_t blank = byte();
    const std::uint8_t attribute = static_cast<std::uint8_t>(0x20 | pick(8) << 2);
    const unsigned from = pick(16), to = from + pick(32 - from);
    std::uint8_t tile = byte();
    for (unsigned x = 0; x < 32; ++x) {
      const bool drawn = x >= from && x < to;
      out.push_back(drawn ? tile++ : blank);
      out.push_back(drawn ? attribute : 0x00);
    }
  }

  // An 8-byte record of a table of monsters or items: an id, small stats, a 16-bit price.
  void record(std::vector<std::uint8_t>& out) {
    out.push_back(static_cast<std::uint8_t>(recordId_++));
    out.push_back(static_cast<std::uint8_t>(1 + pick(99)));
    out.push_back(static_cast<std::uint8_t>(pick(64)));
    out.push_back(static_cast<std::uint8_t>(pick(64)));
    out.push_back(static_cast<std::uint8_t>(pick(16)));
    const unsigned price = pick(100) * 10;
    out.push_back(static_cast<std::uint8_t>(price));
    out.push_back(static_cast<std::uint8_t>(price >> 8));
    out.push_back(static_cast<std::uint8_t>(1u << pick(8)));
  }

  std::mt19937_64 random_;
  unsigned recordId_ = 0;
};

void putUnit(std::vector<std::uint8_t>& bytes, std::size_t at, const TextEncoding& encoding,
             std::uint16_t code) {
  if (encoding.unitBytes == 1) {
    bytes[at] = static_cast<std::uint8_t>(code);
  } else if (encoding.bigEndian) {
    bytes[at] = static_cast<std::uint8_t>(code >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(code);
  } else {
    bytes[at] = static_cast<std::uint8_t>(code);
    bytes[at + 1] = static_cast<std::uint8_t>(code >> 8);
  }
}

// Tile-like data in the units of `encoding`: 8x8 tiles whose rows are 4 units (4 bits a pixel,
// two pixels a byte) or 8 (8 bits a pixel), each row the one above with a few units changed, now
// and then a row of two codes in turn (a dither); every unit one of `codes`.
class LetterSoup {
 public:
  LetterSoup(const TextEncoding& encoding, std::mt19937_64& random)
      : encoding_(encoding), random_(random) {}

  // Soup over the `units` units from byte `at` of `bytes`, in codes of a span of its own.
  void write(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t units) {
    const std::vector<std::uint16_t> codes = pickCodes();
    const std::size_t row = pick(2) == 0 ? 4 : 8;
    std::vector<std::uint16_t> line(row);
    for (std::uint16_t& c : line) c = codes[pick(codes.size())];
    for (std::size_t u = 0; u < units; u += row) {
      if (pick(8) == 0) {
        const std::uint16_t a = codes[pick(codes.size())], b = codes[pick(codes.size())];
        for (std::size_t x = 0; x < row; ++x) line[x] = x % 2 == 0 ? a : b;
      } else {
        for (std::uint16_t& c : line) c = pick(3) == 0 ? codes[pick(codes.size())] : c;
      }
      for (std::size_t x = 0; x < row && u + x < units; ++x) {
        putUnit(bytes, at + (u + x) * encoding_.unitBytes, encoding_, line[x]);
      }
    }
  }

 private:
  // 4 to 8 codes of a span of 16 that starts on a letter of one case, or up to 4 codes before
  // one: lower case, upper case, or a span that reaches past the case's last letter.
  std::vector<std::uint16_t> pickCodes() {
    const std::uint16_t first = pick(2) == 0 ? encoding_.lowerA : encoding_.upperA;
    const auto start = static_cast<int>(pick(25)) - 4;
    std::vector<unsigned> offsets(16);
    for (unsigned k = 0; k < 16; ++k) offsets[k] = k;
    std::shuffle(offsets.begin(), offsets.end(), random_);
    std::vector<std::uint16_t> codes;
    for (std::size_t k = 0; k < 4 + pick(5); ++k) {
      codes.push_back(static_cast<std::uint16_t>(first + start + static_cast<int>(offsets[k])));
    }
    return codes;
  }

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  const TextEncoding& encoding_;
  std::mt19937_64& random_;
};

// The script cut at line ends into `regionCount` runs, each written into `fixture` at a place of
// its own slice of the file, on a unit boundary; with `soup`, letter soup before and after each.
void insertScript(RankFixture& fixture, const TextEncoding& encoding, std::uint64_t seed,
                  std::size_t regionCount, LetterSoup* soup) {
  const std::size_t size = fixture.bytes.size();

  // The script cut at line ends into runs of about equal length.
  const std::string_view script = rankScript();
  std::vector<std::string> runs;
  for (std::size_t begin = 0, k = 1; k <= regionCount; ++k) {
    std::size_t end =
        k == regionCount ? script.size() : script.find('\n', script.size() * k / regionCount);
    end = end == std::string_view::npos ? script.size() : end + 1;
    runs.emplace_back(script.substr(begin, end - begin));
    begin = end;
  }
  // Each run at a place of its own slice of the file, on a unit boundary.
  std::mt19937_64 random(seed ^ 0x7E57);
  const std::size_t slice = size / regionCount;
  for (std::size_t k = 0; k < regionCount; ++k) {
    const std::size_t bytes = runs[k].size() * encoding.unitBytes;
    if (bytes >= slice) std::abort();  // the fixture is too small for its script
    std::size_t begin = k * slice + random() % (slice - bytes);
    begin -= begin % encoding.unitBytes;
    for (std::size_t i = 0; i < runs[k].size(); ++i) {
      putUnit(fixture.bytes, begin + i * encoding.unitBytes, encoding,
              encode(encoding, runs[k][i]));
    }
    if (soup != nullptr) {  // 256 to 1024 bytes on each side, inside the run's slice
      const std::size_t width = encoding.unitBytes;
      const std::size_t end = begin + bytes, sliceEnd = std::min(size, (k + 1) * slice);
      const std::size_t before =
          std::min<std::size_t>(begin - k * slice, 256 + random() % 769) / width;
      const std::size_t after =
          std::min<std::size_t>(sliceEnd - end, 256 + random() % 769) / width;
      soup->write(fixture.bytes, begin - before * width, before);
      soup->write(fixture.bytes, end, after);
    }
    fixture.regions.push_back({begin, std::move(runs[k])});
  }
}

}  // namespace

std::span<const TextEncoding> textEncodings() { return kEncodings; }

std::vector<std::uint8_t> romLikeFiller(std::uint64_t seed, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  Filler(seed).fill(bytes, size);
  bytes.resize(size);
  return bytes;
}

RankFixture makeRankFixture(const TextEncoding& encoding, std::uint64_t seed, std::size_t size,
                            std::size_t regionCount) {
  RankFixture fixture;
  fixture.bytes = romLikeFiller(seed, size);
  insertScript(fixture, encoding, seed, regionCount, nullptr);
  return fixture;
}

RankFixture makeSoupFixture(const TextEncoding& encoding, std::uint64_t seed, std::size_t size,
                            std::size_t regionCount) {
  RankFixture fixture;
  fixture.bytes = romLikeFiller(seed, size);
  std::mt19937_64 random(seed ^ 0x5009);
  LetterSoup soup(encoding, random);
  const std::size_t width = encoding.unitBytes;
  for (std::size_t taken = 0; taken < size / 10;) {
    const std::size_t units = (64 + random() % 961) / width;
    const std::size_t at = random() % (size - units * width) / width * width;
    soup.write(fixture.bytes, at, units);
    taken += units * width;
  }
  insertScript(fixture, encoding, seed, regionCount, &soup);
  return fixture;
}

}  // namespace quorvel

// Tests of the text score: a hit amid text outscores the same hit amid each kind of noise, the
// right AutoCaps table outscores one that reads lower case under the capital, and small windows
// score what their weights add up to.
#include "score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

constexpr std::uint32_t kSeed = 20270114;

// How the ROM stores text: the codes of 'a' and 'A' (each followed by the rest of its case), of
// the space, and of the other characters from kOtherCode on.
struct Encoding {
  std::uint32_t lowerA;
  std::uint32_t upperA;
  std::uint32_t space;
  std::uint32_t otherCode;
};
constexpr Encoding kAscii = {0x61, 0x41, 0x20, 0x00};
constexpr Encoding kLowerFrom00 = {0x00, 0x1A, 0x40, 0x41};  // 'a' = 00: a run of 00 reads aaaa

std::vector<std::uint32_t> encode(std::string_view text, const Encoding& e) {
  std::vector<std::uint32_t> codes;
  for (const char c : text) {
    if (c >= 'a' && c <= 'z')
      codes.push_back(e.lowerA + (c - 'a'));
    else if (c >= 'A' && c <= 'Z')
      codes.push_back(e.upperA + (c - 'A'));
    else if (c == ' ')
      codes.push_back(e.space);
    else
      codes.push_back(e.otherCode + static_cast<unsigned char>(c) % 32);
  }
  return codes;
}

// The table a hit implies: the lower case from the code of 'a', and with AutoCaps the capitals.
struct Table {
  std::uint32_t lowerA;
  std::optional<std::uint32_t> upperA;
};

std::vector<Glyph> decode(const std::vector<std::uint32_t>& codes, const Table& table) {
  std::vector<Glyph> glyphs;
  for (const std::uint32_t code : codes) {
    Glyph g;
    g.code = code;
    if (code - table.lowerA < 26) {
      g.kind = Glyph::Kind::kLower;
      g.ch = U'a' + (code - table.lowerA);
    } else if (table.upperA && code - *table.upperA < 26) {
      g.kind = Glyph::Kind::kUpper;
      g.ch = U'A' + (code - *table.upperA);
    }
    glyphs.push_back(g);
  }
  return glyphs;
}

// Windows of 32 units, the hit, 32 units.
constexpr std::size_t kSide = 32;

std::vector<std::uint32_t> join(std::vector<std::uint32_t> before,
                                const std::vector<std::uint32_t>& hit,
                                const std::vector<std::uint32_t>& after) {
  before.insert(before.end(), hit.begin(), hit.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

std::vector<std::uint32_t> randomBytes(std::mt19937& random) {
  std::vector<std::uint32_t> codes(kSide);
  for (std::uint32_t& c : codes) c = random() % 256;
  return codes;
}

std::vector<std::uint32_t> rising(std::uint32_t from) {
  std::vector<std::uint32_t> codes(kSide);
  for (std::uint32_t& c : codes) c = from++;
  return codes;
}

struct Ordered {
  const char* name;
  std::vector<std::uint32_t> text;   // the hit amid text
  std::vector<std::uint32_t> noise;  // the same hit amid something else
  std::size_t hitLength;
  Table textTable;
  Table noiseTable;
};

std::vector<Ordered> orderedCases() {
  std::mt19937 random(kSeed);
  const auto prose = [](const Encoding& e) {
    return join(encode("ce the old man said, take the ", e), encode("sword", e),
                encode(" and go north before the snow f", e));
  };
  const std::vector<std::uint32_t> sword = encode("sword", kAscii);
  const std::vector<std::uint32_t> swordFrom00 = encode("sword", kLowerFrom00);
  const Table ascii{kAscii.lowerA, std::nullopt};
  const Table from00{kLowerFrom00.lowerA, std::nullopt};
  // "*etter" with AutoCaps B hits "Better" and "letter" alike; at "letter" the capitals are
  // taken to start one below the 'l' and the 'l' itself reads lower case.
  const std::vector<std::uint32_t> better =
      join(encode("rout! The line snapped. FISHER: ", kAscii), encode("Better", kAscii),
           encode(" luck next time, kid. FARMER: M", kAscii));
  const std::vector<std::uint32_t> letter =
      join(encode("es against the wall. There is a ", kAscii), encode("letter", kAscii),
           encode(" in its hand. The letter reads:", kAscii));
  return {
      {"random bytes", prose(kAscii), join(randomBytes(random), sword, randomBytes(random)), 5,
       ascii, ascii},
      {"a run of 00 that reads aaaa", prose(kLowerFrom00),
       join(std::vector<std::uint32_t>(kSide, 0), swordFrom00,
            std::vector<std::uint32_t>(kSide, 0)),
       5, from00, from00},
      {"rising tile numbers that read abcdef", prose(kAscii),
       join(rising(0x61 - 6), sword, rising(0x61)), 5, ascii, ascii},
      {"the capital read under the wildcard",
       better,
       letter,
       6,
       {kAscii.lowerA, kAscii.upperA},
       {kAscii.lowerA, 0x6C - 1}},
  };
}

TEST(TextScore, TextOutscoresTheSameHitAmidNoise) {
  SCOPED_TRACE(testing::Message() << "random seed " << kSeed);
  for (const Ordered& c : orderedCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Glyph> text = decode(c.text, c.textTable);
    const std::vector<Glyph> noise = decode(c.noise, c.noiseTable);
    EXPECT_GT(textScore(text, kSide, kSide + c.hitLength),
              textScore(noise, kSide, kSide + c.hitLength));
  }
}

// Glyphs of a table that reads ASCII.
Glyph letter(Glyph::Kind kind, char c) {
  return {kind, static_cast<char32_t>(c), static_cast<std::uint32_t>(c)};
}
Glyph lower(char c) { return letter(Glyph::Kind::kLower, c); }
Glyph upper(char c) { return letter(Glyph::Kind::kUpper, c); }
Glyph space() { return {Glyph::Kind::kSymbol, U' ', 0x20}; }
Glyph unknown(std::uint32_t code) { return {Glyph::Kind::kUnknown, 0, code}; }

// Small windows whose scores are added up by hand from the weights of score.cpp: each unit
// outside the hit earns its credit, and each run of letters its shape's weight where it ends.
TEST(TextScore, AddsUpTheWeightsOfSmallWindows) {
  struct Case {
    const char* name;
    std::vector<Glyph> window;
    std::size_t hitBegin, hitEnd;
    std::int32_t score;
  };
  const Case cases[] = {
      // a 32, the blank after a word 40, the blank after the hit "he" 40 and its length 8, t 33.
      {"letters and blanks", {lower('a'), space(), lower('h'), lower('e'), space(), lower('t')},
       2, 4, 32 + 40 + 40 + 8 + 33},
      // Three undecoded units -29 each, the third rising from the two before a run of -48 instead;
      // the hit "ab" weighs 8 when the undecoded unit after it (-29) ends it.
      {"undecoded units and tile numbers",
       {unknown(0x10), unknown(0x11), unknown(0x12), lower('a'), lower('b'), unknown(0x90)},
       3, 5, -29 - 29 - 48 + 8 - 29},
      // c 19, a 32, t 33; the code between "cat" and the hit is undecoded (-29), and is learnt as
      // the separator: after the hit the same code earns 40, and the hit "dog" weighs 8; a 32.
      {"an undecoded separator learnt",
       {lower('c'), lower('a'), lower('t'), unknown(0x00), lower('d'), lower('o'), lower('g'),
        unknown(0x00), lower('a')},
       4, 7, 19 + 32 + 33 - 29 + 40 + 8 + 32},
      // A blank after no letter -29; the hit "To" starts with its capital, 768, weighs 8 for its
      // length, and the blank after it earns 40.
      {"the hit's capital", {space(), upper('T'), lower('o'), space()}, 1, 3, -29 + 768 + 8 + 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textScore(c.window, c.hitBegin, c.hitEnd), c.score);
  }
}

}  // namespace
}  // namespace quorvel

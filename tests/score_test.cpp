// Tests of the text score: a hit amid text outscores the same hit amid each kind of noise, in
// English and in Japanese kana, the right AutoCaps table outscores one that reads lower case under
// the capital, small windows score what their weights add up to, and windows of bytes read
// through a hit's readings score as their glyphs do.
#include "rank/score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "search/alphabet.h"
#include "search/compile.h"
#include "util/utf8.h"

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

// Kana as an 8-bit font stores them: the 46 of the gojūon order from `base`, a voiced kana as its
// base and the mark ゛ at `mark`, the blank at 00; anything else (small kana, ー, punctuation) at
// codes the hit's table does not read.
struct KanaFont {
  std::uint32_t base;
  std::uint32_t mark;
};
constexpr std::u32string_view kGojuon =
    U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
constexpr std::u32string_view kVoicedBases = U"かきくけこさしすせそたちつてとはひふへほ";

std::vector<std::uint32_t> encodeKana(std::u32string_view text, const KanaFont& font) {
  std::vector<std::uint32_t> codes;
  for (const char32_t c : text) {
    if (const std::size_t v = kVoiced.find(c); v != std::u32string_view::npos) {
      codes.push_back(font.base + static_cast<std::uint32_t>(kGojuon.find(kVoicedBases[v])));
      codes.push_back(font.mark);
    } else if (const std::size_t k = kGojuon.find(c); k != std::u32string_view::npos) {
      codes.push_back(font.base + static_cast<std::uint32_t>(k));
    } else if (c == U'゛') {
      codes.push_back(font.mark);
    } else if (c == U' ') {
      codes.push_back(0x00);
    } else {
      codes.push_back(0xF0 + c % 8);
    }
  }
  return codes;
}

// The glyphs under the table of a hit on a hiragana word with the mark as a symbol of its own.
std::vector<Glyph> decodeKana(const std::vector<std::uint32_t>& codes, const KanaFont& font) {
  std::vector<Glyph> glyphs;
  for (const std::uint32_t code : codes) {
    Glyph g;
    g.code = code;
    if (code == font.mark) {
      g.kind = Glyph::Kind::kSymbol;
      g.ch = U'゛';
    } else if (code - font.base < kGojuon.size()) {
      g.kind = Glyph::Kind::kOther;
      g.ch = kGojuon[code - font.base];
    }
    glyphs.push_back(g);
  }
  return glyphs;
}

std::vector<std::uint32_t> bytesOf(std::string_view text) {
  return std::vector<std::uint32_t>(text.begin(), text.end());
}

std::vector<std::uint32_t> stepping(std::uint32_t from, std::uint32_t step) {
  std::vector<std::uint32_t> codes(kSide);
  for (std::uint32_t& c : codes) c = (from += step) % 256;
  return codes;
}

// A hit on ぼうけん amid dialogue outscores the same hit amid what decodes as a jumble of kana
// without the shape of Japanese: ASCII text and code read through the kana table, tile numbers,
// byte tables, kana at random.
TEST(TextScore, KanaTextOutscoresTheSameHitAmidNoise) {
  SCOPED_TRACE(testing::Message() << "random seed " << kSeed);
  std::mt19937 random(kSeed);
  const KanaFont font{0x10, 0x3E};
  const std::vector<std::uint32_t> hit = encodeKana(U"ぼうけん", font);
  const std::vector<Glyph> text =
      decodeKana(join(encodeKana(U"よくぞ まいった。 そなたに たのみが ある。 ", font), hit,
                      encodeKana(U"の たびに でる ものは みな ここで なまえを", font)),
                 font);
  // The table that reads ASCII capitals as kana: A is あ.
  const KanaFont asciiFont{0x41, 0x5F};
  const std::vector<std::uint32_t> asciiHit = encodeKana(U"ぼうけん", asciiFont);
  std::vector<std::uint32_t> jumble(kSide), jumbleAfter(kSide);
  for (std::uint32_t& c : jumble) c = font.base + random() % 46;
  for (std::uint32_t& c : jumbleAfter) c = font.base + random() % 46;
  const struct {
    const char* name;
    std::vector<Glyph> noise;
  } cases[] = {
      {"ASCII capitals", decodeKana(join(bytesOf("GAME OVER  CONTINUE? YES NO  PUS"), asciiHit,
                                         bytesOf("H START BUTTON  HI SCORE 000000 ")),
                                    asciiFont)},
      {"6502 code",
       decodeKana(join({0xA9, 0x40, 0x8D, 0x00, 0x20, 0xA2, 0x1F, 0xBD, 0x40, 0x03, 0x9D,
                        0x00, 0x02, 0xCA, 0x10, 0xF7, 0xA9, 0x4C, 0x85, 0x31, 0x60, 0xAD,
                        0x02, 0x20, 0x29, 0x80, 0xF0, 0xF9, 0xA9, 0x3F, 0x8D, 0x06},
                       hit, {0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20, 0xA2, 0x00, 0xBD, 0x51, 0x4E,
                             0x8D, 0x07, 0x20, 0xE8, 0xE0, 0x20, 0xD0, 0xF5, 0x4C, 0x44, 0x45,
                             0x20, 0x52, 0x4F, 0x4D, 0x4C, 0x4F, 0x41, 0x44, 0x45, 0x52}),
                  font)},
      {"rising tile numbers", decodeKana(join(rising(0x08), hit, rising(0x40)), font)},
      {"a byte table rising by 2",
       decodeKana(join(stepping(0x00, 2), hit, stepping(0x40, 2)), font)},
      {"kana at random", decodeKana(join(jumble, hit, jumbleAfter), font)},
  };
  const std::int32_t textScored = textScore(text, 37, 37 + hit.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(textScored, textScore(c.noise, kSide, kSide + hit.size()));
  }
}

// The marks: ゛ after a kana that takes it is Japanese, after one that cannot, or first in a run,
// it is not; and a particle ending a run before a blank is.
TEST(TextScore, ReadsTheMarksAndEndsOfKana) {
  const KanaFont font{0x10, 0x3E};
  const auto score = [&](std::u32string_view before, std::u32string_view after) {
    const std::vector<std::uint32_t> hit = encodeKana(U"ぼうけん", font);
    const std::vector<std::uint32_t> front = encodeKana(before, font);
    const std::vector<Glyph> glyphs = decodeKana(join(front, hit, encodeKana(after, font)), font);
    return textScore(glyphs, front.size(), front.size() + hit.size());
  };
  // ぐ is stored く゛; あ゛ and a mark after a blank are not Japanese.
  EXPECT_GT(score(U"ぐ ", U" "), score(U"あ゛ ", U" "));
  EXPECT_GT(score(U"ぐ ", U" "), score(U" ゛ ", U" "));
  // The particle を ends a run before a blank far more often than ぬ does.
  EXPECT_GT(score(U" ", U"を "), score(U" ", U"ぬ "));
}

// The score of a window of bytes through a hit's readings is that of its glyphs, for every kind
// of search and window: the ranking scores bytes, the reference reads each code.
TEST(TextScore, ScoresBytesThroughReadingsAsTheirGlyphs) {
  SCOPED_TRACE(testing::Message() << "random seed " << kSeed);
  auto compiled = [](const char* text, bool phrase, std::vector<CharOrder> alphabets) {
    SearchRequest request;
    request.text = text;
    request.phrase = phrase;
    request.alphabets = std::move(alphabets);
    Notices notices;
    return compileSearch(request, notices).value();
  };
  const Search searches[] = {
      wordSearch("hello"),
      wordSearch("*ello", {}, 'H'),
      compiled("The Princess, 1 2!", true, {}),
      compiled("ないか？ ぼうけん、カナ!", true,
               {*builtinOrder("hiragana"), *builtinOrder("katakana")}),
      compiled("こえがきこえる", true, {*builtinOrder("hiragana")}),
  };
  std::mt19937 random(kSeed);
  for (const Search& search : searches) {
    ByteReadings<ScoreReading> readings(search, scoreReadingOf);
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      // Few byte values, so that letters, kana, symbols, runs and separators all come up.
      std::vector<std::uint8_t> bytes(random() % 140);
      const unsigned spread = 2 + random() % 3;
      for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random() % spread * 47 + random() % 9);
      std::vector<std::uint8_t> hit(search.cells.size());
      for (std::uint8_t& b : hit)
        b = static_cast<std::uint8_t>(random() % spread * 47 + random() % 9);
      const HitBasis basis = hitBasis(search, hit.data());
      readings.readWith(basis);
      std::vector<Glyph> glyphs;
      for (const std::uint8_t b : bytes) glyphs.push_back(readCode(search, basis, b));
      const std::size_t hitBegin = bytes.empty() ? 0 : random() % bytes.size();
      const std::size_t hitEnd = std::min(bytes.size(), hitBegin + random() % 8);
      ASSERT_EQ(textScore(bytes, readings, hitBegin, hitEnd), textScore(glyphs, hitBegin, hitEnd));
    }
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
      {"letters and blanks",
       {lower('a'), space(), lower('h'), lower('e'), space(), lower('t')},
       2,
       4,
       32 + 40 + 40 + 8 + 33},
      // Three undecoded units -29 each, the third rising from the two before a run of -48 instead;
      // the hit "ab" weighs 8 when the undecoded unit after it (-29) ends it.
      {"undecoded units and tile numbers",
       {unknown(0x10), unknown(0x11), unknown(0x12), lower('a'), lower('b'), unknown(0x90)},
       3,
       5,
       -29 - 29 - 48 + 8 - 29},
      // c 19, a 32, t 33; the code between "cat" and the hit is undecoded (-29), and is learnt as
      // the separator: after the hit the same code earns 40, and the hit "dog" weighs 8; a 32.
      {"an undecoded separator learnt",
       {lower('c'), lower('a'), lower('t'), unknown(0x00), lower('d'), lower('o'), lower('g'),
        unknown(0x00), lower('a')},
       4,
       7,
       19 + 32 + 33 - 29 + 40 + 8 + 32},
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

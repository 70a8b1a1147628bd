// Tests of the text score: a hit amid text outscores the same hit amid each kind of noise, in
// English and in Japanese kana, and amid letter soup (tile data in a narrow range of codes) at
// every letter case, even where the text's blanks go undecoded; the right AutoCaps table
// outscores one that reads lower case under the capital; small windows score what their weights
// and letter pairs add up to; and windows of bytes read through a hit's readings score as their
// glyphs do.
#include "rank/score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "rank/rank.h"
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
// of search and window, the file holding all of it or a part: the ranking scores bytes, the
// reference reads each code.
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
      const HeldUnits held{random() % (hitBegin + 1), hitEnd + random() % 40};
      ASSERT_EQ(textScore(bytes, readings, hitBegin, hitEnd, held),
                textScore(glyphs, hitBegin, hitEnd, held));
    }
  }
}

// The score "-rank" gives a hit of `search` whose bytes are `hit`, amid `before` and `after`:
// the window's bytes read through the readings of the table the hit implies.
std::int32_t scoreOfBytes(const Search& search, std::string_view before, std::string_view hit,
                          std::string_view after) {
  const std::string window = std::string(before) + std::string(hit) + std::string(after);
  const std::vector<std::uint8_t> bytes(window.begin(), window.end());
  ByteReadings<ScoreReading> readings(search, scoreReadingOf);
  readings.readWith(hitBasis(search, bytes.data() + before.size()));
  return textScore(bytes, readings, before.size(), before.size() + hit.size());
}

// Three hits amid the tile data of a Game Boy Advance game whose text is ASCII, where letter soup
// used to outscore real text whose blanks, capitals and punctuation a one-case search cannot
// name. The 16 units on either side of each hit are those the "-all" preview showed ('.' there
// an undecoded unit), the 16 beyond them of the same kind: graphics of 4 to 8 codes that read
// ".kssjt..tinlsssnthisnttishkssn..tksj", "opvoqrqrqrqrppopstopvvvvoqrpoqrpvnvv" and
// "higheiiehihgeiiehigheiiehihgeigeeigh", against "ell....b...aybe.this.time.c..will.be",
// "e.did.it....ext.stop..the.moon......" and a menu line.
TEST(TextScore, TextWithUndecodedBlanksOutscoresLetterSoup) {
  using namespace std::string_literals;
  const struct {
    const char* word;
    std::string soupBefore, soupAfter, textBefore, textAfter;
  } cases[] = {
      {"this", "\x7Fjt``ks\x7F\x7Fns``\x7Ftk" "`kssjt\x7F`tinlsssn"s,
       "nttishkssn\x7F`tksj" "``jnhs\x7F\x7Flt`sskk\x7F"s,
       "\x02\x05MOTHER:\n\x0C\x01\x0C\x0C\nW" "ell...\nb\x0C\nMaybe "s,
       " time\nc\x0C\nwill be" "\nbetter!\x0C\0\0\0\0\0\0\0"s},
      {"stop", "vvvvoqrpoqrpvnvv" "opvoqrqrqrqrppop"s, "vvvvoqrpoqrpvnvv" "opvoqrqrqrqrppop"s,
       "\x0C\0\0\0\x02\x03\x0CKING:\n\x0C\nW" "e did it!\n\nNext "s,
       ": the moon!\0\0\0\0\0" "\0\0\0\0\0\0\0\0\0\0\x04\x0C\x05\x02\0\0"s},
      {"high", "hihgeigeeighhigh" "higheiiehihgeiie"s, "eiiehihgeigeeigh" "higheiiehihgeiie"s,
       "\0\0Window\0Text speed\0slow\0normal\0"s,
       "\0Sound\0stereo\0mono\0" "\0\0\0\0\0\0\0\0\0\0\0\0\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(c.soupBefore.size(), kSide);
    ASSERT_EQ(c.soupAfter.size(), kSide);
    ASSERT_EQ(c.textBefore.size(), kSide);
    ASSERT_EQ(c.textAfter.size(), kSide);
    const Search search = wordSearch(c.word);
    EXPECT_GT(scoreOfBytes(search, c.textBefore, c.word, c.textAfter),
              scoreOfBytes(search, c.soupBefore, c.word, c.soupAfter));
  }
}

// The letters of a run are no letter soup, as the run has paid for them: a menu line amid the
// padding of a game whose 'A' is 00, which reads AAAA under a table of capitals, outscores the
// same hit amid random bytes.
TEST(TextScore, LettersOfARunAreNoLetterSoup) {
  SCOPED_TRACE(testing::Message() << "random seed " << kSeed);
  const auto capitalsFrom00 = [](std::string_view text) {
    std::string bytes;
    for (const char c : text) bytes += c == ' ' ? '\x50' : static_cast<char>(c - 'A');
    return bytes;
  };
  const Search search = wordSearch("GAME");
  const std::string hit = capitalsFrom00("GAME");
  const std::string padding(kSide - 4, '\0');
  const std::int32_t menu =
      scoreOfBytes(search, padding + capitalsFrom00("NEW "), hit, std::string(kSide, '\0'));
  std::mt19937 random(kSeed);
  for (int round = 0; round < 100; ++round) {
    std::string before(kSide, '\0'), after(kSide, '\0');
    for (char& c : before) c = static_cast<char>(random());
    for (char& c : after) c = static_cast<char>(random());
    ASSERT_GT(menu, scoreOfBytes(search, before, hit, after)) << "round " << round;
  }
}

// A hit in a file of one short line, whose window is filled out with repeats of its few letters
// (many letters of few kinds, repeating in the line's period), is scored on the letters the file
// holds: it reads as text, above 0, and far above the same hit amid letter soup.
TEST(TextScore, RepeatsThatFillACutWindowAreNoLetterSoup) {
  const Search search = wordSearch("north");
  HitScorer scorer(search);
  const auto scoreIn = [&](std::string_view before, std::string_view after) {
    const std::string bytes = std::string(before) + "north" + std::string(after);
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
    Occurrence occurrence;
    occurrence.offset = before.size();
    occurrence.before.assign(at, at + before.size());
    occurrence.bytes.assign(at + before.size(), at + before.size() + 5);
    occurrence.after.assign(at + before.size() + 5, at + bytes.size());
    return scorer.score(occurrence);
  };
  const std::int32_t line = scoreIn("go ", "!");
  EXPECT_GT(line, 0);
  EXPECT_GT(line, scoreIn("ohrtnothrrtntohrnhtortnohrtnoorh", "ohtrnrtohnhrtonhrtnhortohnrthonr"));
}

// Tile data whose bytes take 4 to 8 codes of a span of 16: 8x8 tiles of rows of 4 units (4 bits
// a pixel) or 8 (8 bits a pixel), each row the one above with a few units changed, now and then
// a row of two codes in turn; `units` of them from `codes`.
std::string letterSoup(const std::vector<std::uint8_t>& codes, std::size_t units,
                       std::mt19937& random) {
  const std::size_t row = random() % 2 == 0 ? 4 : 8;
  std::vector<std::uint8_t> line(row);
  for (std::uint8_t& c : line) c = codes[random() % codes.size()];
  std::string soup;
  while (soup.size() < units) {
    if (random() % 8 == 0) {
      const std::uint8_t a = codes[random() % codes.size()], b = codes[random() % codes.size()];
      for (std::size_t x = 0; x < row; ++x) line[x] = x % 2 == 0 ? a : b;
    } else {
      for (std::uint8_t& c : line) c = random() % 3 == 0 ? codes[random() % codes.size()] : c;
    }
    soup.append(line.begin(), line.end());
  }
  soup.resize(units);
  return soup;
}

// Hits of lower-case, upper-case and capitalised words amid letter soup whose codes are those of
// the word's letters and a few more in a span of 16 around them (4 to 8 codes in all), as tile
// data in a narrow range of codes reads under the table the hit implies, rank below every hit of
// the same search in ASCII text (capitals, blanks and punctuation undecoded where the search
// leaves them so).
TEST(TextScore, TextOutscoresLetterSoupAtEveryLetterCase) {
  SCOPED_TRACE(testing::Message() << "random seed " << kSeed);
  const std::string prose =
      "The night is long and the road is dark. ELDER: Long ago a high tower stood over the "
      "river, and this was its gate. Stop here and rest with us a while, then go north. This is "
      "the last inn before the pass; its keeper knows the way, so do not stop. HIGH SCORE  STOP "
      "THE CLOCK  THIS WAY  WITH A LANTERN, SHE WENT HIGH INTO THE HILLS. With a lantern she "
      "went on. High above, the old road ends. Stop! Who goes there? It is high time we left "
      "with them. The gate closes at dusk, so hurry along now.";
  const struct {
    const char* typed;  // the search
    char caps;          // with AutoCaps, the capital under the wildcard
    const char* word;   // the word as the text holds it
  } searches[] = {
      {"high", 0, "high"}, {"this", 0, "this"}, {"stop", 0, "stop"}, {"with", 0, "with"},
      {"HIGH", 0, "HIGH"}, {"THIS", 0, "THIS"}, {"STOP", 0, "STOP"}, {"WITH", 0, "WITH"},
      {"*igh", 'H', "High"}, {"*his", 'T', "This"}, {"*top", 'S', "Stop"}, {"*ith", 'W', "With"},
  };
  std::mt19937 random(kSeed);
  for (const auto& s : searches) {
    SCOPED_TRACE(s.typed);
    const Search search = wordSearch(s.typed, {}, s.caps);
    const std::string_view word = s.word;
    std::int32_t lowestText = INT32_MAX;
    for (std::size_t at = prose.find(word); at != std::string::npos;
         at = prose.find(word, at + 1)) {
      ASSERT_GE(at, kSide);
      ASSERT_LE(at + word.size() + kSide, prose.size());
      lowestText = std::min(lowestText, scoreOfBytes(search, prose.substr(at - kSide, kSide), word,
                                                     prose.substr(at + word.size(), kSide)));
    }
    ASSERT_NE(lowestText, INT32_MAX) << "the prose holds the word";
    // The soup's codes: the letters after the wildcard, where the hit's table reads them, and a
    // few more in a span of 16 that holds them, which may reach past the letters of their case.
    std::vector<std::uint8_t> letters;
    for (const char c : word.substr(s.caps != 0 ? 1 : 0)) {
      if (std::find(letters.begin(), letters.end(), c) == letters.end()) letters.push_back(c);
    }
    const auto [low, high] = std::minmax_element(letters.begin(), letters.end());
    ASSERT_LT(*high - *low, 16);
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      std::vector<std::uint8_t> codes = letters;
      const std::size_t wanted = 4 + random() % 5;
      const int spanStart = *high - 15 + static_cast<int>(random() % (16 - (*high - *low)));
      while (codes.size() < wanted) {
        const auto code = static_cast<std::uint8_t>(spanStart + random() % 16);
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
      }
      std::string hit(word);
      if (s.caps != 0) hit[0] = static_cast<char>(codes[random() % codes.size()]);
      const std::string before = letterSoup(codes, kSide, random);
      const std::string after = letterSoup(codes, kSide, random);
      const std::int32_t soup = scoreOfBytes(search, before, hit, after);
      ASSERT_GT(lowestText, soup) << before << hit << after;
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
Glyph symbol(char c) { return letter(Glyph::Kind::kSymbol, c); }
Glyph unknown(std::uint32_t code) { return {Glyph::Kind::kUnknown, 0, code}; }

// Small windows whose scores are added up by hand from the weights of score.cpp and the figures
// of englishtext-figures.cpp: each unit outside the hit earns its credit and the figure of the
// pair it ends, and each run of letters its shape's weight where it ends.
TEST(TextScore, AddsUpTheWeightsOfSmallWindows) {
  struct Case {
    const char* name;
    std::vector<Glyph> window;
    std::size_t hitBegin, hitEnd;
    std::int32_t score;
  };
  const Case cases[] = {
      // a 32, the blank after a word 40, the blank after the hit "he" 40 and its length 8, t 33;
      // the pairs: a word ending in a -10, one ending in e 5, one starting with t 6.
      {"letters and blanks",
       {lower('a'), space(), lower('h'), lower('e'), space(), lower('t')},
       2,
       4,
       32 + 40 + 40 + 8 + 33 - 10 + 5 + 6},
      // Three undecoded units -29 each, the third rising from the two before a run of -48 instead;
      // the hit "ab" weighs 8 when the undecoded unit after it (-29) ends it. No pair is known
      // beside an undecoded unit.
      {"undecoded units and tile numbers",
       {unknown(0x10), unknown(0x11), unknown(0x12), lower('a'), lower('b'), unknown(0x90)},
       3,
       5,
       -29 - 29 - 48 + 8 - 29},
      // c 19, a 32, t 33 and the pairs ca 11, at 7; the code between "cat" and the hit is
      // undecoded (-29), and is learnt as the separator: after the hit the same code earns 40 and
      // is a boundary, the end of a word in g 5, and the hit "dog" weighs 8; a 32, first in a
      // word 3; t 33, after an a first in a word -5 (at, as a word's first pair).
      {"an undecoded separator learnt",
       {lower('c'), lower('a'), lower('t'), unknown(0x00), lower('d'), lower('o'), lower('g'),
        unknown(0x00), lower('a'), lower('t')},
       4,
       7,
       19 + 32 + 33 + 11 + 7 - 29 + 40 + 5 + 8 + 32 + 3 + 33 - 5},
      // A blank after no letter -29; the hit "To" starts with its capital, 768, weighs 8 for its
      // length, and the blank after it earns 40 and -6 for a word ending in o.
      {"the hit's capital",
       {space(), upper('T'), lower('o'), space()},
       1,
       3,
       -29 + 768 + 8 + 40 - 6},
      // A blank after no letter -29; t 33 first in a word 6, h 28 after a t first in a word 32,
      // e 37 after h 18; the blank after it 40, the end of a word in e 5, and "the" 8; the hit
      // "go" weighs nothing where the window cuts it off.
      {"a word's first pair",
       {space(), lower('t'), lower('h'), lower('e'), space(), lower('g'), lower('o')},
       5,
       7,
       -29 + 33 + 6 + 28 + 32 + 37 + 18 + 40 + 5 + 8},
      // O 31, F 17 and the pair OF 18, as of; '!' 8 and a boundary, the end of a word in f 5; the
      // word "OF" 96 for its capital (the window holds not all of it); the hit "GO" 768.
      {"capitals pair as their lower case, and a symbol is a boundary",
       {upper('O'), upper('F'), symbol('!'), upper('G'), upper('O')},
       3,
       5,
       31 + 17 + 18 + 8 + 5 + 96 + 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textScore(c.window, c.hitBegin, c.hitEnd), c.score);
  }
}

}  // namespace
}  // namespace quorvel

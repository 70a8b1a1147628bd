// Tests of the spellings of a search scanned together: the plain scan of a set on cases decided by
// hand, then every set kernel this processor runs, and scanSet, held against it on spellings
// planted at every offset and on random sets, in bytes and in 16-bit units of both byte orders.
#include "scan/scanset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search/spellings.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

const UnitLayout kLayouts[] = {{1, false}, {2, false}, {2, true}};

std::string layoutName(UnitLayout unit) {
  return unit.bytes == 1 ? "bytes" : unit.bigEndian ? "16-bit big-endian" : "16-bit little-endian";
}

struct Answer {
  std::optional<SetHit> hit;
  std::uint64_t remaining;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  if (a.hit) {
    return out << "offset " << a.hit->offset << " spelling " << a.hit->spelling << ", remaining "
               << a.remaining;
  }
  return out << "none, remaining " << a.remaining;
}

// A table of `lines` ("A0=th", ...), as "-tbl" reads it.
GivenTable table(const std::string& lines) {
  GivenTable given;
  given.bytes = lines;
  given.parsed = parseTable(lines).value();
  return given;
}

std::vector<Search> spellingsOf(const std::string& text, UnitLayout unit, bool phrase,
                                const std::string& lines) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  request.phrase = phrase;
  request.words = tableWords(table(lines), text, unit);
  Notices notices;
  auto compiled = compileSpellings(request, notices);
  EXPECT_TRUE(compiled.ok()) << text;
  return compiled.value();
}

// Holds every set kernel and scanSet against the plain scan of the set; returns its answer.
Answer expectAllAgree(const std::vector<Search>& spellings, const ScanSet& set,
                      const std::uint8_t* data, std::size_t starts, std::size_t size,
                      std::uint64_t remaining, const std::string& what) {
  std::uint64_t expectedLeft = remaining;
  const Answer expected{scanSetReference(spellings, data, starts, size, expectedLeft),
                        expectedLeft};
  for (const ScanImplementation& implementation : scanImplementations()) {
    std::uint64_t left = remaining;
    const auto hit = scanSetWith(implementation, set, data, starts, size, left);
    EXPECT_EQ((Answer{hit, left}), expected)
        << implementation.name << ", " << what << ", " << starts << " starts, size " << size
        << ", remaining " << remaining;
  }
  std::uint64_t left = remaining;
  const auto hit = scanSet(set, data, starts, size, left);
  EXPECT_EQ((Answer{hit, left}), expected) << "scanSet, " << what;
  return expected;
}

TEST(ScanSetReference, CountsEachStartOnceAndReportsTheFirstSpelling) {
  // "see" as written (e is s - 14), and as s[ee] with the entry ee at 80.
  const std::vector<Search> spellings = spellingsOf("see", {}, false, "80=ee\n");
  ASSERT_EQ(spellings.size(), 2u);
  // s[ee] at 0, 2 and 3; "see" at 5 and 8; both at 11, where "see" is reported; at 12 only s[ee]
  // fits.
  const std::string data = "\x10\x80\x20\x80\x80\x40\x32\x32\x52\x44\x44\x8E\x80\x80"s;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  struct Case {
    std::uint64_t remaining;
    std::optional<SetHit> hit;
    std::uint64_t left;
  };
  const Case cases[] = {
      {1, SetHit{0, 1}, 0},  {2, SetHit{2, 1}, 0},  {3, SetHit{3, 1}, 0},
      {4, SetHit{5, 0}, 0},  {5, SetHit{8, 0}, 0},  {6, SetHit{11, 0}, 0},
      {7, SetHit{12, 1}, 0}, {8, std::nullopt, 1},
  };
  const ScanSet set(spellings);
  for (const Case& c : cases) {
    SCOPED_TRACE("remaining " + std::to_string(c.remaining));
    std::uint64_t left = c.remaining;
    EXPECT_EQ(scanSetReference(spellings, bytes, data.size(), data.size(), left), c.hit);
    EXPECT_EQ(left, c.left);
    expectAllAgree(spellings, set, bytes, data.size(), data.size(), c.remaining, "see");
  }
  // The starts asked for may end before the bytes do.
  std::uint64_t left = 1;
  EXPECT_EQ(scanSetReference(spellings, bytes, 1, data.size(), left), (SetHit{0, 1}));
  left = 2;
  EXPECT_EQ(scanSetReference(spellings, bytes, 2, data.size(), left), std::nullopt);
  EXPECT_EQ(left, 1u);
  left = 1;
  EXPECT_EQ(scanSetReference(spellings, bytes + 12, 1, 2, left), (SetHit{0, 1}));
}

// The units of an occurrence of `spelling`, one of `spellings` of a string whose occurrence as
// written is `written` (one cell a character): each single character's unit as written, each
// entry's key where the characters it covers were, bytes of a plain word and characters of a
// phrase.
std::vector<std::uint8_t> plantedOccurrence(const Search& written,
                                            const std::vector<std::uint8_t>& writtenBytes,
                                            const Search& spelling, bool phrase) {
  const UnitLayout unit = spelling.unit;
  std::vector<std::uint8_t> bytes(spelling.cells.size() * unit.bytes);
  std::size_t character = 0;
  for (std::size_t k = 0; k < spelling.cells.size(); ++k) {
    const Cell& cell = spelling.cells[k];
    if (cell.kind == CellKind::kEntry) {
      putUnit(&bytes[k * unit.bytes], *cell.pin, unit);
      if (cell.entryCells != 0) {
        character += phrase ? decodeUtf8(cell.text)->size() : cell.text.size();
      }
      continue;
    }
    std::copy_n(&writtenBytes[character * unit.bytes], unit.bytes, &bytes[k * unit.bytes]);
    ++character;
  }
  EXPECT_EQ(character, written.cells.size());
  return bytes;
}

// An occurrence of the string as written, under the neighbour rule: each run of literals keeps
// its differences, shifted into the unit's range; the class rule: a start for each class and
// distinct codes for the symbols, apart from the members' and from every code of `avoid`.
std::vector<std::uint8_t> writtenOccurrence(const Search& search, std::mt19937& random,
                                            const std::vector<std::uint32_t>& avoid) {
  const UnitLayout unit = search.unit;
  const std::uint32_t max = unit.maxValue();
  std::vector<std::uint32_t> units(search.cells.size());
  if (search.rule == SearchRule::kNeighbours) {
    for (std::size_t begin = 0; begin < units.size();) {
      if (search.cells[begin].kind == CellKind::kWildcard) {
        units[begin++] = random() & max;
        continue;
      }
      std::size_t end = begin;
      std::int64_t low = 127, high = -128;
      for (; end < units.size() && search.cells[end].kind != CellKind::kWildcard; ++end) {
        low = std::min(low, search.cells[end].value);
        high = std::max(high, search.cells[end].value);
      }
      const std::int64_t shift =
          -low + static_cast<std::int64_t>(random() % (max + 1 - (high - low)));
      for (std::size_t k = begin; k < end; ++k) {
        units[k] = static_cast<std::uint32_t>(search.cells[k].value + shift);
      }
      begin = end;
    }
  } else {
    std::vector<std::uint32_t> taken = avoid;
    std::vector<std::int64_t> starts(search.classes.size());
    for (std::size_t c = 0; c < search.classes.size(); ++c) {
      starts[c] = random() % (max - search.classes[c].members.back().first + 1);
    }
    for (std::size_t k = 0; k < units.size(); ++k) {
      const Cell& cell = search.cells[k];
      if (cell.kind == CellKind::kMember) {
        units[k] = static_cast<std::uint32_t>(starts[cell.group] + cell.value);
        taken.push_back(units[k]);
      } else {
        units[k] = random() & max;
      }
    }
    std::vector<std::uint32_t> symbolCodes(search.symbols.size());
    for (std::uint32_t& code : symbolCodes) {
      do {
        code = random() & max;
      } while (std::find(taken.begin(), taken.end(), code) != taken.end());
      taken.push_back(code);
    }
    for (std::size_t k = 0; k < units.size(); ++k) {
      if (search.cells[k].kind == CellKind::kSymbol) {
        units[k] = symbolCodes[static_cast<std::size_t>(search.cells[k].value)];
      }
    }
  }
  std::vector<std::uint8_t> bytes(units.size() * unit.bytes);
  for (std::size_t k = 0; k < units.size(); ++k) putUnit(&bytes[k * unit.bytes], units[k], unit);
  return bytes;
}

// A table entry of a case: its text and the units of its key.
struct Word {
  const char* text;
  std::vector<std::uint32_t> units;
};

struct PlantCase {
  const char* text;
  bool phrase;
  std::vector<Word> words;
};

// The table of `words` as "-tbl" reads it, keys in the unit's byte order.
std::string tableLines(const std::vector<Word>& words, UnitLayout unit) {
  std::string lines;
  for (const Word& word : words) {
    for (const std::uint32_t u : word.units) {
      std::uint8_t key[2];
      putUnit(key, u, unit);
      char hex[8];
      for (std::size_t b = 0; b < unit.bytes; ++b) {
        std::snprintf(hex, sizeof hex, "%02X", key[b]);
        lines += hex;
      }
    }
    lines += "="s + word.text + "\n";
  }
  return lines;
}

// Words and phrases with pairs, words, entries of one another's text, two keys for one text, keys
// of two units, and wildcards; spellings of the set planted at every start of blocks around two
// steps of the widest kernel, where the spellings' lengths differ, at several alignments.
TEST(ScanSet, FindsEachSpellingAtEveryOffset) {
  const unsigned seed = 8;
  std::mt19937 random(seed);
  const PlantCase cases[] = {
      {"princess", false, {{"in", {0xE0}}, {"ss", {0xE1}}, {"ce", {0xE2}}, {"pr", {0xF0, 0xF1}}}},
      {"*rincess", false, {{"in", {0xE0}}, {"ss", {0xE1}}, {"ss", {0xE2}}}},
      {"the princess", true,
       {{"th", {0xE0}}, {"he", {0xE1}}, {"the ", {0xE2}}, {"princess", {0xE3}}, {"ss", {0xE4}},
        {"e p", {0xF0, 0xF1}}}},
      {"a.b.a.b", true, {{".b", {0xE0}}, {"a.b", {0xE1}}}},
  };
  for (const UnitLayout unit : kLayouts) {
    for (const PlantCase& c : cases) {
      const std::vector<Search> spellings =
          spellingsOf(c.text, unit, c.phrase, tableLines(c.words, unit));
      ASSERT_GT(spellings.size(), 3u) << c.text;
      const ScanSet set(spellings);
      // Members and symbols at codes that are no key's, so that every spelling's entries stand
      // apart from them.
      std::vector<std::uint32_t> keys;
      for (const Word& word : c.words) {
        keys.insert(keys.end(), word.units.begin(), word.units.end());
      }
      std::vector<std::uint8_t> written;
      for (bool clear = false; !clear;) {
        written = writtenOccurrence(spellings[0], random, keys);
        clear = true;
        for (std::size_t k = 0; k < spellings[0].cells.size(); ++k) {
          const std::uint32_t u = unitAt(&written[k * unit.bytes], unit);
          clear &= std::find(keys.begin(), keys.end(), u) == keys.end();
        }
      }
      ASSERT_TRUE(isOccurrence(spellings[0], written.data()));
      // The spelling as written, the next, one in the middle and the last two (the fewest single
      // characters): the lengths and kinds of test a set mixes, at a cost a test run can pay.
      const std::size_t last = spellings.size() - 1;
      for (const std::size_t j : {std::size_t{0}, std::size_t{1}, last / 2, last - 1, last}) {
        const std::vector<std::uint8_t> planted =
            plantedOccurrence(spellings[0], written, spellings[j], c.phrase);
        const std::string what = std::string(c.text) + ", spelling " + std::to_string(j) +
                                 " in " + layoutName(unit);
        ASSERT_TRUE(isOccurrence(spellings[j], planted.data())) << what;
        for (const std::size_t pad : {0, 3}) {
          for (std::size_t size = planted.size(); size <= 2 * 32 + set.length + 2; size += 7) {
            for (std::size_t at = 0; at + planted.size() <= size; ++at) {
              // Allocated to the exact size, so that a read past the block is caught.
              std::vector<std::uint8_t> block(pad + size);
              for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
              std::copy(planted.begin(), planted.end(), block.begin() + pad + at);
              SCOPED_TRACE("seed " + std::to_string(seed) + ", pad " + std::to_string(pad) +
                           ", at " + std::to_string(at));
              const Answer first =
                  expectAllAgree(spellings, set, block.data() + pad, size, size, 1, what);
              ASSERT_TRUE(first.hit.has_value());
              ASSERT_LE(first.hit->offset, at);
              expectAllAgree(spellings, set, block.data() + pad, size, size, 2, what);
            }
          }
        }
      }
    }
  }
}

// Random strings of few letters, tables of random parts of them under a few keys, and blocks of
// few values, the keys among them: candidates of many spellings at once, starts where several
// match, and blocks cut short of the longest spelling.
TEST(ScanSet, AgreesWithTheReferenceOnRandomSets) {
  const char letters[] = {'a', 'b', 'c', '*'};
  const std::uint8_t dataBytes[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0xFF};
  std::size_t sets = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const UnitLayout unit = kLayouts[seed % 3];
    const bool phrase = seed % 4 == 0;
    std::string text;
    const std::size_t length = 2 + random() % 10;
    for (std::size_t i = 0; i < length; ++i) text += letters[random() % (phrase ? 4 : 3)];
    if (phrase) text[random() % text.size()] = ' ';
    std::string lines;
    char line[32];
    for (std::size_t w = 0; w < 1 + random() % 4; ++w) {
      const std::size_t from = random() % text.size();
      const std::size_t size = std::min<std::size_t>(2 + random() % 3, text.size() - from);
      const unsigned key = dataBytes[random() % std::size(dataBytes)];
      if (unit.bytes == 1) {
        std::snprintf(line, sizeof line, "%02X=", key);
      } else {
        const unsigned low = key ^ static_cast<unsigned>(random() % 2);
        std::snprintf(line, sizeof line, "%02X%02X=", key, low);
      }
      lines += line + text.substr(from, size) + "\n";
    }
    SearchRequest request;
    request.text = text;
    request.unit = unit;
    request.phrase = phrase;
    request.words = tableWords(table(lines), text, unit);
    Notices notices;
    auto compiled = compileSpellings(request, notices);
    if (!compiled.ok()) continue;  // nothing to compare
    const std::vector<Search>& spellings = compiled.value();
    if (spellings.size() < 2) continue;
    ++sets;
    const ScanSet set(spellings);
    std::vector<std::uint8_t> block(random() % 300);
    for (std::uint8_t& b : block) b = dataBytes[random() % std::size(dataBytes)];
    const std::size_t starts = block.empty() ? 0 : random() % (block.size() + 1);
    expectAllAgree(spellings, set, block.data(), starts, block.size(), 1 + random() % 8,
                   "\"" + text + "\" through " + lines);
  }
  EXPECT_GT(sets, 1000u);
}

// A set of one spelling is the scan of one search, its starts and size as asked.
TEST(ScanSet, OfOneSearchScansAsScanBlock) {
  const std::vector<Search> spellings = spellingsOf("aaa", {}, false, "");
  ASSERT_EQ(spellings.size(), 1u);
  const ScanSet set(makeScanPattern(spellings[0]));
  const std::vector<std::uint8_t> block(100, 0x05);
  for (const std::size_t starts : {0, 1, 40, 98, 100}) {
    for (const std::uint64_t remaining : {1, 40, 99}) {
      expectAllAgree(spellings, set, block.data(), starts, block.size(), remaining, "aaa");
    }
  }
}

// A set of one spelling on the kernels of the kinds of test it holds: differences only, with a
// code a table fixes, and the equalities and inequalities of "-anyorder". Every start of even
// offset is an occurrence, or every start.
TEST(ScanSet, OfOneSearchScansOnTheKernelsOfItsTests) {
  struct Case {
    const char* what;
    bool anyOrder;
    Pins pins;
    TestMix mix;
  };
  const Case cases[] = {
      {"aba", false, {}, TestMix::kRelative},
      {"aba", false, {{U'a', 0x05}}, TestMix::kPinned},
      {"abab", true, {}, TestMix::kParted},
  };
  std::vector<std::uint8_t> block(100);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = i % 2 == 0 ? 0x05 : 0x06;
  for (const Case& c : cases) {
    SearchRequest request;
    request.text = c.what;
    request.unit = {1, false};
    request.pins = c.pins;
    request.anyOrder = c.anyOrder;
    Notices notices;
    const auto compiled = compileSpellings(request, notices);
    ASSERT_TRUE(compiled.ok()) << c.what;
    const std::vector<Search>& spellings = compiled.value();
    ASSERT_EQ(spellings.size(), 1u);
    const ScanSet set(makeScanPattern(spellings[0]));
    ASSERT_EQ(set.patterns[0].mix, c.mix) << c.what;
    for (const std::size_t starts : {0, 1, 40, 97, 98, 100}) {
      for (const std::uint64_t remaining : {1, 20, 40, 99}) {
        expectAllAgree(spellings, set, block.data(), starts, block.size(), remaining, c.what);
      }
    }
  }
}

}  // namespace
}  // namespace quorvel

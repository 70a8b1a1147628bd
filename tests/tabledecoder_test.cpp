// Tests of reading bytes through a given table: the longest key at each place, held against a
// plain search through every key on random tables whose keys share their first bytes, and what
// a preview shows of each line.
#include "table/tabledecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {
namespace {

// The table of `text`, which must parse.
GivenTable tableOf(const std::string& text) {
  GivenTable table;
  table.bytes = text;
  table.parsed = parseTable(text).value();
  return table;
}

// The longest key of `table` that `bytes` starts with and whose length is a multiple of
// `width`, the first in the file among equal ones, found by trying every line.
const TableLine* plainMatch(const GivenTable& table, const std::vector<std::uint8_t>& bytes,
                            std::size_t from, std::size_t width) {
  const TableLine* best = nullptr;
  for (const TableLine& line : table.parsed.lines) {
    const std::vector<std::uint8_t>& key = line.key;
    if (key.size() % width != 0 || key.size() > bytes.size() - from) continue;
    if (!std::equal(key.begin(), key.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from))) {
      continue;
    }
    if (best == nullptr || key.size() > best->key.size()) best = &line;
  }
  return best;
}

TEST(TableDecoder, MatchesTheLongestKeyAsAPlainSearchDoes) {
  const unsigned seed = 17;
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    // Keys of 1 to 4 bytes over three byte values: many share their first bytes, some repeat.
    const char* const hex[] = {"0A", "0B", "FF"};
    std::string text;
    const int keys = 1 + static_cast<int>(random() % 60);
    for (int k = 0; k < keys; ++k) {
      const int length = 1 + static_cast<int>(random() % 4);
      for (int b = 0; b < length; ++b) text += hex[random() % 3];
      text += "=k" + std::to_string(k) + "\n";
    }
    const GivenTable table = tableOf(text);
    const TableDecoder reader(table);
    std::vector<std::uint8_t> bytes(40);
    for (std::uint8_t& b : bytes) b = "\x0A\x0B\xFF"[random() % 3];
    for (const std::size_t width : {1u, 2u}) {
      for (std::size_t at = 0; at < bytes.size(); ++at) {
        const TableLine* want = plainMatch(table, bytes, at, width);
        const TableDecoder::Entry* got = reader.match(bytes.data() + at, bytes.size() - at, width);
        ASSERT_EQ(got == nullptr, want == nullptr) << "at " << at << ", width " << width;
        if (got != nullptr) {
          EXPECT_EQ(got->key, std::string(want->key.begin(), want->key.end()));
          EXPECT_EQ(got->shown, want->text);
        }
      }
    }
  }
}

TEST(TableDecoder, ShowsEachLineWithoutControlCharacters) {
  const GivenTable table = tableOf("41=a\tb\n/FF\n*FE\n/FD=end\n42=\x7F\n");
  const std::string shown[] = {"a.b", "<END>", "<LINE>", "end", "."};
  ASSERT_EQ(table.parsed.lines.size(), std::size(shown));
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    EXPECT_EQ(TableDecoder::shown(table.parsed.lines[i]), shown[i]);
  }
}

}  // namespace
}  // namespace quorvel

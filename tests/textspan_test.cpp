// Tests of the text that holds a hit: the end code and the code between words told apart in
// prose and in lists of names, a given table's end codes, capitals the search does not know, noise
// around the text, 16-bit units, and where a table's entries point at texts.
#include "text/textspan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "scan/scan.h"
#include "search/compile.h"
#include "support/process.h"

namespace quorvel {
namespace {

// Text with 'a' at 3A, 'A' at 20, blank 5F, '.' 56, a line break ('~') 02, and `end` after each
// line ('|'); `noise` bytes of 80 to FF around it.
std::string encoded(const std::string& text, char end) {
  std::string bytes;
  for (const char c : text) {
    if (c >= 'a' && c <= 'z') bytes += static_cast<char>(c - 'a' + 0x3A);
    else if (c >= 'A' && c <= 'Z') bytes += static_cast<char>(c - 'A' + 0x20);
    else if (c == ' ') bytes += '\x5F';
    else if (c == '.') bytes += '\x56';
    else if (c == '|') bytes += end;
    else if (c == '~') bytes += '\x02';
    else bytes += '\x55';
  }
  return bytes;
}

std::string noise(std::size_t size) {
  std::string bytes;
  unsigned seed = 3;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    bytes += static_cast<char>(0x80 | seed >> 16);
  }
  return bytes;
}

class TextSpanTest : public ::testing::Test {
 protected:
  // The text of the first hit of `search` in `rom`, with its texts after it.
  TextSpan textOf(const std::string& rom, const Search& searched, const GivenTable* given = nullptr,
                  std::vector<std::uint64_t>* after = nullptr) {
    // The finder keeps the search: it must outlive the call.
    search_ = searched;
    const Search& search = *search_;
    const std::string path = dir_.path() + "/rom.bin";
    std::ofstream(path, std::ios::binary) << rom;
    file_ = std::fopen(path.c_str(), "rb");
    window_.emplace(file_, rom.size());
    finder_.emplace(search, given, *window_);
    std::uint64_t remaining = 1;
    const auto* data = reinterpret_cast<const std::uint8_t*>(rom.data());
    const auto found = scanReference(search, data, rom.size(), remaining);
    EXPECT_TRUE(found.has_value());
    const std::size_t length = search.cells.size() * search.unit.bytes;
    auto text = finder_->textOf(*found, std::span<const std::uint8_t>(data + *found, length));
    EXPECT_TRUE(text.ok());
    if (after != nullptr) *after = finder_->startsAfter(text.value(), 2).value();
    return text.value();
  }
  void TearDown() override {
    finder_.reset();
    if (file_ != nullptr) std::fclose(file_);
  }
  testing::TempDir dir_;
  std::optional<Search> search_;
  std::FILE* file_ = nullptr;
  std::optional<FileWindow> window_;
  std::optional<TextFinder> finder_;
};

TEST_F(TextSpanTest, ProseEndsAtTheCodeAfterItsFullStop) {
  const std::string text = encoded("So we met.|The Princess is in another castle.|Thank you.|Bye now.|", '\x01');
  const std::string rom = noise(100) + text + noise(100);
  std::vector<std::uint64_t> after;
  const TextSpan span = textOf(rom, wordSearch("*rincess", {}, 'P'), nullptr, &after);
  EXPECT_EQ(span.start, 100u + 11);
  EXPECT_EQ(span.stop, TextSpan::Stop::kEndCode);
  EXPECT_EQ(span.code, 0x01u);
  EXPECT_EQ(span.end, 100u + 11 + 34);
  EXPECT_EQ(finder_->foundSeparator(), 0x5Fu);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], 100u + 46);
  EXPECT_EQ(after[1], 100u + 57);
}

TEST_F(TextSpanTest, ACapitalTheSearchDoesNotKnowStartsTheText) {
  const std::string text = encoded("Hello there, traveler.|", '\0');
  const std::string rom = noise(64) + text + noise(64);
  const TextSpan span = textOf(rom, wordSearch("traveler"));
  EXPECT_EQ(span.start, 64u);  // the undecoded capital H
  // One sentence shows no end code: the text ends after its last letter, where noise begins.
  EXPECT_EQ(span.end, 64u + 21);
  EXPECT_EQ(span.stop, TextSpan::Stop::kNoise);
}

TEST_F(TextSpanTest, NoiseThatEndsWithALetterAtTheEndOfTheFile) {
  // The last unit of the file reads as a letter after noise: the text ends after the hit's
  // word, and nothing past the file's end is read for the code that follows it.
  const std::string rom = noise(64) + encoded("Hello there, traveler", '\0') + noise(11) + encoded("a", '\0');
  const TextSpan span = textOf(rom, wordSearch("traveler"));
  EXPECT_EQ(span.stop, TextSpan::Stop::kNoise);
  EXPECT_EQ(span.end, rom.size());
}

TEST_F(TextSpanTest, NamesInAListEachEndWithTheEndCode) {
  // No blank between words often enough: the code between the names is the end code.
  const std::string text = encoded("Sword|Shield|Potion|Hi Potion|Elixir|Dagger|Helmet|", '\xFF');
  const std::string rom = noise(80) + text + noise(80);
  const TextSpan span = textOf(rom, wordSearch("*hield", {}, 'S'));
  EXPECT_EQ(span.start, 80u + 6);
  EXPECT_EQ(span.end, 80u + 12);
  EXPECT_EQ(span.code, 0xFFu);
}

TEST_F(TextSpanTest, AGivenTablesEndCodesDecide) {
  // 5F is the table's end code here, not the blank it would be taken for.
  const std::string text = encoded("one two three four Princess is here five six|", '\x01');
  const std::string rom = noise(50) + text + noise(50);
  GivenTable table;
  table.parsed.lines.push_back({TableLineKind::kEnd, {0x5F}, "", false, 1});
  const TextSpan span = textOf(rom, wordSearch("*rincess", {}, 'P'), &table);
  EXPECT_EQ(span.start, 50u + 19);
  EXPECT_EQ(span.end, 50u + 27);
  EXPECT_EQ(span.code, 0x5Fu);
}

TEST_F(TextSpanTest, SixteenBitUnits) {
  std::string rom = noise(41);
  for (const char c : encoded("So we met.|The Princess is in another castle.|Thank you.|", '\0')) {
    rom += c;
    rom += c == '\0' ? '\0' : '\x01';
  }
  rom += noise(40);
  const TextSpan span = textOf(rom, wordSearch("*rincess", {2, false}, 'P'));
  EXPECT_EQ(span.start, 41u + 22);
  EXPECT_EQ(span.end, 41u + 22 + 68);
  EXPECT_EQ(span.code, 0u);
  EXPECT_EQ(textLine(span, {2, false}), "Text: 0x3F (63) to 0x83 (131), ended by 0000\n");
}

// The end code beside the other codes found between two lines: each of these stands in the runs
// between lines as the end code (01) does, and more often.
TEST_F(TextSpanTest, TheEndCodeIsNoSignNoLineBreakAndNoCapital) {
  struct Case {
    const char* name;
    std::string text;  // '|' the end code 01, '~' a line break 02
    const char* word;
    char caps;
  };
  const Case cases[] = {
      {"a full stop before every end code, and elsewhere",
       "We met. Then we left.|The Princess is in another castle.|Thank you. Come back.|Go now.|", "*rincess", 'P'},
      {"an ellipsis before the end code", "So we met...|The Princess is in another castle...|Thank you...|Bye now.|",
       "*rincess", 'P'},
      {"line breaks between the words of a text, more of them than end codes",
       "So we met~at the old~bridge.|The Princess~is in another~castle.|Thank you~for all.|", "*rincess", 'P'},
      {"capitals the search does not read, after every end code",
       "So we met.|Then the princess is in another castle.|Thank you.|Bye now.|", "princess", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = encoded(c.text, '\x01');
    const std::string rom = noise(64) + text + noise(64);
    const TextSpan span = textOf(rom, wordSearch(c.word, {}, c.caps != 0 ? std::optional<char>(c.caps) : std::nullopt));
    EXPECT_EQ(finder_->foundEndCode(), 0x01u);
    EXPECT_EQ(span.stop, TextSpan::Stop::kEndCode);
    EXPECT_EQ(span.code, 0x01u);
  }
}

// A capital read through a given table starts the text, where the search itself reads small
// letters alone: the byte before it, which noise ended the walk at, is not taken for a capital.
TEST_F(TextSpanTest, AGivenTablesCapitalsStartTheText) {
  const std::string text = encoded("Hello there, traveler.|", '\0');
  const std::string rom = noise(64) + text + noise(64);
  GivenTable table;
  for (char c = 'A'; c <= 'Z'; ++c) {
    table.parsed.lines.push_back({TableLineKind::kEntry, {static_cast<std::uint8_t>(0x20 + c - 'A')},
                                  std::string(1, c), true, 1});
  }
  EXPECT_EQ(textOf(rom, wordSearch("traveler"), &table).start, 64u);
}

TEST_F(TextSpanTest, TextStartsForTableEntries) {
  const std::string text =
      encoded("Going north.|The Princess is in another castle.|Thank you.|", '\0');
  const std::string rom = noise(64) + text + std::string(64, '\0');
  textOf(rom, wordSearch("*rincess", {}, 'P'));
  EXPECT_TRUE(finder_->startsText(64).value());        // after noise, with a word
  EXPECT_TRUE(finder_->startsText(64 + 13).value());   // after the end code
  EXPECT_FALSE(finder_->startsText(64 + 15).value());  // inside a word
  EXPECT_FALSE(finder_->startsText(64 + 60).value());  // in the zeros after the last
  EXPECT_FALSE(finder_->startsText(30).value());       // in noise
}

}  // namespace
}  // namespace quorvel

// Tests of the candidate starts of a hit's text and of starts of the same kind: a speaker's byte
// after each end code (after the same code; one unit after an end code), records of one width,
// a text after noise, and places that are no start of any kind (inside a word, in a run of end
// codes, in noise).
#include "text/textstarts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "scan/scan.h"
#include "search/compile.h"
#include "support/process.h"

namespace quorvel {
namespace {

// 'a' 3A, 'A' 20, blank 5F, '.' 56; '|' the end code 00; '#' a speaker's byte, 70 and up.
std::string encoded(const std::string& text) {
  std::string bytes;
  char speaker = '\x70';
  for (const char c : text) {
    if (c >= 'a' && c <= 'z') bytes += static_cast<char>(c - 'a' + 0x3A);
    else if (c >= 'A' && c <= 'Z') bytes += static_cast<char>(c - 'A' + 0x20);
    else if (c == ' ') bytes += '\x5F';
    else if (c == '.') bytes += '\x56';
    else if (c == '|') bytes += '\0';
    else if (c == '#') bytes += speaker++;
    else bytes += '\x55';
  }
  return bytes;
}

class TextStartsTest : public ::testing::Test {
 protected:
  // The starts of the text of the first hit of `word` in `rom`.
  StartTests& startsOf(const std::string& rom, const std::string& word, char caps) {
    search_ = wordSearch(word, {}, caps);
    const std::string path = dir_.path() + "/rom.bin";
    std::ofstream(path, std::ios::binary) << rom;
    file_ = std::fopen(path.c_str(), "rb");
    window_.emplace(file_, rom.size());
    finder_.emplace(*search_, nullptr, *window_);
    std::uint64_t remaining = 1;
    const auto* data = reinterpret_cast<const std::uint8_t*>(rom.data());
    const std::size_t hit = *scanReference(*search_, data, rom.size(), remaining);
    auto text = finder_->textOf(hit, std::span<const std::uint8_t>(data + hit, search_->cells.size()));
    starts_.emplace(*finder_, text.value(), hit);
    return *starts_;
  }
  bool same(const StartShape& shape, StartKind kind, std::uint64_t target, std::uint64_t record = 0) {
    return starts_->same(shape, kind, target, record).value();
  }
  void TearDown() override {
    starts_.reset();
    finder_.reset();
    if (file_ != nullptr) std::fclose(file_);
  }
  testing::TempDir dir_;
  std::optional<Search> search_;
  std::FILE* file_ = nullptr;
  std::optional<FileWindow> window_;
  std::optional<TextFinder> finder_;
  std::optional<StartTests> starts_;
};

TEST_F(TextStartsTest, ASpeakersByteAfterEachEndCode) {
  const std::string noise(40, '\xF3');
  const std::string text = encoded("#So we met.|#The Princess is in another castle.|#Thank you.|#Bye now.|");
  const std::string rom = noise + '\0' + text + noise;
  StartTests& starts = startsOf(rom, "*rincess", 'P');
  const std::uint64_t speaker = 41 + 12;  // the speaker's byte of the second line
  EXPECT_EQ(starts.walkStart(), speaker);
  // 16 units before the "text" before the first line, the noise after its end code at 40.
  EXPECT_EQ(starts.firstCandidate(), 40u - 16);
  EXPECT_EQ(starts.lastCandidate(), speaker + 5);  // the hit's first unit, the P
  const StartShape shape = starts.shape(speaker);
  EXPECT_EQ(shape.letter, speaker + 1);
  EXPECT_EQ(shape.codeBefore, 0u);
  EXPECT_EQ(shape.afterEnd, 0u);
  const std::uint64_t third = speaker + 36, fourth = third + 12;
  for (const StartKind kind : {StartKind::kSameCode, StartKind::kAfterEnd, StartKind::kTextStart}) {
    EXPECT_TRUE(same(shape, kind, third)) << static_cast<int>(kind);
    EXPECT_TRUE(same(shape, kind, fourth)) << static_cast<int>(kind);
    EXPECT_FALSE(same(shape, kind, third + 3)) << static_cast<int>(kind);  // inside a word
    EXPECT_FALSE(same(shape, kind, 10)) << static_cast<int>(kind);         // in noise
  }
  // The letter after a speaker's byte: one unit after an end code, the byte before it not the
  // same from line to line.
  const StartShape letter = starts.shape(speaker + 1);
  EXPECT_EQ(letter.letter, speaker + 1);
  EXPECT_EQ(letter.codeBefore, 0x70u + 1);
  EXPECT_EQ(letter.afterEnd, 1u);
  EXPECT_TRUE(same(letter, StartKind::kAfterEnd, third + 1));
  EXPECT_FALSE(same(letter, StartKind::kSameCode, third + 1));
}

TEST_F(TextStartsTest, RecordsOfOneWidth) {
  std::string names;
  for (const std::string name : {"Sword", "Shield", "Iron Helmet", "Magic Staff", "Elixir"}) {
    names += encoded(name) + std::string(12 - name.size(), '\x5F');
  }
  const std::string rom = std::string(40, '\xF3') + names + std::string(40, '\xF3');
  StartTests& starts = startsOf(rom, "*taff", 'S');
  const std::uint64_t staff = 40 + 36;
  const StartShape shape = starts.shape(staff);
  EXPECT_EQ(shape.letter, staff);
  EXPECT_TRUE(same(shape, StartKind::kRecord, staff + 12, 12));
  EXPECT_TRUE(same(shape, StartKind::kRecord, staff - 24, 12));
  EXPECT_FALSE(same(shape, StartKind::kRecord, staff + 12, 7));  // not a whole number of records
  EXPECT_FALSE(same(shape, StartKind::kRecord, staff + 24, 12));  // past the last record
}

TEST_F(TextStartsTest, NoStartInARunOfEndCodes) {
  const std::string text = encoded("So we met.|The Princess is in another castle.|");
  const std::string rom = std::string(40, '\xF3') + text + std::string(40, '\0');
  StartTests& starts = startsOf(rom, "*rincess", 'P');
  const StartShape shape = starts.shape(starts.walkStart());
  const std::uint64_t zeros = 40 + text.size() + 10;
  for (const StartKind kind : {StartKind::kSameCode, StartKind::kAfterEnd, StartKind::kTextStart}) {
    EXPECT_FALSE(same(shape, kind, zeros)) << static_cast<int>(kind);
  }
  EXPECT_FALSE(starts.mayStart(shape, zeros).value());
  EXPECT_TRUE(starts.mayStart(shape, 40).value());
}

}  // namespace
}  // namespace quorvel

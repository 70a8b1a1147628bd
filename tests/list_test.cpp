// Tests of the list of "-all": the lines put together by hand, read through the table each hit
// implies, and the list's end at the first write that fails.
#include "report/list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "search/compile.h"

namespace quorvel {
namespace {

Occurrence occurrence(std::uint64_t offset, const std::vector<std::uint8_t>& before,
                      const std::vector<std::uint8_t>& bytes,
                      const std::vector<std::uint8_t>& after) {
  Occurrence o;
  o.offset = offset;
  o.before.assign(before.data(), before.data() + before.size());
  o.bytes.assign(bytes.data(), bytes.data() + bytes.size());
  o.after.assign(after.data(), after.data() + after.size());
  return o;
}

TEST(ListLines, ReadsEachHitThroughTheTableItImplies) {
  struct Case {
    const char* name;
    Search search;
    std::uint64_t number;
    Occurrence hit;
    std::string line;
  };
  const Case cases[] = {
      {"a byte that is no letter shows as a dot", wordSearch("hello"), 1,
       occurrence(0, {0x20, 0x00}, {0x27, 0x24, 0x2B, 0x2B, 0x2E}, {0xFF, 0x39}),
       "1: 0x0 (0)  \"a.hello.z\"\n"},
      {"numbers and offsets past 32 bits", wordSearch("hello"), 4294967296,
       occurrence(0x123456789A, {}, {0x27, 0x24, 0x2B, 0x2B, 0x2E}, {}),
       "4294967296: 0x123456789A (78187493530)  \"hello\"\n"},
      {"another alphabet", wordSearch("hello"), 2,
       occurrence(9, {0x50}, {0x57, 0x54, 0x5B, 0x5B, 0x5E}, {0x20}),
       "2: 0x9 (9)  \"ahello.\"\n"},
      {"autocaps adds the capitals; the searched case wins where both blocks hold a byte",
       wordSearch("*ello", {}, 'A'), 1,
       occurrence(3, {0x30, 0x49}, {0x30, 0x24, 0x2B, 0x2B, 0x2E}, {}),
       "1: 0x3 (3)  \"qZqello\"\n"},
      {"wildcards only have no table", wordSearch("***"), 7,
       occurrence(1, {0x41}, {0x61, 0x62, 0x63}, {0x64}), "7: 0x1 (1)  \".....\"\n"},
      {"16-bit units, the part of a unit in front of the hit's alignment left out",
       wordSearch("ab", {2, false}), 1,
       occurrence(5, {0x99, 0x63, 0x01, 0x00, 0x00}, {0x61, 0x01, 0x62, 0x01}, {0x7A, 0x01, 0x7B}),
       "1: 0x5 (5)  \"c.abz\"\n"},
      {"16-bit big-endian units", wordSearch("ab", {2, true}), 1,
       occurrence(2, {0x01, 0x7A}, {0x01, 0x61, 0x01, 0x62}, {0x00, 0x00}), "1: 0x2 (2)  \"zab.\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListLines lines(c.search);
    EXPECT_EQ(lines.line(c.number, c.hit), c.line);
  }
}

// Lines for one search in a row: the byte table made for one hit must not be used for the next
// one, which implies another.
TEST(ListLines, MakesTheTableAgainWhenTheHitImpliesAnother) {
  const Search search = wordSearch("abc");
  ListLines lines(search);
  EXPECT_EQ(lines.line(1, occurrence(0, {}, {0x10, 0x11, 0x12}, {0x13})), "1: 0x0 (0)  \"abcd\"\n");
  EXPECT_EQ(lines.line(2, occurrence(4, {}, {0x20, 0x21, 0x22}, {0x13})), "2: 0x4 (4)  \"abc.\"\n");
  EXPECT_EQ(lines.line(3, occurrence(8, {}, {0x10, 0x11, 0x12}, {0x13})), "3: 0x8 (8)  \"abcd\"\n");
}

// A stream whose every write fails, counting the writes that reach it.
struct FailingStream {
  int writes = 0;
  static ssize_t write(void* cookie, const char*, size_t) {
    ++static_cast<FailingStream*>(cookie)->writes;
    errno = EPIPE;
    return -1;
  }
};

// A list of thousands of hits into a stream that refuses the first write: the list ends there,
// its output failed, and no further write reaches the stream.
TEST(ListOccurrences, StopsAtTheFirstFailedWrite) {
  const platform::OwnedFile rom(std::tmpfile());
  ASSERT_NE(rom, nullptr);
  const std::vector<std::uint8_t> bytes(100000, 0x05);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), rom.get()), bytes.size());
  std::rewind(rom.get());
  const Search search = wordSearch("aaaaa");
  RomScan scan(rom.get(), makeScanPattern(search), kPreviewBytes);

  FailingStream failing;
  std::FILE* stream = fopencookie(&failing, "w", {nullptr, FailingStream::write, nullptr, nullptr});
  ASSERT_NE(stream, nullptr);
  Output out(stream);
  const auto listed = listOccurrences(search, nullptr, scan, out);
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(failing.writes, 1);
  const Status finished = out.finish();
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error().prefix, "Writing standard output");
  EXPECT_EQ(failing.writes, 1);
  std::fclose(stream);
}

}  // namespace
}  // namespace quorvel

// Tests of blocks read ahead by threads: every block in file order with its bytes, read on
// threads or not, from any start to any end; a file shorter than said fails at the block it
// lacks; a reader let go early ends without waiting for the rest.
#include "input/readahead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace quorvel {
namespace {

struct TempFile {
  explicit TempFile(const std::string& bytes) : file(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
  }
  ~TempFile() { std::fclose(file); }
  std::FILE* file;
};

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(ReadAhead, GivesEveryBlockInOrder) {
  const unsigned seed = 41;
  const std::string bytes = randomBytes(100000, seed);
  const TempFile file(bytes);
  struct Case {
    std::uint64_t start, end;
    std::size_t block;
  };
  // Two blocks (read as asked) and dozens (read ahead), ends in the middle of a block or not.
  for (const Case& c : {Case{0, 100000, 4096}, Case{7, 99993, 1000}, Case{0, 8000, 4096},
                        Case{5000, 5000, 512}, Case{0, 100000, 100000}, Case{123, 40123, 100}}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", from " + std::to_string(c.start) + " to " +
                 std::to_string(c.end) + " in " + std::to_string(c.block));
    ReadAhead ahead(file.file, c.start, c.end, c.block);
    std::string read;
    for (;;) {
      auto next = ahead.next();
      ASSERT_TRUE(next.ok());
      const auto& block = next.value();
      if (!block) break;
      EXPECT_EQ(block->start, c.start + read.size());
      read.append(reinterpret_cast<const char*>(block->data), block->size);
    }
    EXPECT_EQ(read, bytes.substr(c.start, c.end - c.start));
    EXPECT_TRUE(ahead.next().ok());
  }
}

TEST(ReadAhead, FailsAtTheBlockAFileLacks) {
  const TempFile file(std::string(50000, 'x'));
  for (const std::size_t block : {std::size_t{1000}, std::size_t{40000}}) {
    ReadAhead ahead(file.file, 0, 60000, block);
    std::size_t got = 0;
    for (;;) {
      auto next = ahead.next();
      if (!next.ok()) {
        EXPECT_EQ(next.error().cause, "File shrank while being read");
        break;
      }
      const auto& read = next.value();
      ASSERT_TRUE(read) << "ended without the failure";
      got += read->size;
    }
    EXPECT_EQ(got, 50000 / block * block);
    // The failure stays.
    EXPECT_FALSE(ahead.next().ok());
  }
}

TEST(ReadAhead, EndsWhenLetGoEarly) {
  const TempFile file(randomBytes(1 << 20, 42));
  for (int round = 0; round < 20; ++round) {
    ReadAhead ahead(file.file, 0, 1 << 20, 4096);
    for (int i = 0; i < round; ++i) ASSERT_TRUE(ahead.next().ok());
  }
}

}  // namespace
}  // namespace quorvel

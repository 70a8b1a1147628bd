// Tests of reading a small file whole: sizes on both sides of the limit and of the read chunk,
// bytes kept exactly, and the failures, each with the path as its prefix.
#include "platform/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>

#include "support/process.h"

namespace quorvel {
namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes of every value, so that a text-mode read (CR LF turned into LF, a stop at 1A) shows.
std::string bytesOfSize(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// The file is read a 64 KiB chunk at a time; the sizes sit on both sides of one and two chunks.
TEST(ReadWholeFile, ReadsAFileUpToTheLimitAndNoMore) {
  const std::size_t chunk = 64 * 1024;
  const std::size_t sizes[] = {0,     1,         2,         1000, chunk - 1,
                               chunk, chunk + 1, 2 * chunk, 2 * chunk + 1};
  quorvel::testing::TempDir dir;
  const std::string path = dir.path() + "/file";
  for (const std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string bytes = bytesOfSize(size);
    writeFile(path, bytes);
    for (const std::size_t limit : {size, size + 1, size + chunk}) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      const auto read = readWholeFile(path, limit);
      ASSERT_TRUE(std::holds_alternative<std::string>(read));
      EXPECT_TRUE(std::get<std::string>(read) == bytes);
    }
    if (size > 0) {
      EXPECT_TRUE(std::holds_alternative<TooLarge>(readWholeFile(path, size - 1)));
    }
  }
}

// A device without an end is refused once a byte past the limit has come.
TEST(ReadWholeFile, StopsReadingADeviceWithoutEnd) {
  struct stat status {};
  if (::stat("/dev/zero", &status) != 0) GTEST_SKIP() << "no /dev/zero";
  for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, std::size_t{1} << 20}) {
    EXPECT_TRUE(std::holds_alternative<TooLarge>(readWholeFile("/dev/zero", limit))) << limit;
  }
}

TEST(ReadWholeFile, ReportsFailuresWithThePath) {
  quorvel::testing::TempDir dir;
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {dir.path() + "/missing.tbl", ENOENT},
      {dir.path() + "/missing/dir/kana.txt", ENOENT},
      {dir.path(), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto read = readWholeFile(c.path, 1024);
    ASSERT_TRUE(std::holds_alternative<SystemError>(read));
    EXPECT_EQ(std::get<SystemError>(read).prefix, c.path);
    EXPECT_EQ(std::get<SystemError>(read).cause, std::strerror(c.code));
  }
}

}  // namespace
}  // namespace quorvel

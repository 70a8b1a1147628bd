// Tests of the spaces read by offset: a file read by offset and through one mapping, bytes in
// memory and a stretch of a space give the same bytes at every offset and length, refuse a read
// past their end, and a file that shrinks under its reads is a failure, not a crash.
#include "rom/bytespace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/process.h"

namespace quorvel {
namespace {

std::vector<std::uint8_t> bytes(std::size_t size) {
  std::vector<std::uint8_t> held(size);
  for (std::size_t i = 0; i < size; ++i) held[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return held;
}

std::string writeFile(const testing::TempDir& dir, const std::vector<std::uint8_t>& held) {
  const std::string path = dir.path() + "/rom.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(held.data()), static_cast<std::streamsize>(held.size()));
  return path;
}

TEST(ByteSpace, EverySpaceReadsTheSameBytesAndNothingPastItsEnd) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> held = bytes(3 * 4096 + 17);
  platform::OwnedFile file(std::fopen(writeFile(dir, held).c_str(), "rb"));
  ASSERT_NE(file.get(), nullptr);
  const FileSpace byOffset(file.get(), 0, held.size());
  const MappedFileSpace mapped(file.get(), held.size());
  const MemorySpace memory(held);
  const FileSpace whole(file.get(), 0, held.size() + 100);
  const SubSpace stretch(whole, 100, held.size() - 100);
  for (const ByteSpace* space : {static_cast<const ByteSpace*>(&byOffset),
                                 static_cast<const ByteSpace*>(&mapped),
                                 static_cast<const ByteSpace*>(&memory)}) {
    ASSERT_EQ(space->size(), held.size());
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                     std::size_t{4096}, held.size() - 5}) {
      for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5},
                                      std::size_t{4097}}) {
        if (offset + count > held.size()) continue;
        std::vector<std::uint8_t> read(count);
        ASSERT_TRUE(space->readAt(offset, read.data(), count).ok()) << offset << "+" << count;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), held.begin() + static_cast<std::ptrdiff_t>(offset)))
            << offset << "+" << count;
      }
    }
    std::uint8_t one = 0;
    const Status past = space->readAt(held.size(), &one, 1);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error().cause, "File shrank while being read");
    EXPECT_FALSE(space->readAt(UINT64_MAX, &one, 1).ok());
  }
  std::vector<std::uint8_t> read(10);
  ASSERT_TRUE(stretch.readAt(5, read.data(), read.size()).ok());
  EXPECT_TRUE(std::equal(read.begin(), read.end(), held.begin() + 105));
}

TEST(ByteSpace, AMappedFileThatShrinksIsAFailureOfTheRead) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> held = bytes(5 * 4096);
  const std::string path = writeFile(dir, held);
  platform::OwnedFile file(std::fopen(path.c_str(), "rb"));
  const MappedFileSpace mapped(file.get(), held.size());
  std::filesystem::resize_file(path, 4096);
  std::vector<std::uint8_t> read(100);
  ASSERT_TRUE(mapped.readAt(0, read.data(), read.size()).ok());
  const Status gone = mapped.readAt(3 * 4096, read.data(), read.size());
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().cause, "File shrank while being read");
}

}  // namespace
}  // namespace quorvel

// Tests of the spaces of bytes the stream finder reads and the decoder's reader of them: bytes
// read across its blocks whatever their size, starts inside the block at hand and outside it, the
// end of the space, a stretch of a space, a file that shrank and a pipe.
#include "unpack/spaceinput.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace quorvel {
namespace {

std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

TEST(SourceInput, ReadsOnAcrossItsBlocksFromAnyStart) {
  const std::vector<std::uint8_t> bytes = counting(1000);
  MemorySpace source(bytes);
  for (const std::size_t block : {1, 7, 64, 1000, 4096}) {
    SourceInput input(source, block);
    // Starts in increasing order, as the finder makes them, and one back.
    for (const std::uint64_t start : {0, 3, 5, 200, 999, 1000, 10}) {
      input.startAt(start);
      const std::uint64_t before = input.taken();
      std::vector<std::uint8_t> got;
      std::uint8_t byte = 0;
      if (start < bytes.size() && input.take(byte)) got.push_back(byte);
      std::vector<std::uint8_t> rest(bytes.size() - std::min<std::size_t>(start + 1, bytes.size()));
      if (!rest.empty()) {
        ASSERT_TRUE(input.copy(rest.data(), rest.size())) << block << " " << start;
      }
      got.insert(got.end(), rest.begin(), rest.end());
      EXPECT_EQ(got,
                std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(start), bytes.end()))
          << block << " " << start;
      EXPECT_EQ(input.taken() - before, bytes.size() - start);
      EXPECT_FALSE(input.take(byte));
      EXPECT_FALSE(input.copy(&byte, 1));
      EXPECT_FALSE(input.failure());
    }
  }
}

TEST(SubSpace, ReadsItsStretchOfTheSpace) {
  const std::vector<std::uint8_t> bytes = counting(3000);
  MemorySpace source(bytes);
  SubSpace part(source, 1000, 1500);
  EXPECT_EQ(part.size(), 1500u);
  std::vector<std::uint8_t> into(10);
  EXPECT_TRUE(part.readAt(1490, into.data(), into.size()).ok());
  EXPECT_EQ(into, std::vector<std::uint8_t>(bytes.begin() + 2490, bytes.begin() + 2500));
  // A reader of it ends where the stretch does.
  SourceInput input(part, 64);
  input.startAt(1400);
  std::vector<std::uint8_t> rest(100);
  EXPECT_TRUE(input.copy(rest.data(), rest.size()));
  EXPECT_EQ(rest, std::vector<std::uint8_t>(bytes.begin() + 2400, bytes.begin() + 2500));
  std::uint8_t byte = 0;
  EXPECT_FALSE(input.take(byte));
}

TEST(FileSpace, AFileThatShrankIsAFailure) {
  platform::OwnedFile file(std::tmpfile());
  ASSERT_NE(file, nullptr);
  const std::vector<std::uint8_t> bytes = counting(5000);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
  ASSERT_EQ(std::fflush(file.get()), 0);
  FileSpace source(file.get(), 0, 6000);
  std::vector<std::uint8_t> into(100);
  EXPECT_TRUE(source.readAt(4900, into.data(), into.size()).ok());
  EXPECT_EQ(into, std::vector<std::uint8_t>(bytes.begin() + 4900, bytes.end()));
  const Status error = source.readAt(4950, into.data(), into.size());
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().prefix, "Copying ROM into RAM");
  EXPECT_EQ(error.error().cause, "File shrank while being read");
  // The reader hands on the failure and ends its bytes there.
  SourceInput input(source, 64);
  input.startAt(4990);
  std::vector<std::uint8_t> out(20);
  EXPECT_FALSE(input.copy(out.data(), out.size()));
  ASSERT_TRUE(input.failure());
  EXPECT_EQ(input.failure()->cause, "File shrank while being read");
}

TEST(FileSpace, APipeCannotBeReadByOffset) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
  close(ends[1]);
  platform::OwnedFile file(fdopen(ends[0], "rb"));
  ASSERT_NE(file, nullptr);
  FileSpace source(file.get(), 0, 10);
  std::vector<std::uint8_t> into(4);
  const Status error = source.readAt(0, into.data(), into.size());
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().prefix, "Copying ROM into RAM");
  EXPECT_EQ(error.error().cause, "Illegal seek");
}

}  // namespace
}  // namespace quorvel

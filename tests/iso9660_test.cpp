// Tests of the ISO-9660 reader against images of the tests' own writer: the files it finds, by
// their primary and Joliet names, the file of any byte of the disc, and images whose directories
// make no sense, which must neither crash nor loop.
#include "input/iso9660.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "support/discimage.h"

namespace quorvel {
namespace {

using testing::DiscFile;
using testing::isoImage;

BlockReader readerOf(const std::string& image) {
  return [&image](std::uint64_t block, std::uint8_t* out) {
    if ((block + 1) * 2048 > image.size()) return false;
    std::memcpy(out, image.data() + block * 2048, 2048);
    return true;
  };
}

std::string pathAt(const DiscFileSystem& system, std::uint64_t block, std::uint32_t byte,
                   std::uint64_t* offset = nullptr) {
  const auto place = system.files.find(block, byte);
  if (!place) return "";
  if (offset != nullptr) *offset = place->offset;
  return *place->path;
}

const std::vector<DiscFile> kFiles = {
    {"/SYSTEM.CNF", "BOOT = cdrom:\\MAIN.EXE;1\n"},
    {"/DATA/EV001.BIN", std::string(5000, 'e')},
    {"/DATA/MAP/FIELD.DAT", std::string(2048, 'f')},
    {"/README", "read me"},
    {"/EMPTY.TXT", ""},
};

// Every byte of every file is found in its file at its offset; the slack after a file's end,
// the directories and the system area are in none.
TEST(Iso9660, FindsTheFileOfEveryByte) {
  const auto layout = isoImage(kFiles);
  const auto system = readDiscFileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->complete);
  EXPECT_FALSE(system->joliet);
  EXPECT_EQ(system->files.files(), kFiles.size());
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const std::size_t size = kFiles[i].bytes.size();
    for (std::size_t at = 0; at < size; at += 511) {
      std::uint64_t offset = 0;
      EXPECT_EQ(pathAt(*system, layout.firstBlock[i] + at / 2048, at % 2048, &offset), kFiles[i].path);
      EXPECT_EQ(offset, at);
    }
    if (size % 2048 != 0) {
      EXPECT_EQ(pathAt(*system, layout.firstBlock[i] + size / 2048, size % 2048), "");
    }
  }
  EXPECT_EQ(pathAt(*system, 0, 0), "");    // the system area
  EXPECT_EQ(pathAt(*system, 16, 40), "");  // the volume descriptor
  EXPECT_EQ(pathAt(*system, 18, 0), "");   // the root directory
  // "README" has no extension: its primary name is "README.;1", shown without the dot.
  EXPECT_EQ(pathAt(*system, layout.firstBlock[3], 0), "/README");
}

// With a Joliet tree the names are its own, as written, non-ASCII ones included.
TEST(Iso9660, PrefersJolietNames) {
  const std::vector<DiscFile> files = {{"/データ/イベント.bin", "event"}, {"/Sound/bgm 01.xa", "music"}};
  const auto layout = isoImage(files, true);
  const auto system = readDiscFileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->joliet);
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0], 0), "/データ/イベント.bin");
  EXPECT_EQ(pathAt(*system, layout.firstBlock[1], 4), "/Sound/bgm 01.xa");
}

// A file of two extents: bytes of the second are at offsets that go on from the first.
TEST(Iso9660, JoinsTheExtentsOfAFile) {
  const std::vector<DiscFile> files = {{"/BIG.DAT", std::string(3 * 2048 + 7, 'b'), 2 * 2048}};
  const auto layout = isoImage(files);
  const auto system = readDiscFileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  EXPECT_EQ(system->files.files(), 1u);
  std::uint64_t offset = 0;
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0] + 3, 6, &offset), "/BIG.DAT");
  EXPECT_EQ(offset, 3u * 2048 + 6);
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0] + 3, 7), "");
}

TEST(Iso9660, FindsNoFileSystemWhereThereIsNone) {
  EXPECT_FALSE(readDiscFileSystem(readerOf(std::string(40 * 2048, '\0'))));
  EXPECT_FALSE(readDiscFileSystem(readerOf(std::string(10 * 2048, 'x'))));
  // Only a terminator: no primary volume.
  std::string image(20 * 2048, '\0');
  image.replace(16 * 2048, 7, "\xFF" "CD001\x01");
  EXPECT_FALSE(readDiscFileSystem(readerOf(image)));
}

// Directories that point at themselves, at their parent, off the disc, or records whose lengths
// lie: the walk ends, keeps what it could read and says it is not complete.
TEST(Iso9660, SurvivesDirectoriesThatMakeNoSense) {
  const auto layout = isoImage(kFiles);
  const std::size_t root = 18 * 2048;
  // The third record of the root is its first child: "DATA", a folder (children in name order).
  std::size_t third = root;
  for (int i = 0; i < 2; ++i) third += static_cast<unsigned char>(layout.image[third]);
  auto withExtent = [&](std::size_t record, std::uint32_t extent) {
    std::string image = layout.image;
    for (int i = 0; i < 4; ++i) image[record + 2 + i] = static_cast<char>(extent >> (8 * i));
    return image;
  };
  const std::string toItself = withExtent(third, 18);
  const std::string offTheDisc = withExtent(third, 0x7FFFFFF0);
  std::string badLength = layout.image;
  badLength[third] = 20;
  std::string huge = layout.image;
  for (int i = 0; i < 4; ++i) huge[third + 10 + i] = static_cast<char>(0xFF);
  struct Case {
    const char* name;
    std::string image;
    bool rootFilesKept;  // the records after the bad one are read
  };
  for (const Case& c : {Case{"a folder that is the root", toItself, true},
                        Case{"a folder off the disc", offTheDisc, true},
                        Case{"a folder of 4 GiB", huge, true},
                        Case{"a record too short", badLength, false}}) {
    const auto system = readDiscFileSystem(readerOf(c.image));
    ASSERT_TRUE(system) << c.name;
    EXPECT_FALSE(system->complete) << c.name;
    EXPECT_EQ(pathAt(*system, layout.firstBlock[0], 0), c.rootFilesKept ? "/SYSTEM.CNF" : "")
        << c.name;
  }
  // Random bytes over the directories, seed printed: never a crash, never endless.
  const unsigned seed = 22;
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    std::string image = layout.image;
    for (int i = 0; i < 40; ++i) {
      image[18 * 2048 + random() % (3 * 2048)] = static_cast<char>(random());
    }
    const auto system = readDiscFileSystem(readerOf(image));
    ASSERT_TRUE(system) << "seed " << seed << ", round " << round;
  }
}

}  // namespace
}  // namespace quorvel

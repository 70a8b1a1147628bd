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

// The file system read through `read`, which must not fail.
std::optional<DiscFileSystem> fileSystem(const BlockReader& read, std::uint64_t trackStart = 0) {
  auto found = readDiscFileSystem(read, trackStart);
  if (!found.ok()) {
    ADD_FAILURE() << found.error().prefix << ": " << found.error().cause;
    return std::nullopt;
  }
  return std::move(found).value();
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
  const auto system = fileSystem(readerOf(layout.image));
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
  const auto system = fileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->joliet);
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0], 0), "/データ/イベント.bin");
  EXPECT_EQ(pathAt(*system, layout.firstBlock[1], 4), "/Sound/bgm 01.xa");
}

// A file of two extents: bytes of the second are at offsets that go on from the first.
TEST(Iso9660, JoinsTheExtentsOfAFile) {
  const std::vector<DiscFile> files = {{"/BIG.DAT", std::string(3 * 2048 + 7, 'b'), 2 * 2048}};
  const auto layout = isoImage(files);
  const auto system = fileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  EXPECT_EQ(system->files.files(), 1u);
  std::uint64_t offset = 0;
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0] + 3, 6, &offset), "/BIG.DAT");
  EXPECT_EQ(offset, 3u * 2048 + 6);
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0] + 3, 7), "");
}

// Extents that overlap: an archive listed beside the files it holds, and files that share a
// block. Each byte is in the innermost file that holds it: the shortest, and of equal ones (two
// names of one file) the first listed; the archive's bytes outside its members are its own.
TEST(Iso9660, NamesTheInnermostFileOfOverlappingExtents) {
  const std::string pack = std::string(2048, 'h') + std::string(100, 'a') + std::string(1948, 'p') +
                           std::string(3000, 'b') + std::string(500, 't');
  const std::vector<DiscFile> files = {
      {"/PACK.BIN", pack},
      {"/PACK/A.DAT", pack.substr(2048, 100), 0, "/PACK.BIN", 1},
      {"/PACK/B.DAT", pack.substr(4096, 3000), 0, "/PACK.BIN", 2},
      {"/PACK/C.DAT", pack.substr(4096, 10), 0, "/PACK.BIN", 2},  // at B's block, shorter
      {"/PACK/LINK.DAT", pack.substr(4096, 3000), 0, "/PACK.BIN", 2},  // B's data again
  };
  const auto layout = isoImage(files);
  const auto system = fileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  const std::size_t first = layout.firstBlock[0];
  struct Case {
    std::uint64_t block;  // in the archive
    std::uint32_t byte;
    const char* path;
    std::uint64_t offset;
  };
  for (const Case& c : {Case{0, 0, "/PACK.BIN", 0},
                        Case{1, 0, "/PACK/A.DAT", 0},
                        Case{1, 99, "/PACK/A.DAT", 99},
                        Case{1, 100, "/PACK.BIN", 2048 + 100},  // past A's end: the archive's
                        Case{2, 9, "/PACK/C.DAT", 9},
                        Case{2, 10, "/PACK/B.DAT", 10},
                        Case{3, 951, "/PACK/B.DAT", 2048 + 951},
                        Case{3, 952, "/PACK.BIN", 3 * 2048 + 952},
                        Case{3, 1451, "/PACK.BIN", 3 * 2048 + 1451}}) {
    std::uint64_t offset = 0;
    EXPECT_EQ(pathAt(*system, first + c.block, c.byte, &offset), c.path)
        << "block " << c.block << ", byte " << c.byte;
    EXPECT_EQ(offset, c.offset) << "block " << c.block << ", byte " << c.byte;
  }
  // Past the archive's last byte: no file.
  EXPECT_EQ(pathAt(*system, first + pack.size() / 2048, pack.size() % 2048), "");
}

// A Joliet tree that leaves a file out, or that cannot be read at all: the primary tree names
// what the Joliet one does not, and the disc is named whole.
TEST(Iso9660, FallsBackToThePrimaryNames) {
  const std::vector<DiscFile> files = {
      {"/Movie/Intro.str", "intro"},
      {"/Hidden.bin", "hidden", 0, "", 0, true},
  };
  const auto layout = isoImage(files, true);
  auto system = fileSystem(readerOf(layout.image));
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->joliet);
  EXPECT_TRUE(system->complete);
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0], 0), "/Movie/Intro.str");
  EXPECT_EQ(pathAt(*system, layout.firstBlock[1], 0), "/HIDDEN.BIN");
  EXPECT_EQ(system->files.files(), 2u);

  // The Joliet root points past the disc's end.
  std::string unreadable = layout.image;
  for (int i = 0; i < 4; ++i) unreadable[17 * 2048 + 156 + 2 + i] = static_cast<char>(0x7F);
  system = fileSystem(readerOf(unreadable));
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->complete);
  EXPECT_EQ(pathAt(*system, layout.firstBlock[0], 0), "/MOVIE/INTRO.STR");
  EXPECT_EQ(pathAt(*system, layout.firstBlock[1], 0), "/HIDDEN.BIN");
}

// A read error is the failure of the whole read, wherever it falls: on the volume descriptor,
// on a directory of either tree. (A block the disc does not have is no failure.)
TEST(Iso9660, FailsOnAReadError) {
  const auto layout = isoImage(kFiles, true);
  for (const std::uint64_t failing : {16, 17, 19, 20}) {
    const BlockReader read = [&](std::uint64_t block, std::uint8_t* out) -> Result<bool> {
      if (block == failing) return SystemError{"Copying ROM into RAM", "Input/output error"};
      return readerOf(layout.image)(block, out);
    };
    const auto found = readDiscFileSystem(read);
    ASSERT_FALSE(found.ok()) << "block " << failing;
    EXPECT_EQ(found.error().cause, "Input/output error");
  }
}

// A data track that starts past the disc's first block: its file system is found at the track's
// start + 16, whether its records count blocks from the disc's start or from the track's.
TEST(Iso9660, FindsTheFileSystemAtTheTrackStart) {
  const std::uint64_t track = 3000;
  for (const std::size_t base : {std::size_t{0}, std::size_t{track}}) {
    const auto layout = isoImage(kFiles, false, {}, base);
    const BlockReader read = [&](std::uint64_t block, std::uint8_t* out) -> Result<bool> {
      if (block < track) return false;
      return readerOf(layout.image)(block - track, out);
    };
    EXPECT_FALSE(fileSystem(read));  // not looked for there
    const auto system = fileSystem(read, track);
    ASSERT_TRUE(system) << "base " << base;
    EXPECT_TRUE(system->complete) << "base " << base;
    std::uint64_t offset = 0;
    EXPECT_EQ(pathAt(*system, track + layout.firstBlock[1] + 1, 7, &offset), "/DATA/EV001.BIN")
        << "base " << base;
    EXPECT_EQ(offset, 2048u + 7);
  }
}

TEST(Iso9660, FindsNoFileSystemWhereThereIsNone) {
  EXPECT_FALSE(fileSystem(readerOf(std::string(40 * 2048, '\0'))));
  EXPECT_FALSE(fileSystem(readerOf(std::string(10 * 2048, 'x'))));
  // Only a terminator: no primary volume.
  std::string image(20 * 2048, '\0');
  image.replace(16 * 2048, 7, "\xFF" "CD001\x01");
  EXPECT_FALSE(fileSystem(readerOf(image)));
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
    const auto system = fileSystem(readerOf(c.image));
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
    const auto system = fileSystem(readerOf(image));
    ASSERT_TRUE(system) << "seed " << seed << ", round " << round;
  }
}

}  // namespace
}  // namespace quorvel

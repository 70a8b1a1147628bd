// Tests of raw CD sectors read by their headers: the user data each mode holds, addresses, and
// which files are raw images or ISO-9660 images.
#include "input/cdsector.h"

#include <gtest/gtest.h>

#include <string>

#include "support/discimage.h"

namespace quorvel {
namespace {

using testing::RawMode;
using testing::rawSector;

std::span<const std::uint8_t> bytesOf(const std::string& text, std::size_t size = std::string::npos) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), std::min(size, text.size())};
}

TEST(CdSector, GivesTheUserDataOfEachMode) {
  struct Case {
    RawMode mode;
    SectorKind kind;
    std::uint16_t start;
    std::uint16_t size;
  };
  const Case cases[] = {{RawMode::kMode1, SectorKind::kMode1, 16, 2048},
                        {RawMode::kMode2Form1, SectorKind::kMode2Form1, 24, 2048},
                        {RawMode::kMode2Form2, SectorKind::kMode2Form2, 24, 2324}};
  for (const Case& c : cases) {
    const std::string sector = rawSector(1234, c.mode, "data");
    const SectorLayout layout = sectorLayout(bytesOf(sector, kSectorHeaderBytes));
    EXPECT_EQ(layout.kind, c.kind);
    EXPECT_EQ(layout.dataStart, c.start);
    EXPECT_EQ(layout.dataSize, c.size);
    EXPECT_EQ(sector.substr(layout.dataStart, 4), "data");
    EXPECT_EQ(headerBlock(bytesOf(sector)), 1234);
  }
}

// What holds no data: no sync pattern (audio), a sync pattern one byte off, mode 0 or 3, and a
// sector cut short before its mode (or, in Mode 2, before its subheader) is known.
TEST(CdSector, TellsSectorsWithoutData) {
  std::string mode0 = rawSector(0, RawMode::kMode1, "");
  mode0[15] = 0;
  std::string mode3 = mode0;
  mode3[15] = 3;
  std::string offSync = rawSector(0, RawMode::kMode1, "");
  offSync[11] = static_cast<char>(0xFF);
  const std::string audio(2352, '\x55');
  const std::string mode2 = rawSector(0, RawMode::kMode2Form2, "");
  for (const auto& [name, header] :
       {std::pair{"audio", bytesOf(audio)}, std::pair{"mode 0", bytesOf(mode0)},
        std::pair{"mode 3", bytesOf(mode3)}, std::pair{"sync one byte off", bytesOf(offSync)},
        std::pair{"cut before the mode", bytesOf(mode0, 15)},
        std::pair{"mode 2 cut before the subheader", bytesOf(mode2, 20)}}) {
    EXPECT_EQ(sectorLayout(header).kind, SectorKind::kNoData) << name;
  }
  EXPECT_EQ(sectorLayout(bytesOf(rawSector(0, RawMode::kMode1, ""), 16)).kind, SectorKind::kMode1);
}

TEST(CdSector, ReadsAddressesInBcdOnly) {
  std::string sector = rawSector(0, RawMode::kMode1, "");
  EXPECT_EQ(headerBlock(bytesOf(sector)), 0);  // 00:02:00
  sector[13] = 0x1A;  // not a BCD digit
  EXPECT_EQ(headerBlock(bytesOf(sector)), std::nullopt);
  sector[13] = 0x60;  // 60 seconds
  EXPECT_EQ(headerBlock(bytesOf(sector)), std::nullopt);
  EXPECT_EQ(headerBlock(bytesOf(rawSector(449849, RawMode::kMode1, ""))), 449849);  // 99:59:74
}

// A raw image starts with two data sectors (or one, when it holds no more); a file of the same
// size whose first bytes are something else, or only the first sector of which has a sync
// pattern, is none.
TEST(CdSector, TellsRawImagesFromOtherFiles) {
  const std::string first = rawSector(0, RawMode::kMode2Form1, "");
  const std::string second = rawSector(1, RawMode::kMode2Form2, "");
  EXPECT_TRUE(looksLikeRawImage(bytesOf(first, 24), bytesOf(second, 24)));
  EXPECT_TRUE(looksLikeRawImage(bytesOf(first, 24), {}));
  const std::string zeros(2352, '\0');
  EXPECT_FALSE(looksLikeRawImage(bytesOf(zeros, 24), bytesOf(zeros, 24)));
  EXPECT_FALSE(looksLikeRawImage(bytesOf(first, 24), bytesOf(zeros, 24)));
  EXPECT_FALSE(looksLikeRawImage(bytesOf(zeros, 24), bytesOf(second, 24)));
  std::string badAddress = first;
  badAddress[14] = static_cast<char>(0xFF);
  EXPECT_FALSE(looksLikeRawImage(bytesOf(badAddress, 24), bytesOf(second, 24)));
}

TEST(CdSector, TellsVolumeDescriptors) {
  EXPECT_TRUE(looksLikeVolumeDescriptor(bytesOf(std::string("\x01" "CD001\x01", 7))));
  EXPECT_TRUE(looksLikeVolumeDescriptor(bytesOf(std::string("\xFF" "CD001\x01", 7))));
  EXPECT_FALSE(looksLikeVolumeDescriptor(bytesOf(std::string("\x01" "CD001\x02", 7))));
  EXPECT_FALSE(looksLikeVolumeDescriptor(bytesOf(std::string("\x01" "CDROM\x01", 7))));
  EXPECT_FALSE(looksLikeVolumeDescriptor(bytesOf(std::string("\x01" "CD0", 4))));
}

}  // namespace
}  // namespace quorvel

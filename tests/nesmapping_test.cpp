// Tests of the NES mappers: the iNES header read (the mapper's two nibbles, NES 2.0's third and
// its PRG ROM sizes, the junk old dumps leave in bytes 12 to 15, a trainer), and the windows
// each mapper shows a bank of its PRG ROM in.
#include "pointers/nesmapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// The iNES header of bytes 4 on `bytes`, zeros after them.
std::vector<std::uint8_t> header(std::initializer_list<std::uint8_t> bytes) {
  std::vector<std::uint8_t> head(16, 0);
  head[0] = 'N';
  head[1] = 'E';
  head[2] = 'S';
  head[3] = 0x1A;
  std::size_t at = 4;
  for (const std::uint8_t b : bytes) head[at++] = b;
  return head;
}

TEST(NesMapping, ReadsTheHeader) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> head;
    std::optional<NesHeader> nes;
  };
  const Case cases[] = {
      {"mapper 0, 32 KiB", header({2, 1, 0x00, 0x00}), NesHeader{16, 0x8000, 0}},
      {"both nibbles: mapper 0x45", header({16, 0, 0x50, 0x40}), NesHeader{16, 0x40000, 0x45}},
      {"a trainer after the header", header({1, 0, 0x14, 0x00}), NesHeader{528, 0x4000, 1}},
      {"junk in bytes 12 to 15: the high nibble is not read",
       header({8, 0, 0x40, 0x40, 0, 0, 0, 0, 'D', 'i', 's', 'k'}), NesHeader{16, 0x20000, 4}},
      {"NES 2.0: a third nibble and the PRG size's high bits",
       header({0x02, 0, 0x10, 0x08, 0x01, 0x01}), NesHeader{16, std::uint64_t{0x102} * 0x4000, 0x101}},
      {"NES 2.0: exponent and multiplier", header({(5 << 2) | 1, 0, 0, 0x08, 0, 0x0F}),
       NesHeader{16, (1u << 5) * 3, 0}},
      {"no PRG ROM", header({0, 1, 0, 0}), std::nullopt},
      {"no magic", std::vector<std::uint8_t>(16, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NesHeader> nes = readNesHeader(c.head);
    ASSERT_EQ(nes.has_value(), c.nes.has_value());
    if (!nes) continue;
    EXPECT_EQ(nes->header, c.nes->header);
    EXPECT_EQ(nes->prgSize, c.nes->prgSize);
    EXPECT_EQ(nes->mapper, c.nes->mapper);
  }
}

std::string windows(std::uint16_t mapper, std::uint64_t prgSize, std::uint64_t prg) {
  std::string text;
  for (const NesWindow& w : nesWindows(mapper, prgSize, prg)) {
    text += std::to_string(w.bankSize >> 10) + "K@" + std::to_string(w.address >> 12) + " ";
  }
  return text;
}

TEST(NesMapping, WindowsOfEachMapper) {
  struct Case {
    const char* name;
    std::uint16_t mapper;
    std::uint64_t prgSize, prg;
    const char* windows;
  };
  const Case cases[] = {
      {"NROM-256: all of it at 0x8000", 0, 0x8000, 0x5000, "32K@8 "},
      {"NROM-128: mirrored at 0x8000 and 0xC000", 0, 0x4000, 0x100, "16K@8 16K@12 "},
      {"CNROM maps its PRG ROM as NROM does", 3, 0x8000, 0x7FFF, "32K@8 "},
      {"MMC1: 16 KiB banks in either window", 1, 0x40000, 0x12345, "16K@8 16K@12 "},
      {"UxROM: a switched bank at 0x8000", 2, 0x20000, 0x1BFFF, "16K@8 "},
      {"UxROM: the last bank at 0xC000", 2, 0x20000, 0x1C000, "16K@12 "},
      {"MMC3: 8 KiB banks in three windows", 4, 0x20000, 0x1DFFF, "8K@8 8K@10 8K@12 "},
      {"MMC3: the last bank at 0xE000", 4, 0x20000, 0x1E000, "8K@14 "},
      {"AxROM: 32 KiB banks", 7, 0x40000, 0x3FFFF, "32K@8 "},
      {"another mapper: every window of both sizes", 69, 0x40000, 0x100,
       "16K@8 16K@12 8K@8 8K@10 8K@12 8K@14 "},
      {"mapper 0 with more than 32 KiB: as another", 0, 0x10000, 0x100,
       "16K@8 16K@12 8K@8 8K@10 8K@12 8K@14 "},
      {"past the PRG ROM: none", 1, 0x8000, 0x8000, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows(c.mapper, c.prgSize, c.prg), c.windows) << c.name;
  }
  EXPECT_TRUE(nesFixedMapping(0, 0x8000));
  EXPECT_FALSE(nesFixedMapping(0, 0x4000));  // two windows
  EXPECT_FALSE(nesFixedMapping(4, 0x8000));
  EXPECT_EQ(nesBankSizes(0, 0x8000), std::vector<std::uint64_t>{});
  EXPECT_EQ(nesBankSizes(4, 0x20000), std::vector<std::uint64_t>{0x2000});
  EXPECT_EQ(nesBankSizes(2, 0x20000), std::vector<std::uint64_t>{0x4000});
  EXPECT_EQ(nesBankSizes(69, 0x20000), (std::vector<std::uint64_t>{0x4000, 0x2000}));
}

}  // namespace
}  // namespace quorvel

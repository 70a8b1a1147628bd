// Tests of the bases that headers give: every reading of a pointer to a place under an NES
// mapper (the mapping named where there are several, the PRG ROM offset beside them, one base
// given once), the formats each processor reads, far pointers' banks and offsets, the PS-X EXE
// base, and the lines that say where a base came from.
#include "pointers/systembase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorvel {
namespace {

BaseRule nes(std::uint16_t mapper, unsigned prgBanks) {
  std::vector<std::uint8_t> head(0x200, 0);
  std::memcpy(head.data(), "NES\x1A", 4);
  head[4] = static_cast<std::uint8_t>(prgBanks);
  head[6] = static_cast<std::uint8_t>((mapper & 0x0F) << 4);
  head[7] = static_cast<std::uint8_t>(mapper & 0xF0);
  return systemBase(head, 16 + prgBanks * 0x4000);
}

std::string readings(const BaseRule& rule, std::uint64_t offset) {
  std::string text;
  for (const PointerReading& r : rule.readingsFor(offset)) {
    text += baseText(r.base) + " " + std::to_string(r.widths) + (r.mapping.empty() ? "" : " " + r.mapping) + "; ";
  }
  return text;
}

TEST(SystemBase, EveryReadingAnNesMapperAllows) {
  // MMC3, 128 KiB: 8 KiB bank 9 (file 0x12010 on) in three windows; its PRG offset needs 17 bits.
  EXPECT_EQ(readings(nes(4, 8), 0x12A78),
            "-0xA010 1 8 KiB bank 9 at 0x8000; -0x8010 1 8 KiB bank 9 at 0xA000; "
            "-0x6010 1 8 KiB bank 9 at 0xC000; ");
  // MMC1, 64 KiB: bank 1 at either window, and the PRG ROM offset.
  EXPECT_EQ(readings(nes(1, 4), 0x4010),
            "0x3FF0 1 16 KiB bank 1 at 0x8000; 0x7FF0 1 16 KiB bank 1 at 0xC000; -0x10 1 the PRG ROM offset; ");
  // NROM-256: one mapping, which no line names; the PRG offset beside it.
  EXPECT_EQ(readings(nes(0, 2), 0x811), "0x7FF0 1; -0x10 1 the PRG ROM offset; ");
  // A window that gives the PRG offset's base is named once, as the window.
  EXPECT_EQ(readings(nes(2, 4), 0x8010 + 5), "-0x10 1 16 KiB bank 2 at 0x8000; ");
  // Before the PRG ROM and past it: none.
  EXPECT_EQ(readings(nes(1, 4), 8), "");
  EXPECT_EQ(readings(nes(1, 4), 16 + 0x10000), "");
}

TEST(SystemBase, FormatsEachProcessorReads) {
  BaseRule given;
  given.kind = BaseRule::Kind::kGiven;
  given.given = -0x100;
  EXPECT_EQ(given.formats(), kAllFormats);
  EXPECT_EQ(readings(given, 0x5000), "-0x100 7; ");
  EXPECT_EQ(nes(1, 4).formats(), formatBit(PointerFormat::k16le));
  EXPECT_TRUE(nes(1, 4).splitTables());
  BaseRule snes;
  snes.kind = BaseRule::Kind::kSnesLoRom;
  EXPECT_EQ(snes.formats(), formatBit(PointerFormat::k16le) | formatBit(PointerFormat::k24le));
  BaseRule gba;
  gba.kind = BaseRule::Kind::kGameBoyAdvance;
  EXPECT_EQ(gba.formats(), formatBit(PointerFormat::k32le));
  EXPECT_FALSE(gba.splitTables());
  EXPECT_TRUE(gba.farBankSizes().empty());
}

TEST(SystemBase, FarPointersBanks) {
  const BaseRule mmc3 = nes(4, 8);
  EXPECT_EQ(mmc3.farBankSizes(), std::vector<std::uint64_t>{0x2000});
  EXPECT_EQ(mmc3.bankOf(0x12A78, 0x2000), 9u);
  EXPECT_EQ(mmc3.farOffset(0xAA68, 9, 0x2000, 0x20010), 0x12A78u);
  EXPECT_EQ(mmc3.farOffset(0x0A68, 9, 0x2000, 0x20010), std::nullopt);   // no ROM address
  EXPECT_EQ(mmc3.farOffset(0xAA68, 99, 0x2000, 0x20010), std::nullopt);  // past the PRG ROM
  EXPECT_EQ(nes(0, 2).farBankSizes(), std::vector<std::uint64_t>{});     // no banks switched
  BaseRule gameBoy;
  gameBoy.kind = BaseRule::Kind::kGameBoy;
  EXPECT_EQ(gameBoy.bankOf(0xC123, 0x4000), 3u);
  EXPECT_EQ(gameBoy.farOffset(0x4123, 3, 0x4000, 0x20000), 0xC123u);
  EXPECT_EQ(gameBoy.farOffset(0x0123, 0, 0x4000, 0x20000), 0x123u);
  EXPECT_EQ(gameBoy.farOffset(0x8123, 3, 0x4000, 0x20000), std::nullopt);
  EXPECT_EQ(gameBoy.farOffset(0x4123, 9, 0x4000, 0x20000), std::nullopt);  // past the file
}

TEST(SystemBase, APlayStationExecutable) {
  std::vector<std::uint8_t> head(0x800, 0);
  std::memcpy(head.data(), "PS-X EXE", 8);
  const std::uint8_t load[] = {0x00, 0x00, 0x01, 0x80};
  std::memcpy(head.data() + 0x18, load, 4);
  const BaseRule rule = systemBase(head, 0x10000);
  EXPECT_EQ(rule.kind, BaseRule::Kind::kPsxExe);
  EXPECT_EQ(readings(rule, 0x1234), "0x8000F800 4; ");
  EXPECT_EQ(readings(rule, 0x7FF), "");  // the header is not loaded
  EXPECT_EQ(rule.description(), "from the PS-X EXE header: the file from 0x800 on loaded at 0x80010000");
}

TEST(SystemBase, WhatTheBaseLineSays) {
  EXPECT_EQ(nes(0, 2).description(), "from the iNES header: the PRG ROM at 0x8000");
  EXPECT_EQ(nes(0, 1).description(), "from the iNES header: the PRG ROM at 0x8000 and at 0xC000");
  EXPECT_EQ(nes(1, 8).description(), "from the iNES header: mapper 1 (MMC1), 16 KiB banks at 0x8000 or 0xC000");
  EXPECT_EQ(nes(2, 8).description(),
            "from the iNES header: mapper 2 (UxROM), 16 KiB banks at 0x8000, the last at 0xC000");
  EXPECT_EQ(nes(4, 8).description(),
            "from the iNES header: mapper 4 (MMC3), 8 KiB banks at 0x8000, 0xA000 or 0xC000, the last at 0xE000");
  EXPECT_EQ(nes(7, 8).description(), "from the iNES header: mapper 7 (AxROM), 32 KiB banks at 0x8000");
  EXPECT_EQ(nes(69, 8).description(),
            "from the iNES header: mapper 69, 16 or 8 KiB banks in any window from 0x8000");
}

}  // namespace
}  // namespace quorvel

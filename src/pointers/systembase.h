// The base that turns a pointer's value into a file offset: the one "-base" gives, or those a
// ROM's header tells by the system it names (iNES with its mapper, Game Boy, Game Boy Advance,
// SNES LoROM and HiROM, a PlayStation executable), with the formats its processor reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pointers/pointerformat.h"

namespace quorvel {

// One way the system reads a pointer to a place of the file: value = offset + base, for pointers
// of the widths in `widths` (bit bytes - 2 for 2, 3 and 4 bytes); `mapping` names it where the
// header allows more than one ("8 KiB bank 9 at 0xA000"), and is empty where there is one.
struct PointerReading {
  std::int64_t base = 0;
  std::uint8_t widths = 0;
  std::string mapping;
  bool reads(std::size_t bytes) const { return (widths >> (bytes - 2) & 1) != 0; }
};

struct BaseRule {
  enum class Kind : std::uint8_t { kNone, kGiven, kNes, kGameBoy, kGameBoyAdvance, kSnesLoRom,
                                   kSnesHiRom, kPsxExe };
  Kind kind = Kind::kNone;
  std::int64_t given = 0;     // kGiven
  std::uint64_t header = 0;   // bytes in front of the ROM proper: iNES header and trainer, a
                              // copier's header
  std::uint64_t romSize = 0;  // kNes: the PRG ROM's size
  std::uint16_t mapper = 0;   // kNes: the iNES mapper number
  bool fastRom = false;       // kSnesLoRom: banks from 0x80 on
  std::uint32_t loadAddress = 0;  // kPsxExe: where the file's byte 0x800 is loaded

  bool known() const { return kind != Kind::kNone; }

  // Every reading of a pointer to the place at `offset`, in the order the header makes them
  // likely; none where the system gives that offset no address.
  std::vector<PointerReading> readingsFor(std::uint64_t offset) const;

  // The base of the first reading of a pointer of `bytes` bytes (2 to 4) to the text at
  // `offset`, value - offset, or none.
  std::optional<std::int64_t> baseFor(std::uint64_t offset, std::size_t bytes) const;

  // The formats the system's processor reads (all six where no header names one).
  FormatSet formats() const;
  // Whether its tables may keep the low bytes and the high bytes of 16-bit values apart.
  bool splitTables() const;
  // The end of the bytes its processor reads as ROM, where its split tables may lie: an NES
  // file's PRG ROM ends before its CHR ROM and anything after it; UINT64_MAX elsewhere.
  std::uint64_t romEnd() const;
  // The high bytes of the 16-bit addresses its processor reads ROM through: [first, second].
  std::pair<std::uint8_t, std::uint8_t> romHighBytes() const;
  // The bank sizes a bank byte beside a 16-bit address may count in: none where the system
  // switches no banks.
  std::vector<std::uint64_t> farBankSizes() const;
  // The file offset that `address` in bank `bank` of `bankSize` bytes stands for, in a file of
  // `fileSize` bytes; none where no ROM is there.
  std::optional<std::uint64_t> farOffset(std::uint32_t address, std::uint32_t bank,
                                         std::uint64_t bankSize, std::uint64_t fileSize) const;
  // The number of the bank of `bankSize` bytes that holds `offset`.
  std::optional<std::uint32_t> bankOf(std::uint64_t offset, std::uint64_t bankSize) const;

  // What a report says of a base taken from a header ("from the iNES header: ..."); empty for
  // one given.
  std::string description() const;
};

// The bytes a header is looked for in: the start of the file.
inline constexpr std::size_t kSystemHeadBytes = 0x10200;

// The system whose header the file's first bytes `head` hold (of a file of `fileSize` bytes),
// or a rule of kind kNone.
BaseRule systemBase(std::span<const std::uint8_t> head, std::uint64_t fileSize);

}  // namespace quorvel

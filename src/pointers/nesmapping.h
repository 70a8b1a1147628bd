// How an NES cartridge's mapper puts its PRG ROM into the processor's addresses: the banks it
// switches, their size and the windows they go to, read from the iNES header (NES 2.0 too).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

struct NesHeader {
  std::uint64_t header = 16;  // the header and a trainer after it
  std::uint64_t prgSize = 0;  // bytes of PRG ROM
  std::uint16_t mapper = 0;
};

// The header of an iNES file, if `head` starts with one that names some PRG ROM.
std::optional<NesHeader> readNesHeader(std::span<const std::uint8_t> head);

// A window of the processor's addresses a bank of `bankSize` bytes may be switched into.
struct NesWindow {
  std::uint32_t bankSize;
  std::uint32_t address;
};

// The windows that the bank holding PRG ROM offset `prg` (offset - header) may be seen in under
// `mapper`, with `prgSize` bytes of PRG ROM, the likeliest first:
//   0 and 3 (NROM, CNROM): 32 KiB at 0x8000, or 16 KiB at both 0x8000 and 0xC000;
//   1 (MMC1): 16 KiB banks at 0x8000 or 0xC000 (its 32 KiB mode puts them there too);
//   2 (UxROM): 16 KiB banks at 0x8000, the last one fixed at 0xC000;
//   4 (MMC3): 8 KiB banks at 0x8000, 0xA000 or 0xC000, the last one fixed at 0xE000;
//   7 (AxROM): 32 KiB banks at 0x8000;
//   any other: 16 KiB banks at 0x8000 or 0xC000, and 8 KiB ones in each of the four windows.
std::vector<NesWindow> nesWindows(std::uint16_t mapper, std::uint64_t prgSize, std::uint64_t prg);

// Whether the mapper maps all of the PRG ROM in one way: then no pointer line names the window.
bool nesFixedMapping(std::uint16_t mapper, std::uint64_t prgSize);

// The bank sizes a bank number beside an address counts in under `mapper`: none for a mapper
// that switches no PRG banks.
std::vector<std::uint64_t> nesBankSizes(std::uint16_t mapper, std::uint64_t prgSize);

// "the PRG ROM at 0x8000", "mapper 4 (MMC3), 8 KiB banks at ...".
std::string nesDescription(std::uint16_t mapper, std::uint64_t prgSize);

}  // namespace quorvel

// NES mappers: the iNES header read (flags 6 and 7, and the NES 2.0 bytes 8 and 9), and the
// windows each mapper shows its PRG banks in.
#include "pointers/nesmapping.h"

#include <cstring>

namespace quorvel {
namespace {

constexpr std::uint32_t k8KiB = 0x2000;
constexpr std::uint32_t k16KiB = 0x4000;
constexpr std::uint32_t k32KiB = 0x8000;

// Mappers 0 and 3 switch no PRG banks, and hold at most 32 KiB of PRG ROM.
bool unbanked(std::uint16_t mapper, std::uint64_t prgSize) {
  return (mapper == 0 || mapper == 3) && prgSize <= k32KiB;
}

}  // namespace

std::optional<NesHeader> readNesHeader(std::span<const std::uint8_t> head) {
  if (head.size() < 16 || std::memcmp(head.data(), "NES\x1A", 4) != 0) return std::nullopt;
  NesHeader nes;
  nes.header = 16 + ((head[6] & 4) != 0 ? 512 : 0);
  const bool nes2 = (head[7] & 0x0C) == 0x08;
  if (nes2) {
    nes.mapper = static_cast<std::uint16_t>((head[6] >> 4) | (head[7] & 0xF0) | (head[8] & 0x0F) << 8);
    const unsigned msb = head[9] & 0x0F;
    if (msb == 0x0F) {
      // Exponent and multiplier: 2^E * (2M + 1) bytes.
      const unsigned exponent = head[4] >> 2;
      if (exponent > 40) return std::nullopt;
      nes.prgSize = (std::uint64_t{1} << exponent) * ((head[4] & 3) * 2 + 1);
    } else {
      nes.prgSize = (std::uint64_t{msb} << 8 | head[4]) * k16KiB;
    }
  } else {
    // Old dumps carry junk in bytes 12 to 15, and then flags 7 with it: its mapper bits are
    // read only where those bytes are zero.
    const bool clean = head[12] == 0 && head[13] == 0 && head[14] == 0 && head[15] == 0;
    nes.mapper = static_cast<std::uint16_t>((head[6] >> 4) | (clean ? head[7] & 0xF0 : 0));
    nes.prgSize = std::uint64_t{head[4]} * k16KiB;
  }
  if (nes.prgSize == 0) return std::nullopt;
  return nes;
}

std::vector<NesWindow> nesWindows(std::uint16_t mapper, std::uint64_t prgSize, std::uint64_t prg) {
  if (prg >= prgSize) return {};
  if (unbanked(mapper, prgSize)) {
    if (prgSize <= k16KiB) return {{k16KiB, 0x8000}, {k16KiB, 0xC000}};
    return {{k32KiB, 0x8000}};
  }
  switch (mapper) {
    case 1: return {{k16KiB, 0x8000}, {k16KiB, 0xC000}};
    case 2:
      if (prg / k16KiB == (prgSize - 1) / k16KiB) return {{k16KiB, 0xC000}};
      return {{k16KiB, 0x8000}};
    case 4:
      if (prg / k8KiB == (prgSize - 1) / k8KiB) return {{k8KiB, 0xE000}};
      return {{k8KiB, 0x8000}, {k8KiB, 0xA000}, {k8KiB, 0xC000}};
    case 7: return {{k32KiB, 0x8000}};
    default:
      return {{k16KiB, 0x8000}, {k16KiB, 0xC000}, {k8KiB, 0x8000},
              {k8KiB, 0xA000},  {k8KiB, 0xC000},  {k8KiB, 0xE000}};
  }
}

bool nesFixedMapping(std::uint16_t mapper, std::uint64_t prgSize) {
  return unbanked(mapper, prgSize) && prgSize > k16KiB;
}

std::vector<std::uint64_t> nesBankSizes(std::uint16_t mapper, std::uint64_t prgSize) {
  if (unbanked(mapper, prgSize)) return {};
  switch (mapper) {
    case 1:
    case 2: return {k16KiB};
    case 4: return {k8KiB};
    case 7: return {k32KiB};
    default: return {k16KiB, k8KiB};
  }
}

std::string nesDescription(std::uint16_t mapper, std::uint64_t prgSize) {
  const std::string prefix = "from the iNES header: ";
  if (unbanked(mapper, prgSize)) {
    return prefix + (prgSize <= k16KiB ? "the PRG ROM at 0x8000 and at 0xC000"
                                       : "the PRG ROM at 0x8000");
  }
  const std::string number = "mapper " + std::to_string(mapper);
  switch (mapper) {
    case 1: return prefix + number + " (MMC1), 16 KiB banks at 0x8000 or 0xC000";
    case 2: return prefix + number + " (UxROM), 16 KiB banks at 0x8000, the last at 0xC000";
    case 4:
      return prefix + number + " (MMC3), 8 KiB banks at 0x8000, 0xA000 or 0xC000, the last at 0xE000";
    case 7: return prefix + number + " (AxROM), 32 KiB banks at 0x8000";
    default: return prefix + number + ", 16 or 8 KiB banks in any window from 0x8000";
  }
}

}  // namespace quorvel

// Bases from ROM headers. Each system is recognised by what its header must hold (a magic
// number, a fixed byte, or a checksum that a random file passes once in 256 or more, with a
// second check beside it), and maps its ROM into addresses its own way.
#include "pointers/systembase.h"

#include <algorithm>
#include <cstring>

namespace quorvel {
namespace {

std::uint16_t read16(std::span<const std::uint8_t> head, std::size_t at) {
  return static_cast<std::uint16_t>(head[at] | head[at + 1] << 8);
}

bool isGameBoy(std::span<const std::uint8_t> head) {
  // The first bytes of the logo every cartridge holds at 0x104, and the header checksum.
  static constexpr std::uint8_t kLogo[] = {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B};
  if (head.size() < 0x150 || std::memcmp(head.data() + 0x104, kLogo, sizeof kLogo) != 0) {
    return false;
  }
  std::uint8_t sum = 0;
  for (std::size_t i = 0x134; i <= 0x14C; ++i) sum = static_cast<std::uint8_t>(sum - head[i] - 1);
  return sum == head[0x14D];
}

bool isGameBoyAdvance(std::span<const std::uint8_t> head) {
  // The fixed byte 0x96 and the header's complement check.
  if (head.size() < 0xC0 || head[0xB2] != 0x96) return false;
  std::uint8_t sum = 0;
  for (std::size_t i = 0xA0; i <= 0xBC; ++i) sum = static_cast<std::uint8_t>(sum - head[i]);
  return static_cast<std::uint8_t>(sum - 0x19) == head[0xBD];
}

// Whether a SNES header at `at` checks out: its checksum and complement add up to FFFF, and its
// map mode names the layout that puts the header there (LoROM 0x20 or 0x30, HiROM 0x21, 0x31,
// 0x25 or 0x35).
bool isSnesHeader(std::span<const std::uint8_t> head, std::size_t at, bool hiRom) {
  if (head.size() < at + 0x40) return false;
  if ((read16(head, at + 0x1C) ^ read16(head, at + 0x1E)) != 0xFFFF) return false;
  const std::uint8_t mode = head[at + 0x15];
  if ((mode & 0xE0) != 0x20) return false;
  const std::uint8_t layout = mode & 0x0F;
  return hiRom ? (layout == 1 || layout == 5) : (layout == 0 || layout == 2);
}

}  // namespace

std::optional<std::int64_t> BaseRule::baseFor(std::uint64_t offset, std::size_t bytes) const {
  const auto from = [&](std::uint64_t value) {
    return static_cast<std::int64_t>(value) - static_cast<std::int64_t>(offset);
  };
  switch (kind) {
    case Kind::kNone: return std::nullopt;
    case Kind::kGiven: return given;
    case Kind::kNes: {
      if (offset < header || offset - header >= romSize) return std::nullopt;
      const std::uint64_t r = offset - header;
      // Up to 32 KiB the PRG ROM is mapped whole at 0x8000; beyond, in 16 KiB banks there.
      return from(0x8000 + (romSize <= 0x8000 ? r : r % 0x4000));
    }
    case Kind::kGameBoy: return from(offset < 0x4000 ? offset : 0x4000 + offset % 0x4000);
    case Kind::kGameBoyAdvance:
      if (offset >= (std::uint64_t{32} << 20)) return std::nullopt;
      return from(0x08000000 + offset);
    case Kind::kSnesLoRom: {
      if (offset < header) return std::nullopt;
      const std::uint64_t r = offset - header;
      const std::uint64_t address = 0x8000 + r % 0x8000;
      const std::uint64_t bank = r / 0x8000 + (fastRom ? 0x80 : 0);
      if (bytes == 2) return from(address);
      if (bank > 0xFF) return std::nullopt;
      return from(bank << 16 | address);
    }
    case Kind::kSnesHiRom: {
      if (offset < header) return std::nullopt;
      const std::uint64_t r = offset - header;
      if (bytes == 2) return from(r & 0xFFFF);
      if (r >= (std::uint64_t{4} << 20)) return std::nullopt;
      return from(0xC00000 + r);
    }
  }
  return std::nullopt;
}

std::string BaseRule::description() const {
  switch (kind) {
    case Kind::kNone:
    case Kind::kGiven: return {};
    case Kind::kNes:
      return romSize <= 0x8000 ? "from the iNES header: the PRG ROM at 0x8000"
                               : "from the iNES header: the PRG ROM in 16 KiB banks at 0x8000";
    case Kind::kGameBoy:
      return "from the Game Boy header: bank 0 at 0x0000, the other 16 KiB banks at 0x4000";
    case Kind::kGameBoyAdvance: return "from the Game Boy Advance header: the ROM at 0x8000000";
    case Kind::kSnesLoRom:
      return fastRom ? "from the SNES header: LoROM, 32 KiB banks at 0x8000 from bank 0x80"
                     : "from the SNES header: LoROM, 32 KiB banks at 0x8000 from bank 0x00";
    case Kind::kSnesHiRom: return "from the SNES header: HiROM, the ROM at 0xC00000";
  }
  return {};
}

BaseRule systemBase(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  BaseRule rule;
  if (head.size() >= 16 && std::memcmp(head.data(), "NES\x1A", 4) == 0 && head[4] != 0) {
    rule.kind = BaseRule::Kind::kNes;
    rule.header = 16 + ((head[6] & 4) != 0 ? 512 : 0);
    rule.romSize = std::uint64_t{head[4]} * 0x4000;
    return rule;
  }
  if (isGameBoyAdvance(head)) {
    rule.kind = BaseRule::Kind::kGameBoyAdvance;
    return rule;
  }
  if (isGameBoy(head)) {
    rule.kind = BaseRule::Kind::kGameBoy;
    return rule;
  }
  // A copier's header of 512 bytes in front of the ROM leaves the file's size 512 past a whole
  // number of KiB.
  const std::size_t copier = fileSize % 1024 == 512 ? 512 : 0;
  if (isSnesHeader(head, copier + 0x7FC0, false)) {
    rule.kind = BaseRule::Kind::kSnesLoRom;
    rule.header = copier;
    rule.fastRom = (head[copier + 0x7FC0 + 0x15] & 0x10) != 0;
  } else if (isSnesHeader(head, copier + 0xFFC0, true)) {
    rule.kind = BaseRule::Kind::kSnesHiRom;
    rule.header = copier;
  }
  return rule;
}

}  // namespace quorvel

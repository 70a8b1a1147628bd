// Bases from ROM headers. Each system is recognised by what its header must hold (a magic
// number, a fixed byte, or a checksum that a random file passes once in 256 or more, with a
// second check beside it), and maps its ROM into addresses its own way: an NES mapper in more
// than one way at once, as it switches banks.
#include "pointers/systembase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pointers/nesmapping.h"
#include "util/hex.h"

namespace quorvel {
namespace {

// A PlayStation executable's header: the file from this offset on is loaded at its address.
constexpr std::int64_t kPsxExeHeader = 0x800;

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

constexpr std::uint8_t k16Bits = 1, k24Bits = 2, k32Bits = 4;

}  // namespace

std::vector<PointerReading> BaseRule::readingsFor(std::uint64_t offset) const {
  const auto from = [&](std::uint64_t value) {
    return static_cast<std::int64_t>(value) - static_cast<std::int64_t>(offset);
  };
  std::vector<PointerReading> readings;
  switch (kind) {
    case Kind::kNone: break;
    case Kind::kGiven: readings.push_back({given, k16Bits | k24Bits | k32Bits, {}}); break;
    case Kind::kNes: {
      if (offset < header || offset - header >= romSize) break;
      const std::uint64_t r = offset - header;
      const bool named = !nesFixedMapping(mapper, romSize);
      for (const NesWindow& window : nesWindows(mapper, romSize, r)) {
        const std::int64_t base = from(window.address + r % window.bankSize);
        const bool again = std::any_of(readings.begin(), readings.end(),
                                       [&](const PointerReading& seen) { return seen.base == base; });
        if (again) continue;
        std::string name;
        if (named) {
          name = std::to_string(window.bankSize >> 10) + " KiB bank " +
                 std::to_string(r / window.bankSize) + " at " + hexNumber(window.address);
        }
        readings.push_back({base, k16Bits, std::move(name)});
      }
      // Some games keep offsets into the PRG ROM, the bank in the high bits.
      const std::int64_t prgBase = -static_cast<std::int64_t>(header);
      const bool again = std::any_of(readings.begin(), readings.end(),
                                     [&](const PointerReading& seen) { return seen.base == prgBase; });
      if (r <= 0xFFFF && !again) readings.push_back({prgBase, k16Bits, "the PRG ROM offset"});
      break;
    }
    case Kind::kGameBoy:
      readings.push_back({from(offset < 0x4000 ? offset : 0x4000 + offset % 0x4000), k16Bits, {}});
      break;
    case Kind::kGameBoyAdvance:
      if (offset < (std::uint64_t{32} << 20)) readings.push_back({from(0x08000000 + offset), k32Bits, {}});
      break;
    case Kind::kSnesLoRom: {
      if (offset < header) break;
      const std::uint64_t r = offset - header;
      const std::uint64_t address = 0x8000 + r % 0x8000;
      const std::uint64_t bank = r / 0x8000 + (fastRom ? 0x80 : 0);
      readings.push_back({from(address), k16Bits, {}});
      if (bank <= 0xFF) readings.push_back({from(bank << 16 | address), k24Bits | k32Bits, {}});
      break;
    }
    case Kind::kSnesHiRom: {
      if (offset < header) break;
      const std::uint64_t r = offset - header;
      readings.push_back({from(r & 0xFFFF), k16Bits, {}});
      if (r < (std::uint64_t{4} << 20)) readings.push_back({from(0xC00000 + r), k24Bits | k32Bits, {}});
      break;
    }
    case Kind::kPsxExe:
      if (offset >= kPsxExeHeader) {
        readings.push_back({static_cast<std::int64_t>(loadAddress) - kPsxExeHeader, k32Bits, {}});
      }
      break;
  }
  return readings;
}

std::optional<std::int64_t> BaseRule::baseFor(std::uint64_t offset, std::size_t bytes) const {
  for (const PointerReading& reading : readingsFor(offset)) {
    if (reading.reads(bytes)) return reading.base;
  }
  return std::nullopt;
}

FormatSet BaseRule::formats() const {
  switch (kind) {
    case Kind::kNone:
    case Kind::kGiven: return kAllFormats;
    case Kind::kNes:
    case Kind::kGameBoy: return formatBit(PointerFormat::k16le);
    case Kind::kSnesLoRom:
    case Kind::kSnesHiRom: return formatBit(PointerFormat::k16le) | formatBit(PointerFormat::k24le);
    case Kind::kGameBoyAdvance:
    case Kind::kPsxExe: return formatBit(PointerFormat::k32le);
  }
  return kAllFormats;
}

bool BaseRule::splitTables() const {
  return kind == Kind::kNes || kind == Kind::kGameBoy || kind == Kind::kSnesLoRom ||
         kind == Kind::kSnesHiRom;
}

std::uint64_t BaseRule::romEnd() const {
  return kind == Kind::kNes ? header + romSize : UINT64_MAX;
}

std::pair<std::uint8_t, std::uint8_t> BaseRule::romHighBytes() const {
  switch (kind) {
    case Kind::kNes: return {0x60, 0xFF};  // the cartridge's RAM too, where text may be copied
    case Kind::kSnesLoRom: return {0x80, 0xFF};
    case Kind::kGameBoy: return {0x00, 0x7F};
    default: return {0x00, 0xFF};
  }
}

std::vector<std::uint64_t> BaseRule::farBankSizes() const {
  if (kind == Kind::kNes) return nesBankSizes(mapper, romSize);
  if (kind == Kind::kGameBoy) return {0x4000};
  return {};
}

std::optional<std::uint64_t> BaseRule::farOffset(std::uint32_t address, std::uint32_t bank,
                                                 std::uint64_t bankSize,
                                                 std::uint64_t fileSize) const {
  std::uint64_t offset;
  if (kind == Kind::kNes) {
    if (address < 0x8000 || address > 0xFFFF) return std::nullopt;
    const std::uint64_t prg = std::uint64_t{bank} * bankSize + address % bankSize;
    if (prg >= romSize) return std::nullopt;
    offset = header + prg;
  } else if (kind == Kind::kGameBoy) {
    if (bank == 0) {
      if (address >= 0x4000) return std::nullopt;
      offset = address;
    } else {
      if (address < 0x4000 || address >= 0x8000) return std::nullopt;
      offset = std::uint64_t{bank} * 0x4000 + (address - 0x4000);
    }
  } else {
    return std::nullopt;
  }
  if (offset >= fileSize) return std::nullopt;
  return offset;
}

std::optional<std::uint32_t> BaseRule::bankOf(std::uint64_t offset, std::uint64_t bankSize) const {
  if (kind == Kind::kNes) {
    if (offset < header || offset - header >= romSize) return std::nullopt;
    return static_cast<std::uint32_t>((offset - header) / bankSize);
  }
  if (kind == Kind::kGameBoy) return static_cast<std::uint32_t>(offset / 0x4000);
  return std::nullopt;
}

std::string BaseRule::description() const {
  switch (kind) {
    case Kind::kNone:
    case Kind::kGiven: return {};
    case Kind::kNes: return nesDescription(mapper, romSize);
    case Kind::kGameBoy:
      return "from the Game Boy header: bank 0 at 0x0000, the other 16 KiB banks at 0x4000";
    case Kind::kGameBoyAdvance: return "from the Game Boy Advance header: the ROM at 0x8000000";
    case Kind::kSnesLoRom:
      return fastRom ? "from the SNES header: LoROM, 32 KiB banks at 0x8000 from bank 0x80"
                     : "from the SNES header: LoROM, 32 KiB banks at 0x8000 from bank 0x00";
    case Kind::kSnesHiRom: return "from the SNES header: HiROM, the ROM at 0xC00000";
    case Kind::kPsxExe:
      return "from the PS-X EXE header: the file from 0x800 on loaded at " + hexNumber(loadAddress);
  }
  return {};
}

BaseRule systemBase(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  BaseRule rule;
  if (const std::optional<NesHeader> nes = readNesHeader(head)) {
    rule.kind = BaseRule::Kind::kNes;
    rule.header = nes->header;
    rule.romSize = nes->prgSize;
    rule.mapper = nes->mapper;
    return rule;
  }
  if (head.size() >= kPsxExeHeader && std::memcmp(head.data(), "PS-X EXE", 8) == 0) {
    rule.kind = BaseRule::Kind::kPsxExe;
    rule.loadAddress = static_cast<std::uint32_t>(read16(head, 0x18) | read16(head, 0x1A) << 16);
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

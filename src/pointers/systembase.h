// The base that turns a pointer's value into a file offset: the one "-base" gives, or the one a
// ROM's header tells by the system it names (iNES, Game Boy, Game Boy Advance, SNES LoROM and
// HiROM), which may depend on the bank the text lies in and the width of the pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quorvel {

struct BaseRule {
  enum class Kind : std::uint8_t { kNone, kGiven, kNes, kGameBoy, kGameBoyAdvance, kSnesLoRom,
                                   kSnesHiRom };
  Kind kind = Kind::kNone;
  std::int64_t given = 0;     // kGiven
  std::uint64_t header = 0;   // bytes in front of the ROM proper: iNES header and trainer, a
                              // copier's header
  std::uint64_t romSize = 0;  // kNes: the PRG ROM's size
  bool fastRom = false;       // kSnesLoRom: banks from 0x80 on

  bool known() const { return kind != Kind::kNone; }

  // The base of a pointer of `bytes` bytes (2 to 4) to the text at `offset`, value - offset, or
  // none where the system gives that offset no address.
  std::optional<std::int64_t> baseFor(std::uint64_t offset, std::size_t bytes) const;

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

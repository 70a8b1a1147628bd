// The unit the ROM's text is read in: one byte, or a 16-bit code in either byte order, read at
// any byte offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

struct UnitLayout {
  std::size_t bytes = 1;   // 1 or 2
  bool bigEndian = false;  // the order of a 16-bit unit's two bytes

  // The largest value a unit holds: FF or FFFF.
  std::uint32_t maxValue() const { return bytes == 1 ? 0xFF : 0xFFFF; }
  bool operator==(const UnitLayout&) const = default;
};

// The unit that starts at `at`. Internal linkage on purpose: the scan kernels read units with it in
// files built for other instruction sets, and a copy shared with the rest of the program could
// carry their instructions into it.
static inline std::uint32_t unitAt(const std::uint8_t* at, UnitLayout unit) {
  if (unit.bytes == 1) return at[0];
  return unit.bigEndian ? std::uint32_t{at[0]} << 8 | at[1] : std::uint32_t{at[1]} << 8 | at[0];
}

// The bytes of `value` in file order, written as `unit.bytes` bytes at `out`.
inline void putUnit(std::uint8_t* out, std::uint32_t value, UnitLayout unit) {
  if (unit.bytes == 1) {
    out[0] = static_cast<std::uint8_t>(value);
  } else if (unit.bigEndian) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
  } else {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
  }
}

}  // namespace quorvel

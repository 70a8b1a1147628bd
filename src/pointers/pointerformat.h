// The forms a pointer is stored in: 16-, 24- or 32-bit numbers in either byte order, and the base
// that turns a pointer's value into a file offset (value = offset + base).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

enum class PointerFormat : std::uint8_t { k16le, k16be, k24le, k24be, k32le, k32be };

inline constexpr std::array<PointerFormat, 6> kPointerFormats = {
    PointerFormat::k16le, PointerFormat::k16be, PointerFormat::k24le,
    PointerFormat::k24be, PointerFormat::k32le, PointerFormat::k32be};

// A set of formats, a bit each (bit k for the format of value k).
using FormatSet = std::uint8_t;
constexpr FormatSet formatBit(PointerFormat format) {
  return static_cast<FormatSet>(1u << static_cast<unsigned>(format));
}
inline constexpr FormatSet kAllFormats = 0x3F;
constexpr bool hasFormat(FormatSet formats, PointerFormat format) {
  return (formats & formatBit(format)) != 0;
}

// Entries of a table are this many bytes apart at most (an entry size, or the size of a record
// that holds a pointer among other fields).
inline constexpr std::size_t kMaxPointerStride = 16;

constexpr std::size_t formatBytes(PointerFormat format) {
  return 2 + static_cast<std::size_t>(format) / 2;
}
constexpr bool formatBigEndian(PointerFormat format) {
  return static_cast<unsigned>(format) % 2 == 1;
}
// The largest value of the format: FFFF, FFFFFF or FFFFFFFF.
constexpr std::uint64_t formatMax(PointerFormat format) {
  return (std::uint64_t{1} << (8 * formatBytes(format))) - 1;
}
// "16le", "24be", ...
std::string_view formatName(PointerFormat format);

// The value stored at `at`, formatBytes(format) bytes.
inline std::uint32_t readPointer(const std::uint8_t* at, PointerFormat format) {
  const std::size_t bytes = formatBytes(format);
  std::uint32_t value = 0;
  if (formatBigEndian(format)) {
    for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | at[i];
  } else {
    for (std::size_t i = bytes; i-- > 0;) value = value << 8 | at[i];
  }
  return value;
}

// The byte of a value stored from `start` that holds its lowest 8 bits: the first for low byte
// first, the last for high byte first.
constexpr std::size_t lowByteIndex(PointerFormat format) {
  return formatBigEndian(format) ? formatBytes(format) - 1 : 0;
}

// A base as "-base" takes it: hex digits (an optional 0x or $ in front), with an m in front for a
// base below zero ("m2000000"), which no option word can be taken for. None for anything else,
// and for a base whose size no pointer value could reach (more than FFFFFFFF, or below minus
// 2^63).
std::optional<std::int64_t> parseBase(std::string_view text);

// A base as reports show it: "0x7FF0", "-0x2000000".
std::string baseText(std::int64_t base);

}  // namespace quorvel

// ROMs laid out as games lay out their text and its pointers, every pointer known: lines ended
// by an end code, records padded with blanks, a speaker's byte or a struct's fields before each
// line, a full stop before the end code; 16-bit tables in and out of text order and in records
// wider than an entry, split tables near and far, far pointers with their bank byte; under the
// headers and mappers of NES cartridges (NROM, MMC1, UxROM, MMC3 and others, or PRG ROM
// offsets), Game Boy, Game Boy Advance and PlayStation executables, or none. Code-like bytes,
// padding of 00 or FF and other tables around them, as in a real ROM. The tests build a few with
// their own seeds; the evaluation in bench/ many with others.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

// How the texts are laid out.
enum class TextShape : std::uint8_t {
  kLines,       // lines ended by an end code, a table of 16-bit pointers in text order
  kShuffled,    // the same, the table in another order than the lines
  kRecords,     // names padded with blanks to a fixed width, no end code
  kSpeaker,     // a speaker's byte before each line; the pointer names it
  kStruct,      // a few bytes of fields before each line; the pointer names the struct
  kFullStop,    // every line ends with a full stop right before the end code
  kWideStride,  // each pointer in a record with other fields
  kSplitNear,   // the low bytes' row, the high bytes' right after it
  kSplitFar,    // the high bytes' row elsewhere in the ROM
  kFarBefore,   // far pointers: the bank byte, then the 16-bit address
  kFarAfter,    // the 16-bit address, then the bank byte
};
inline constexpr TextShape kTextShapes[] = {
    TextShape::kLines,     TextShape::kShuffled,  TextShape::kRecords,  TextShape::kSpeaker,
    TextShape::kStruct,    TextShape::kFullStop,  TextShape::kWideStride, TextShape::kSplitNear,
    TextShape::kSplitFar,  TextShape::kFarBefore, TextShape::kFarAfter};
const char* shapeName(TextShape shape);

// The system and how it maps the ROM.
enum class RomLayout : std::uint8_t {
  kNrom,      // iNES mapper 0, 32 KiB at 0x8000
  kMmc1,      // mapper 1, 16 KiB banks at 0x8000 or 0xC000
  kUxrom,     // mapper 2, the text in a switched bank at 0x8000
  kMmc3,      // mapper 4, 8 KiB banks at 0x8000 or 0xA000
  kMapperOther,  // a mapper of 8 KiB banks the tool knows no rule for (69)
  kPrgOffset,    // mapper 1, the pointers PRG ROM offsets
  kGameBoy,      // MBC1, banks at 0x4000
  kGba,          // 32-bit pointers at 0x08000000
  kPsxExe,       // 32-bit pointers into a PS-X EXE loaded at 0x80010000
  kRaw,          // no header: the relative way
};
inline constexpr RomLayout kRomLayouts[] = {
    RomLayout::kNrom,    RomLayout::kMmc1, RomLayout::kUxrom,  RomLayout::kMmc3,
    RomLayout::kMapperOther, RomLayout::kPrgOffset, RomLayout::kGameBoy, RomLayout::kGba,
    RomLayout::kPsxExe, RomLayout::kRaw};
const char* layoutName(RomLayout layout);

// Whether a layout holds texts of a shape (split tables and far pointers only on 8-bit
// consoles, records of 16-bit pointers not on 32-bit ones, ...).
bool layoutHolds(RomLayout layout, TextShape shape);

// A ROM and what the tool should find for the word searched.
struct ShapeRom {
  std::string bytes;
  std::string word;              // the word searched for: small letters, or "*ord" for "Word"
  char caps = 0;                 // the capital for "-autocaps" of a "*ord"
  std::uint64_t wordAt = 0;      // its first hit
  std::uint64_t textStart = 0;   // the first letter of its text
  // The pointer to it: its value's offset (a split one's low byte), where it points, how.
  std::uint64_t pointerAt = 0;
  std::optional<std::uint64_t> highAt;
  std::uint64_t target = 0;
  std::string format;            // "16le", "32le" or "split"
  std::int64_t base = 0;
  std::uint64_t tableFirst = 0;  // the table's first entry (a split one's low row)
  std::uint64_t entries = 0;
  std::size_t stride = 0;
  std::optional<std::uint64_t> bankAt;  // a far pointer's bank byte
  std::uint32_t bank = 0;
  // Every text of the table, [first byte, past its end code or padding), and every byte of its
  // entries' values (bank bytes and high bytes included, a record's other fields not): what a
  // dump of the script writes back.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> texts;
  std::vector<std::uint64_t> entryBytes;
};

// A ROM of `shape` under `layout` from `seed`; none where the layout does not hold the shape or
// no word of the line chosen is found first in it.
std::optional<ShapeRom> makeShapeRom(TextShape shape, RomLayout layout, std::uint64_t seed);

}  // namespace quorvel::testing

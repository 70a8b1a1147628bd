// The raw sectors of a CD as disc dumps keep them: 2,352 bytes each, a sync pattern, a header
// with the sector's address and mode, then the user data between error-detection bytes. Where
// each sector's user data lies, and whether a file is such an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quorvel {

inline constexpr std::size_t kRawSectorBytes = 2352;
// A logical block of an ISO-9660 file system, and the user data of a Mode 1 or Mode 2 Form 1
// sector.
inline constexpr std::size_t kBlockBytes = 2048;
// The user data of a Mode 2 Form 2 sector.
inline constexpr std::size_t kForm2DataBytes = 2324;
// The bytes of a raw sector that tell its kind: sync (12), address (3), mode (1) and, in Mode 2,
// the subheader (8).
inline constexpr std::size_t kSectorHeaderBytes = 24;

enum class SectorKind : std::uint8_t {
  kNoData,     // no sync pattern (an audio sector), or a mode other than 1 and 2
  kMode1,      // 2,048 bytes at byte 16
  kMode2Form1, // 2,048 bytes at byte 24
  kMode2Form2, // 2,324 bytes at byte 24
};

struct SectorLayout {
  SectorKind kind = SectorKind::kNoData;
  std::uint16_t dataStart = 0;  // of the user data in the raw sector
  std::uint16_t dataSize = 0;   // 0 for kNoData
};

// The layout of a raw sector from its first bytes (all 24 of kSectorHeaderBytes, or fewer where
// a file ends: a sector too short to say its kind holds no data).
SectorLayout sectorLayout(std::span<const std::uint8_t> header);

// The address the header of a raw sector gives, as a logical block number (minutes, seconds
// and frames in BCD, less the 150 frames of the lead-in); none when they are not BCD.
std::optional<std::int64_t> headerBlock(std::span<const std::uint8_t> header);

// Whether the first bytes of a file, `first` (the header of sector 0) and `second` (that of
// sector 1, empty when the file holds no second sector), are those of a raw CD image: both
// start with the sync pattern, give addresses in BCD and a mode of 1 or 2.
bool looksLikeRawImage(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);

// Whether `descriptor`, the first 7 bytes of logical block 16, is an ISO-9660 volume descriptor:
// a type, "CD001" and version 1.
bool looksLikeVolumeDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace quorvel

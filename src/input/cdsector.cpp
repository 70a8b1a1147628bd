// Raw CD sectors read by their headers.
#include "input/cdsector.h"

#include <algorithm>
#include <cstring>

namespace quorvel {
namespace {

constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Bit 5 of the Mode 2 subheader's submode byte: Form 2.
constexpr std::uint8_t kForm2 = 0x20;

bool hasSync(std::span<const std::uint8_t> header) {
  // The size test comes first because std::equal takes its length from kSync alone and would read
  // past a shorter header.
  return header.size() >= sizeof kSync && std::equal(kSync, kSync + sizeof kSync, header.begin());
}

std::optional<int> fromBcd(std::uint8_t value) {
  // Each half of the byte must be a decimal digit: 0x59 gives 59, while 0x5A is refused.
  if ((value & 0x0F) > 9 || (value >> 4) > 9) return std::nullopt;
  return (value >> 4) * 10 + (value & 0x0F);
}

}  // namespace

SectorLayout sectorLayout(std::span<const std::uint8_t> header) {
  if (header.size() < 16 || !hasSync(header)) return {};
  switch (header[15]) {
    case 1:
      return {SectorKind::kMode1, 16, 2048};
    case 2:
      // The submode byte of the subheader's first copy tells the form.
      if (header.size() < kSectorHeaderBytes) return {};
      if ((header[18] & kForm2) != 0) return {SectorKind::kMode2Form2, 24, kForm2DataBytes};
      return {SectorKind::kMode2Form1, 24, 2048};
    default:
      return {};
  }
}

std::optional<std::int64_t> headerBlock(std::span<const std::uint8_t> header) {
  if (header.size() < 16) return std::nullopt;
  const auto minutes = fromBcd(header[12]);
  const auto seconds = fromBcd(header[13]);
  const auto frames = fromBcd(header[14]);
  if (!minutes || !seconds || !frames || *seconds >= 60 || *frames >= 75) return std::nullopt;
  // The address 00:02:00 gives (0 * 60 + 2) * 75 + 0 - 150 = 0. Earlier addresses give negative
  // blocks, down to -150 for 00:00:00, so the result must stay signed.
  return (std::int64_t{*minutes} * 60 + *seconds) * 75 + *frames - 150;
}

bool looksLikeRawImage(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  auto isDataSector = [](std::span<const std::uint8_t> header) {
    return header.size() >= 16 && hasSync(header) && headerBlock(header) &&
           (header[15] == 1 || header[15] == 2);
  };
  // An empty `second` passes, so a file of a single sector is still recognised by its first.
  return isDataSector(first) && (second.empty() || isDataSector(second));
}

bool looksLikeVolumeDescriptor(std::span<const std::uint8_t> descriptor) {
  // The type at byte 0 is not tested, so a descriptor of whatever type passes.
  return descriptor.size() >= 7 && std::memcmp(descriptor.data() + 1, "CD001", 5) == 0 &&
         descriptor[6] == 1;
}

}  // namespace quorvel

// What "-rank" keeps of a hit and how it scores one.
#include "rank.h"

#include <algorithm>

namespace quorvel {

RankedHit::RankedHit(std::uint64_t offset, std::uint64_t number, std::int32_t score) {
  const std::uint32_t biased =
      static_cast<std::uint32_t>(std::clamp<std::int32_t>(score, -0x8000, 0x7FFF) + 0x8000);
  words_[0] = static_cast<std::uint32_t>(offset);
  words_[1] = static_cast<std::uint32_t>(offset >> 32 & 0xFF) |
              static_cast<std::uint32_t>(number << 8);
  words_[2] = static_cast<std::uint32_t>(number >> 24 & 0xFFFF) | biased << 16;
}

std::size_t scoreContextBytes(UnitLayout unit, ScoreWindow window) {
  return std::max(window.before, window.after) * unit.bytes;
}

std::int32_t HitScorer::score(const Occurrence& occurrence) {
  const std::size_t width = search_.unit.bytes;
  // The window's bytes, with the lengths of its parts, decide its score: the table the hit
  // implies comes from its own bytes.
  bytes_.clear();
  for (const ByteRun* part : {&occurrence.before, &occurrence.bytes, &occurrence.after}) {
    bytes_.push_back(static_cast<std::uint8_t>(part->size()));
    bytes_.insert(bytes_.end(), part->begin(), part->end());
  }
  if (bytes_ == lastBytes_) return lastScore_;
  const HitBasis basis = hitBasis(search_, occurrence.bytes.begin());
  if (width == 1) byteGlyphs_.readWith(search_, basis);
  auto glyphAt = [&](const std::uint8_t* at) {
    return width == 1 ? byteGlyphs_[*at] : readCode(search_, basis, unitAt(at, search_.unit));
  };
  // The units around the hit at its own alignment, at most the window's on either side.
  const ByteRun& before = occurrence.before;
  const ByteRun& after = occurrence.after;
  const std::size_t beforeUnits = std::min(before.size() / width, window_.before);
  const std::size_t afterUnits = std::min(after.size() / width, window_.after);
  const std::size_t hitUnits = occurrence.bytes.size() / width;
  const std::uint8_t* const beforeStart = before.end() - beforeUnits * width;
  // A window cut short by the start or the end of the file is filled out to a whole one with the
  // units it has on that side, repeated outwards (those of the other side where it has none), so
  // that it is scored as a whole one: the hits of a run of one code all score alike, and text at
  // the file's edges keeps its place.
  auto beforeUnit = [&](std::size_t i) {  // i-th unit of the filled side, 0 farthest out
    if (beforeUnits > 0) {
      const std::size_t missing = window_.before - beforeUnits;
      const std::size_t k = (i + beforeUnits - missing % beforeUnits) % beforeUnits;
      return glyphAt(beforeStart + k * width);
    }
    return glyphAt(after.begin() + i % afterUnits * width);
  };
  auto afterUnit = [&](std::size_t i) {
    if (afterUnits > 0) return glyphAt(after.begin() + i % afterUnits * width);
    return glyphAt(beforeStart + i % beforeUnits * width);
  };
  const bool nothingAround = beforeUnits + afterUnits == 0;
  const std::size_t beforeShown = nothingAround ? 0 : window_.before;
  const std::size_t afterShown = nothingAround ? 0 : window_.after;
  glyphs_.resize(beforeShown + hitUnits + afterShown);
  Glyph* out = glyphs_.data();
  if (beforeUnits == beforeShown) {
    for (std::size_t i = 0; i < beforeUnits; ++i) *out++ = glyphAt(beforeStart + i * width);
  } else {
    for (std::size_t i = 0; i < beforeShown; ++i) *out++ = beforeUnit(i);
  }
  for (std::size_t i = 0; i < hitUnits; ++i) *out++ = glyphAt(occurrence.bytes.begin() + i * width);
  if (afterUnits == afterShown) {
    for (std::size_t i = 0; i < afterUnits; ++i) *out++ = glyphAt(after.begin() + i * width);
  } else {
    for (std::size_t i = 0; i < afterShown; ++i) *out++ = afterUnit(i);
  }
  const std::int64_t score = textScore(glyphs_, beforeShown, beforeShown + hitUnits);
  lastScore_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
  lastBytes_.swap(bytes_);
  return lastScore_;
}

}  // namespace quorvel

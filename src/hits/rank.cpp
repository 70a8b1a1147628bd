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
  // The units in front at the hit's own alignment, at most window_.before of them.
  glyphs_.clear();
  const ByteRun& before = occurrence.before;
  const std::size_t beforeUnits = std::min(before.size() / width, window_.before);
  for (std::size_t i = before.size() - beforeUnits * width; i < before.size(); i += width) {
    glyphs_.push_back(glyphAt(before.begin() + i));
  }
  const std::size_t hitBegin = glyphs_.size();
  for (std::size_t i = 0; i + width <= occurrence.bytes.size(); i += width) {
    glyphs_.push_back(glyphAt(occurrence.bytes.begin() + i));
  }
  const std::size_t hitEnd = glyphs_.size();
  const ByteRun& after = occurrence.after;
  for (std::size_t i = 0; i + width <= after.size() && glyphs_.size() - hitEnd < window_.after;
       i += width) {
    glyphs_.push_back(glyphAt(after.begin() + i));
  }
  // A window cut short by the start or the end of the file has fewer units to count against it:
  // its score is taken to the full window's, so that noise at the file's edges does not outrank
  // noise in its middle, and text there keeps its place.
  const auto full = static_cast<std::int64_t>(window_.before + window_.after);
  const auto around = static_cast<std::int64_t>(glyphs_.size() - (hitEnd - hitBegin));
  std::int64_t score = textScore(glyphs_, hitBegin, hitEnd);
  if (around > 0 && around < full) score = score * full / around;
  lastScore_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
  lastBytes_.swap(bytes_);
  return lastScore_;
}

}  // namespace quorvel

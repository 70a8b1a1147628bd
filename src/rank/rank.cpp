// What "-rank" keeps of a hit and how it scores one.
#include "rank/rank.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

RankedHit::RankedHit(std::uint64_t offset, std::uint64_t number, std::int32_t score) {
  const std::uint32_t biased =
      static_cast<std::uint32_t>(std::clamp<std::int32_t>(score, -0x8000, 0x7FFF) + 0x8000);
  words_[0] = static_cast<std::uint32_t>(offset);
  words_[1] =
      static_cast<std::uint32_t>(offset >> 32 & 0xFF) | static_cast<std::uint32_t>(number << 8);
  words_[2] = static_cast<std::uint32_t>(number >> 24 & 0xFFFF) | biased << 16;
}

std::size_t scoreContextBytes(UnitLayout unit, ScoreWindow window) {
  return std::max(window.before, window.after) * unit.bytes;
}

std::int32_t HitScorer::score(const Occurrence& occurrence) {
  const std::size_t width = search_.unit.bytes;
  // The window's bytes, with the lengths of its parts, decide its score: the table the hit
  // implies comes from its own bytes.
  const ByteRun* const parts[] = {&occurrence.before, &occurrence.bytes, &occurrence.after};
  bool same = true;
  for (std::size_t k = 0; k < 3; ++k) {
    const ByteRun& part = *parts[k];
    same = same && part.size() == lastSizes_[k] &&
           std::memcmp(part.begin(), lastBytes_[k].data(), part.size()) == 0;
  }
  if (same) return lastScore_;
  for (std::size_t k = 0; k < 3; ++k) {
    lastSizes_[k] = parts[k]->size();
    std::memcpy(lastBytes_[k].data(), parts[k]->begin(), parts[k]->size());
  }
  const HitBasis basis = hitBasis(search_, occurrence.bytes.begin());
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
  auto beforeUnit = [&](std::size_t i) {  // the i-th unit of the filled side, 0 farthest out
    if (beforeUnits > 0) {
      const std::size_t missing = window_.before - beforeUnits;
      return beforeStart + (i + beforeUnits - missing % beforeUnits) % beforeUnits * width;
    }
    return after.begin() + i % afterUnits * width;
  };
  auto afterUnit = [&](std::size_t i) {
    if (afterUnits > 0) return after.begin() + i % afterUnits * width;
    return beforeStart + i % beforeUnits * width;
  };
  const bool nothingAround = beforeUnits + afterUnits == 0;
  const std::size_t beforeShown = nothingAround ? 0 : window_.before;
  const std::size_t afterShown = nothingAround ? 0 : window_.after;
  // Each unit of the window, in turn.
  auto eachUnit = [&](auto take) {
    if (beforeUnits == beforeShown) {
      for (std::size_t i = 0; i < beforeUnits; ++i) take(beforeStart + i * width);
    } else {
      for (std::size_t i = 0; i < beforeShown; ++i) take(beforeUnit(i));
    }
    for (std::size_t i = 0; i < hitUnits; ++i) take(occurrence.bytes.begin() + i * width);
    if (afterUnits == afterShown) {
      for (std::size_t i = 0; i < afterUnits; ++i) take(after.begin() + i * width);
    } else {
      for (std::size_t i = 0; i < afterShown; ++i) take(afterUnit(i));
    }
  };
  // The units the file holds: those it has before the hit, the hit, those it has after.
  const HeldUnits held{beforeShown - std::min(beforeShown, beforeUnits),
                       beforeShown + hitUnits + std::min(afterShown, afterUnits)};
  std::int64_t score = 0;
  if (width == 1) {
    byteReadings_.readWith(basis);
    if (beforeUnits == beforeShown && afterUnits == afterShown) {
      windowBytes_.resize(beforeUnits + hitUnits + afterUnits);
      std::uint8_t* out = windowBytes_.data();
      out = std::copy_n(beforeStart, beforeUnits, out);
      out = std::copy_n(occurrence.bytes.begin(), hitUnits, out);
      std::copy_n(after.begin(), afterUnits, out);
    } else {
      windowBytes_.clear();
      eachUnit([&](const std::uint8_t* at) { windowBytes_.push_back(*at); });
    }
    score = textScore(windowBytes_, byteReadings_, beforeShown, beforeShown + hitUnits, held);
  } else {
    glyphs_.clear();
    eachUnit([&](const std::uint8_t* at) {
      glyphs_.push_back(readCode(search_, basis, unitAt(at, search_.unit)));
    });
    score = textScore(glyphs_, beforeShown, beforeShown + hitUnits, held);
  }
  if (search_.rule == SearchRule::kClasses && symbolOnMember(search_, basis)) {
    score += kTwoReadingsDebit;
  }
  lastScore_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
  return lastScore_;
}

}  // namespace quorvel

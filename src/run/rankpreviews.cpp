// The previews of ranked hits, kept by number in blocks of memory.
#include "run/rankpreviews.h"

#include <algorithm>

#include "report/list.h"
#include "search/search.h"

namespace quorvel {

RankPreviews::RankPreviews(std::size_t length, std::uint64_t limit)
    : length_(length),
      slot_(bytesPerHit(length)),
      slotsPerBlock_(std::max<std::size_t>(kBlockBytes / slot_, 1)),
      limit_(limit) {}

namespace {

constexpr std::size_t kHead = 4;  // the sizes and the spelling
static_assert(kMaxSpellings <= 256, "a spelling is kept in a byte");

}  // namespace

std::size_t RankPreviews::bytesPerHit(std::size_t length) {
  return kHead + 2 * kPreviewBytes + length;
}

void RankPreviews::keep(std::uint64_t number, const Occurrence& occurrence,
                        std::size_t spelling) {
  if (number != kept_ + 1 || number > limit_) {  // past the limit (or out of turn): let go
    blocks_.clear();
    blocks_.shrink_to_fit();
    kept_ = 0;
    limit_ = 0;
    return;
  }
  const std::size_t index = static_cast<std::size_t>(number - 1);
  if (index % slotsPerBlock_ == 0) {
    blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(slotsPerBlock_ * slot_));
  }
  const ByteRun& before = occurrence.before;
  const ByteRun& after = occurrence.after;
  const std::size_t beforeSize = std::min(before.size(), kPreviewBytes);
  const std::size_t bytesSize = std::min(occurrence.bytes.size(), length_);
  const std::size_t afterSize = std::min(after.size(), kPreviewBytes);
  std::uint8_t* slot = blocks_.back().get() + index % slotsPerBlock_ * slot_;
  slot[0] = static_cast<std::uint8_t>(beforeSize);
  slot[1] = static_cast<std::uint8_t>(bytesSize);
  slot[2] = static_cast<std::uint8_t>(afterSize);
  slot[3] = static_cast<std::uint8_t>(spelling);
  std::copy(before.end() - beforeSize, before.end(), slot + kHead);
  std::copy_n(occurrence.bytes.begin(), bytesSize, slot + kHead + kPreviewBytes);
  std::copy(after.begin(), after.begin() + afterSize, slot + kHead + kPreviewBytes + length_);
  kept_ = number;
}

const std::uint8_t* RankPreviews::slotOf(std::uint64_t number) const {
  const std::size_t index = static_cast<std::size_t>(number - 1);
  return blocks_[index / slotsPerBlock_].get() + index % slotsPerBlock_ * slot_;
}

void RankPreviews::prefetch(std::uint64_t number) const {
#if defined(__GNUC__)
  if (number != 0 && number <= kept_) __builtin_prefetch(slotOf(number));
#else
  (void)number;
#endif
}

bool RankPreviews::previewOf(std::uint64_t number, Occurrence& out,
                             std::size_t& spelling) const {
  if (number == 0 || number > kept_) return false;
  const std::uint8_t* slot = slotOf(number);
  const std::uint8_t* before = slot + kHead;
  const std::uint8_t* bytes = before + kPreviewBytes;
  const std::uint8_t* after = bytes + length_;
  out.before.assign(before, before + slot[0]);
  out.bytes.assign(bytes, bytes + slot[1]);
  out.after.assign(after, after + slot[2]);
  spelling = slot[3];
  return true;
}

}  // namespace quorvel

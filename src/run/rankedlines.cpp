// The lines of a ranked list, kept by number in blocks of memory.
#include "run/rankedlines.h"

#include <utility>

namespace quorvel {

void RankedLines::letGo() {
  texts_.clear();
  texts_.shrink_to_fit();
  textOf_.clear();
  textOf_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
  lengths_.clear();
  lengths_.shrink_to_fit();
  limit_ = 0;
  limitHits_ = 0;
  used_ = 0;
}

void RankedLines::keep(std::uint64_t first, std::string&& text,
                       std::span<const std::uint32_t> ends) {
  if (ends.empty()) return;
  const std::uint64_t bytes = text.capacity() + ends.size() * (2 * sizeof(std::uint32_t) +
                                                               sizeof(std::uint16_t));
  if (first != starts_.size() + 1 || used_ + bytes > limit_ ||
      starts_.size() + ends.size() > limitHits_ || texts_.size() >= UINT32_MAX) {
    letGo();
    return;
  }
  used_ += bytes;
  const auto index = static_cast<std::uint32_t>(texts_.size());
  std::uint32_t from = 0;
  for (const std::uint32_t end : ends) {
    if (end - from > UINT16_MAX) {
      letGo();
      return;
    }
    textOf_.push_back(index);
    starts_.push_back(from);
    lengths_.push_back(static_cast<std::uint16_t>(end - from));
    from = end;
  }
  texts_.push_back(std::move(text));
}

void RankedLines::prefetch(std::uint64_t number) const {
#if defined(__GNUC__)
  if (number != 0 && number <= kept()) __builtin_prefetch(lineOf(number).data());
#else
  (void)number;
#endif
}

}  // namespace quorvel

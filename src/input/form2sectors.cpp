// The Form 2 sectors of a raw range, counted by rank over a bit a sector.
#include "input/form2sectors.h"

#include <algorithm>
#include <bit>

namespace quorvel {

void Form2Sectors::restart(std::uint64_t first) {
  first_ = first;
  told_ = 0;
  bits_.clear();
  counts_.clear();
}

void Form2Sectors::tell(bool form2) {
  const std::uint64_t word = told_ / 64;
  if (word == bits_.size()) {
    counts_.push_back(bits_.empty() ? 0 : counts_.back() + std::popcount(bits_.back()));
    bits_.push_back(0);
  }
  if (form2) bits_[word] |= std::uint64_t{1} << (told_ % 64);
  ++told_;
}

std::uint64_t Form2Sectors::before(std::uint64_t sector) const {
  const std::uint64_t at = std::clamp(sector, first_, end()) - first_;
  const std::uint64_t word = at / 64;
  if (word == bits_.size()) return told_ == 0 ? 0 : counts_.back() + std::popcount(bits_.back());
  const std::uint64_t below = (std::uint64_t{1} << (at % 64)) - 1;
  return counts_[word] + std::popcount(bits_[word] & below);
}

std::uint64_t Form2Sectors::count(std::uint64_t from, std::uint64_t to) const {
  if (to <= from) return 0;
  return before(to) - before(from);
}

}  // namespace quorvel

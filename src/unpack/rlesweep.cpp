// The sweep of RLE headers. Groups that meet are merged, the smaller into the larger, so that a
// header moves to another group a logarithmic number of times at most.
#include "unpack/rlesweep.h"

#include <algorithm>
#include <bit>

#include "unpack/rledecode.h"

namespace quorvel {
RleSweep::RleSweep(StreamRules rules) : rules_(rules) {}

std::uint32_t RleSweep::newGroup() {
  if (!free_.empty()) {
    const std::uint32_t group = free_.back();
    free_.pop_back();
    return group;
  }
  groups_.emplace_back();
  return static_cast<std::uint32_t>(groups_.size() - 1);
}

std::uint64_t RleSweep::findNext() const {
  const std::size_t from = place_ % kSlots;
  // The words of the ring from `from` on, then the bits of the first word below it.
  for (std::size_t k = 0; k <= taken_.size(); ++k) {
    const std::size_t word = (from / 64 + k) % taken_.size();
    std::uint64_t bits = taken_[word];
    if (k == 0) bits &= ~std::uint64_t{0} << (from % 64);
    if (k == taken_.size()) bits &= (std::uint64_t{1} << (from % 64)) - 1;
    if (bits != 0) {
      const std::size_t slot = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      return place_ + (slot - from + kSlots) % kSlots;
    }
  }
  return UINT64_MAX;
}

void RleSweep::put(std::uint64_t place, std::uint32_t group) {
  const std::size_t slot = place % kSlots;
  const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
  if ((taken_[slot / 64] & bit) == 0) {
    taken_[slot / 64] |= bit;
    slots_[slot] = group;
    return;
  }
  // Another group's walk is here too: from now on they are one.
  std::uint32_t into = slots_[slot];
  std::uint32_t from = group;
  if (groups_[into].members.size() < groups_[from].members.size()) std::swap(into, from);
  Group& large = groups_[into];
  Group& small = groups_[from];
  for (const Member& member : small.members) {
    large.members.push_back({member.target - small.yielded + large.yielded, member.id});
    std::push_heap(large.members.begin(), large.members.end(), laterTarget);
  }
  small.members.clear();
  free_.push_back(from);
  slots_[slot] = into;
}

void RleSweep::add(std::uint64_t place, std::uint32_t size, std::uint64_t id) {
  place_ = std::max(place_, place);
  const std::size_t slot = place % kSlots;
  std::uint32_t group = 0;
  if ((taken_[slot / 64] >> (slot % 64)) & 1) {
    group = slots_[slot];
  } else {
    group = newGroup();
    groups_[group].yielded = 0;
    put(place, group);
  }
  Group& joined = groups_[group];
  joined.members.push_back({joined.yielded + size, id});
  std::push_heap(joined.members.begin(), joined.members.end(), laterTarget);
  ++waiting_;
  next_ = std::min(next_, place);
}

void RleSweep::fail(std::uint32_t group, std::vector<Outcome>& outcomes) {
  for (const Member& member : groups_[group].members) outcomes.push_back({member.id, 0, false});
  waiting_ -= groups_[group].members.size();
  groups_[group].members.clear();
  free_.push_back(group);
}

void RleSweep::step(std::uint64_t place, const Window& window, std::vector<Outcome>& outcomes) {
  const std::size_t slot = place % kSlots;
  taken_[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
  const std::uint32_t index = slots_[slot];
  if (place >= window.fileSize) {
    fail(index, outcomes);
    return;
  }
  const std::uint8_t* at = window.bytes + (place - window.start);
  const RleStep taken(at[0]);
  const std::uint64_t end = place + taken.packed;
  if (end > window.fileSize) {
    fail(index, outcomes);
    return;
  }
  Group& group = groups_[index];
  group.yielded += taken.length;
  auto& members = group.members;
  while (!members.empty() && members.front().target <= group.yielded) {
    outcomes.push_back({members.front().id, end, members.front().target == group.yielded});
    std::pop_heap(members.begin(), members.end(), laterTarget);
    members.pop_back();
    --waiting_;
  }
  if (members.empty()) {
    free_.push_back(index);
    return;
  }
  if (rules_ == StreamRules::kEncoded && end < window.fileSize) {
    // The next step's flag and, for a run, its byte lie in the window (kReach) or past the file,
    // where the step fails anyway.
    const RleStep next(at[taken.packed]);
    const std::uint8_t nextByte = end + 1 < window.fileSize ? at[taken.packed + 1] : 0;
    if (!rleEncoderWrites(taken, at[1], next, nextByte)) {
      fail(index, outcomes);
      return;
    }
  }
  put(end, index);
}

void RleSweep::advance(std::uint64_t limit, const Window& window, std::vector<Outcome>& outcomes) {
  while (next_ < limit) {
    place_ = next_;
    step(next_, window, outcomes);
    place_ = next_ + 1;
    next_ = findNext();
  }
  if (limit != UINT64_MAX) place_ = std::max(place_, limit);
}

}  // namespace quorvel

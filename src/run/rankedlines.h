// The lines of a ranked list, put together on the threads that score the hits and kept by the
// hits' numbers in file order, so that the list is written in rank order without reading the file
// again, while they fit in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class RankedLines {
 public:
  // Keeps the lines of up to `limitHits` hits while they and what tells them apart take no more
  // than `limitBytes`.
  RankedLines(std::uint64_t limitBytes, std::uint64_t limitHits)
      : limit_(limitBytes), limitHits_(limitHits) {}

  // Keeps the lines of hits numbered `first`, `first` + 1, ...: `text` holds them one after
  // another, each without its number (ListLines::lineAfterNumber), `ends` where each ends; the
  // text is taken as it is. Hits come numbered 1, 2, 3 ...; past the limit, or out of turn,
  // every line is let go.
  void keep(std::uint64_t first, std::string&& text, std::span<const std::uint32_t> ends);

  // The hits whose lines are kept: those numbered 1 to kept().
  std::uint64_t kept() const { return starts_.size(); }

  // The line of the `number`-th hit, kept.
  std::string_view lineOf(std::uint64_t number) const {
    const std::size_t index = static_cast<std::size_t>(number - 1);
    const std::string& text = texts_[textOf_[index]];
    return std::string_view(text).substr(starts_[index], lengths_[index]);
  }

  // Starts bringing the `number`-th hit's line into the cache: lines in rank order lie all over
  // their memory, and a line read cold costs more than writing it.
  void prefetch(std::uint64_t number) const;

 private:
  void letGo();

  std::uint64_t limit_;
  std::uint64_t limitHits_;
  std::uint64_t used_ = 0;  // bytes of the lines, and of what tells them apart
  std::vector<std::string> texts_;     // the texts of the batches kept
  std::vector<std::uint32_t> textOf_;  // of each hit: its batch's text, where it starts, its size
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint16_t> lengths_;
};

}  // namespace quorvel

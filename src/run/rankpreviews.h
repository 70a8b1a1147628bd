// The bytes each line of a ranked list shows, kept from the pass that scores the hits, so that
// the list is written without reading the file again while they fit in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rom/romscan.h"

namespace quorvel {

// A slot a hit, by its number in file order: kPreviewBytes of context on either side (fewer at
// the file's edges), the hit's own bytes, and the spelling it is. The slots are taken a block at a time as the hits
// come, up to a limit; past it every preview is let go, and the lines are read from the file.
class RankPreviews {
 public:
  // Keeps the previews of up to `limit` hits of at most `length` bytes each.
  RankPreviews(std::size_t length, std::uint64_t limit);

  // The memory a hit's preview takes.
  static std::size_t bytesPerHit(std::size_t length);

  // Keeps the preview of the `number`-th hit, of spelling `spelling` (below 256); hits come
  // numbered 1, 2, 3 ...
  void keep(std::uint64_t number, const Occurrence& occurrence, std::size_t spelling);

  // Whether the `number`-th hit's preview is kept; then `out`, but for its offset, made from it,
  // and its spelling.
  bool previewOf(std::uint64_t number, Occurrence& out, std::size_t& spelling) const;

  // The hits whose previews are kept: those numbered 1 to kept().
  std::uint64_t kept() const { return kept_; }

  // Starts bringing the `number`-th hit's preview into the cache: hits in rank order lie all over
  // the memory of the previews, and a preview read cold costs more than printing its line.
  void prefetch(std::uint64_t number) const;

 private:
  // Blocks so large that the allocator maps each one of its own: the memory of the pages a block
  // uses counts only once they are written, and all of it goes back when the block is let go.
  static constexpr std::size_t kBlockBytes = std::size_t{64} << 20;

  const std::uint8_t* slotOf(std::uint64_t number) const;

  std::size_t length_;
  std::size_t slot_;
  std::size_t slotsPerBlock_;
  std::uint64_t limit_;
  std::uint64_t kept_ = 0;  // the hits numbered 1 to kept_
  // A slot: the sizes of before, the hit's bytes and after, the spelling; before, the hit's
  // bytes, after.
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

}  // namespace quorvel

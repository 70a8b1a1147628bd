// Tells the RLE streams of a file from the chance headers of type 0x30 in one pass over it,
// without a decode of each. An RLE stream's steps follow from its flag bytes alone, whatever it
// has yielded so far, so the steps of all headers whose walks meet at one byte are the same from
// there on: the sweep walks each such group once, and a header is a stream when the bytes its
// group has yielded since it joined reach its size exactly, at the end of a step.
//
//   for each place p of the file, in order:
//     for the group whose next step starts at p: take the step; each header whose size it
//       reaches is a stream (exactly) or not (past it); move the rest to the step's end,
//       where they join any group already there
//     a header whose data starts at p joins the group at p
//
// A step is at most 130 bytes long, so every group's next step starts in the 131 bytes after
// the place the sweep is at: a ring of 256 slots holds them. Under StreamRules::kEncoded a
// group that takes two steps no encoder writes one after the other (rledecode.h) ends there.
// A stream found here decodes as decodeRle() decodes it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "unpack/streamformat.h"

namespace quorvel {

class RleSweep {
 public:
  // What became of a header.
  struct Outcome {
    std::uint64_t id = 0;   // the caller's, given to add()
    std::uint64_t end = 0;  // of a stream: the file offset after its last byte
    bool stream = false;
  };

  // The file's bytes the sweep reads: from `start` to `end` of the file, whose size is
  // `fileSize`.
  struct Window {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t fileSize = 0;
  };

  // How far past the start of a step the sweep reads: the step and the first two bytes of the
  // next.
  static constexpr std::uint64_t kReach = 132;

  explicit RleSweep(StreamRules rules);

  // Where the next step to take starts; UINT64_MAX when there is none.
  std::uint64_t nextStep() const { return next_; }

  // The headers not yet told apart.
  std::uint64_t waiting() const { return waiting_; }

  // A header whose data starts at `place` and claims `size` bytes: no step below `place` may be
  // left (nextStep() at least `place`).
  void add(std::uint64_t place, std::uint32_t size, std::uint64_t id);

  // Takes every step that starts below `limit` (UINT64_MAX: all that are left, at the end of the
  // file), and adds what became of the headers to `outcomes`. `window` holds the file from the
  // first step's start at least to `limit` + kReach, or to its end.
  void advance(std::uint64_t limit, const Window& window, std::vector<Outcome>& outcomes);

 private:
  struct Member {
    std::uint64_t target = 0;  // the group's yield at which the header's size is reached
    std::uint64_t id = 0;
  };
  struct Group {
    std::uint64_t yielded = 0;    // since the group was made
    std::vector<Member> members;  // a heap, the lowest target on top
  };
  static constexpr std::size_t kSlots = 256;

  // The order of a group's heap.
  static bool laterTarget(const Member& a, const Member& b) { return a.target > b.target; }

  void step(std::uint64_t place, const Window& window, std::vector<Outcome>& outcomes);
  // Ends group `group`: none of its headers is a stream.
  void fail(std::uint32_t group, std::vector<Outcome>& outcomes);
  void put(std::uint64_t place, std::uint32_t group);
  std::uint32_t newGroup();
  // The first slot taken at or after `place_`, as a place; UINT64_MAX when none is.
  std::uint64_t findNext() const;

  StreamRules rules_;
  std::vector<Group> groups_;
  std::vector<std::uint32_t> free_;
  std::array<std::uint32_t, kSlots> slots_{};       // a group's index, at its place % kSlots
  std::array<std::uint64_t, kSlots / 64> taken_{};  // which slots hold a group
  std::uint64_t place_ = 0;                         // no step below it is left
  std::uint64_t next_ = UINT64_MAX;
  std::uint64_t waiting_ = 0;
};

}  // namespace quorvel

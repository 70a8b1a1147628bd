// Split tables of 16-bit pointers: the low bytes of N values in one row of bytes, their high
// bytes in another at a fixed distance, as 8-bit processors index them. Each row is looked for
// alone in a block (a byte of a candidate value beside the byte of a neighbour's value), and
// the rows found are paired once the whole file has been read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

class SplitTargets {
 public:
  // The 16-bit values first to last stand for consecutive candidate starts; pointers to the two
  // starts of the same kind before and the two after hold value - before[0], value - before[1],
  // value + after[0] and value + after[1] (nearest first).
  struct Range {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::optional<std::uint32_t> before[2], after[2];
    std::uint32_t id = 0;  // what the caller knows the range by
  };
  // Adds a range (cut to 16-bit values); one without two neighbours in a row (the two before,
  // the one before and the one after, or the two after) cannot be told in a row of bytes, and is
  // left out.
  void add(Range range);
  const std::vector<Range>& ranges() const { return ranges_; }
  bool empty() const { return ranges_.empty(); }
  // The ranges some value of which has `byte` for its low byte, and for its high byte.
  const std::vector<std::uint32_t>& lowsOf(std::uint8_t byte) const { return lows_[byte]; }
  const std::vector<std::uint32_t>& highsOf(std::uint8_t byte) const { return highs_[byte]; }

 private:
  std::vector<Range> ranges_;
  std::array<std::vector<std::uint32_t>, 256> lows_, highs_;
};

// A byte of a row: at `offset` (bytes[2]), with the two bytes on either side, for range `range`.
struct SplitHalf {
  std::uint64_t offset = 0;
  std::array<std::uint8_t, 5> bytes{};
  std::uint32_t range = 0;
  bool high = false;
  bool operator==(const SplitHalf&) const = default;
};

// The bytes of data[2, size - 2) (data at file offset `base`), searched from `from` to `to`,
// that may stand in a row: a low byte of a range's value whose neighbours hold the low bytes of
// the values of two neighbours in a row, or such a high byte. Appended in rising order of
// offset.
void searchSplitHalves(const SplitTargets& targets, const std::uint8_t* data, std::size_t size,
                       std::size_t from, std::size_t to, std::uint64_t base,
                       std::vector<SplitHalf>& out);

// A pointer of a split table: its low byte at `low`, its high byte at `high`.
struct SplitHit {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::uint32_t value = 0;
  std::uint32_t range = 0;
  bool operator==(const SplitHit&) const = default;
};

// Pairs of a low byte and a high byte of one range that make a value of it and, beside them, the
// values of two neighbours in a row, at most `most`; by low byte, then high byte.
std::vector<SplitHit> pairSplitHalves(const SplitTargets& targets,
                                      const std::vector<SplitHalf>& halves, std::size_t most);

// The relative way: three consecutive texts start `first` and `first + second` bytes apart, and
// the system's processor reads ROM through addresses whose high bytes lie in [highFrom, highTo]:
// a split table that lists them holds, in its low row, bytes that differ as the starts do
// (modulo 256), and in its high row bytes that differ by the carries of those sums.
struct SplitRelative {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint8_t highFrom = 0x00;
  std::uint8_t highTo = 0xFF;
};

// The bytes of data[2, size - 2) that may start the rows of such a table, as searchSplitHalves
// finds them (range 0): a low byte at the start of three whose differences are those of the
// starts, a high byte of the window at the start of three whose differences are 0 or 1 more than
// the high bytes of the starts' differences (every place of a run of one byte, as a row of the
// high bytes of texts in one page is one).
void searchRelativeHalves(const SplitRelative& relative, const std::uint8_t* data,
                          std::size_t size, std::size_t from, std::size_t to, std::uint64_t base,
                          std::vector<SplitHalf>& out);

// Pairs of a low and a high byte of searchRelativeHalves whose three values differ as the starts
// do, the high bytes nearest the low one first, at most `perLow` for each low byte and `most` in
// all; the value is that of the first entry. Where the high row is a run of one byte, the high
// bytes of several places make the same values: the tables around them tell which.
std::vector<SplitHit> pairRelativeHalves(const SplitRelative& relative,
                                         const std::vector<SplitHalf>& halves,
                                         std::size_t perLow, std::size_t most);

}  // namespace quorvel

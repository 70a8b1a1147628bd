// The packed bytes of a stream as a decoder reads them, a stretch at a time: from memory, or from
// a file whose stream may be far longer than what is held of it at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace quorvel {

class PackedInput {
 public:
  PackedInput(const PackedInput&) = delete;
  PackedInput& operator=(const PackedInput&) = delete;

  // The next byte into `byte`; false at the end of the bytes.
  bool take(std::uint8_t& byte) {
    if (next_ == end_ && !refill()) return false;
    byte = *next_++;
    return true;
  }

  // The next `count` bytes copied to `out`; false when fewer are left (what was copied of them
  // is then unknown).
  bool copy(std::uint8_t* out, std::size_t count) {
    while (count > 0) {
      if (next_ == end_ && !refill()) return false;
      const std::size_t part = std::min(count, static_cast<std::size_t>(end_ - next_));
      std::memcpy(out, next_, part);
      out += part;
      next_ += part;
      count -= part;
    }
    return true;
  }

  // The bytes at hand, for a decoder to read in place where a step's bytes are all among them;
  // skip() then takes the bytes it read (at most those at hand).
  std::span<const std::uint8_t> atHand() const {
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }
  void skip(std::size_t count) { next_ += count; }

  // Passes over the next `count` bytes; false when fewer are left.
  bool pass(std::uint64_t count) {
    while (count > 0) {
      if (next_ == end_ && !refill()) return false;
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(end_ - next_)));
      next_ += part;
      count -= part;
    }
    return true;
  }

  // The bytes taken so far.
  std::uint64_t taken() const { return before_ + static_cast<std::uint64_t>(next_ - start_); }

 protected:
  PackedInput() = default;
  ~PackedInput() = default;

  // Hands the bytes that follow those at hand to set(); false when there are none (or they
  // cannot be read: the subclass keeps why).
  virtual bool more() = 0;

  // The bytes from `first` to `last` are at hand, the next after those taken so far.
  void set(const std::uint8_t* first, const std::uint8_t* last) {
    before_ += static_cast<std::uint64_t>(next_ - start_);
    start_ = next_ = first;
    end_ = last;
  }

 private:
  bool refill() {
    while (more()) {
      if (next_ != end_) return true;
    }
    return false;
  }

  const std::uint8_t* start_ = nullptr;  // of the bytes at hand
  const std::uint8_t* next_ = nullptr;   // the next of them to take
  const std::uint8_t* end_ = nullptr;
  std::uint64_t before_ = 0;  // the bytes taken before start_
};

// Packed bytes held in memory, all of them.
class SpanInput final : public PackedInput {
 public:
  explicit SpanInput(std::span<const std::uint8_t> bytes) {
    set(bytes.data(), bytes.data() + bytes.size());
  }

 private:
  bool more() override { return false; }
};

}  // namespace quorvel

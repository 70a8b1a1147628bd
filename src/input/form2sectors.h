// Which sectors of a raw range are Mode 2 Form 2, whose user data is 2,324 bytes where the
// others hold 2,048: what the offset of a byte in its file of the disc counts of the sectors
// before it. A bit a sector, with the count before every 64 of them.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel {

class Form2Sectors {
 public:
  // Forgets every sector told and starts again at sector `first`.
  void restart(std::uint64_t first);

  // Tells whether sector end() is of Form 2; sectors are told in order, none left out.
  void tell(bool form2);

  // The sectors told: [first(), end()).
  std::uint64_t first() const { return first_; }
  std::uint64_t end() const { return first_ + told_; }

  // The Form 2 sectors among [from, to), of which those outside the sectors told count as none.
  std::uint64_t count(std::uint64_t from, std::uint64_t to) const;

 private:
  // The Form 2 sectors among [first(), sector), sector within what was told or at its end.
  std::uint64_t before(std::uint64_t sector) const;

  std::uint64_t first_ = 0;
  std::uint64_t told_ = 0;
  std::vector<std::uint64_t> bits_;    // bit i % 64 of word i / 64: sector first() + i
  std::vector<std::uint64_t> counts_;  // of the words before each one
};

}  // namespace quorvel

// Reads runs of bytes through a given table, as the previews of "-all" show them: at each place
// the longest key that matches, found in steps of one byte of the key however many keys there
// are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/giventable.h"

namespace quorvel {

class TableDecoder {
 public:
  explicit TableDecoder(const GivenTable& table);

  struct Entry {
    std::string key;    // its bytes
    std::string shown;  // the text, or <END> and <LINE>, control characters as '.'
  };

  // The entry whose key is the longest one that `bytes` starts with, of a length that is a
  // multiple of `width` (a key that would break the alignment of 16-bit units is passed over);
  // null when none.
  const Entry* match(const std::uint8_t* bytes, std::size_t size, std::size_t width = 1) const;

  // What a preview shows for `line`: its text, or <END> and <LINE> for end and line-break codes
  // without one, every control character (a line end, a tab, ...) as '.'.
  static std::string shown(const TableLine& line);

 private:
  // The keys in byte order, a shorter one before the longer ones it starts, and of two equal
  // keys the one first in the file first.
  std::vector<Entry> entries_;
};

}  // namespace quorvel

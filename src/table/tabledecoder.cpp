// The longest match of a table's keys. With the keys sorted, the keys that start with the first
// d bytes at a place are one stretch of them; each further byte narrows the stretch by two
// binary searches, and a key of exactly d + 1 bytes stands first in it.
#include "table/tabledecoder.h"

#include <algorithm>

namespace quorvel {

TableDecoder::TableDecoder(const GivenTable& table) {
  for (const TableLine& line : table.parsed.lines) {
    entries_.push_back({std::string(line.key.begin(), line.key.end()), shown(line)});
  }
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& x, const Entry& y) { return x.key < y.key; });
}

std::string TableDecoder::shown(const TableLine& line) {
  std::string text = line.hasText                      ? line.text
                     : line.kind == TableLineKind::kEnd ? "<END>"
                     : line.kind == TableLineKind::kLineBreak ? "<LINE>"
                                                              : "";
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
  }
  return text;
}

const TableDecoder::Entry* TableDecoder::match(const std::uint8_t* bytes, std::size_t size,
                                             std::size_t width) const {
  auto lo = entries_.begin();
  auto hi = entries_.end();
  const Entry* found = nullptr;
  for (std::size_t d = 0; d < size && lo != hi; ++d) {
    // The keys of d bytes, which the stretch starts with, end here.
    lo = std::partition_point(lo, hi, [d](const Entry& e) { return e.key.size() == d; });
    const std::uint8_t byte = bytes[d];
    auto at = [d](const Entry& e) { return static_cast<std::uint8_t>(e.key[d]); };
    lo = std::partition_point(lo, hi, [&](const Entry& e) { return at(e) < byte; });
    hi = std::partition_point(lo, hi, [&](const Entry& e) { return at(e) == byte; });
    if (lo != hi && lo->key.size() == d + 1 && (d + 1) % width == 0) found = &*lo;
  }
  return found;
}

}  // namespace quorvel

// A hit's bytes read one byte along, by the search's rules as they are written.
#include "scan/alignedreading.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scan/scan.h"

namespace quorvel {
namespace {

// Whether the codes of the cells that stand for characters (all but wildcards), read from `at`,
// share one high byte and are not all one code.
bool shareHighByte(const Search& search, const std::uint8_t* at) {
  std::optional<std::uint32_t> high;
  std::optional<std::uint32_t> first;
  bool differ = false;
  for (std::size_t k = 0; k < search.cells.size(); ++k) {
    if (search.cells[k].kind == CellKind::kWildcard) continue;
    const std::uint32_t code = unitAt(at + 2 * k, search.unit);
    if (high && *high != code >> 8) return false;
    high = code >> 8;
    differ = differ || (first && *first != code);
    if (!first) first = code;
  }
  return differ;
}

}  // namespace

std::optional<AlignedReading> alignedReading(const Search& search,
                                             std::span<const std::uint8_t> before,
                                             std::span<const std::uint8_t> hit,
                                             std::span<const std::uint8_t> after) {
  const std::size_t length = search.cells.size() * 2;
  if (search.unit.bytes != 2 || hit.size() != length || length == 0 || length > 2 * kMaxCells ||
      shareHighByte(search, hit.data())) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> other(length);
  for (const AlignedReading side : {AlignedReading::kOneLater, AlignedReading::kOneEarlier}) {
    const bool later = side == AlignedReading::kOneLater;
    // The byte of the other reading that lies outside the hit: its last or its first.
    const std::size_t outside = later ? length - 1 : 0;
    std::copy(hit.begin() + (later ? 1 : 0), hit.end() - (later ? 0 : 1),
              other.begin() + (later ? 0 : 1));
    // Known where the hit comes with bytes around it; any value otherwise.
    const std::span<const std::uint8_t> known = later ? after : before;
    const int from = known.empty() ? 0 : (later ? known.front() : known.back());
    const int to = known.empty() ? 255 : from;
    for (int value = from; value <= to; ++value) {
      other[outside] = static_cast<std::uint8_t>(value);
      if (isOccurrence(search, other.data()) && shareHighByte(search, other.data())) return side;
    }
  }
  return std::nullopt;
}

std::optional<Warning> misalignedTableWarning(const Search& search,
                                              std::span<const std::uint8_t> before,
                                              std::span<const std::uint8_t> hit,
                                              std::span<const std::uint8_t> after) {
  const auto side = alignedReading(search, before, hit, after);
  if (!side) return std::nullopt;
  const char* where = *side == AlignedReading::kOneLater ? "later" : "earlier";
  return Warning{std::string("Read from one byte ") + where +
                 ", the bytes of this hit match too, with codes that share their high byte as a "
                 "font's do: this hit is likely the text read one byte off, and so would be its "
                 "table (\"-all\" lists both readings)."};
}

}  // namespace quorvel

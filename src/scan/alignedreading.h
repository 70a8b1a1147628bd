// The reading of a hit's bytes one byte along: for 16-bit codes that share their high byte, as a
// font's do, the text read one byte off can follow the rule of "-anyorder" too, its codes then
// sharing their low byte; the table such a hit implies is false in every line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "search/search.h"
#include "util/message.h"

namespace quorvel {

// Where the aligned reading of a hit lies: the same bytes read from one byte later, or earlier.
enum class AlignedReading : std::uint8_t { kOneLater, kOneEarlier };

// Whether the hit of `search` whose bytes are `hit` (with `before` and `after`, the bytes around
// it that are known, maybe none) is likely its text misaligned: in 16-bit units, its codes do
// not share one high byte, and the same bytes read one byte later or earlier are an occurrence of
// `search` whose codes do. A byte of that reading outside `hit` that is not known may be any
// value. (Of two readings one byte apart, at most one can have codes that share their high byte,
// as different characters have different codes.) None where the hit's codes share it, or in
// bytes.
std::optional<AlignedReading> alignedReading(const Search& search,
                                             std::span<const std::uint8_t> before,
                                             std::span<const std::uint8_t> hit,
                                             std::span<const std::uint8_t> after);

// The warning to give before a table is written from such a hit; none for any other hit.
std::optional<Warning> misalignedTableWarning(const Search& search,
                                              std::span<const std::uint8_t> before,
                                              std::span<const std::uint8_t> hit,
                                              std::span<const std::uint8_t> after);

}  // namespace quorvel

// The report of one occurrence: the search's cells, the units found under them and the offset,
// each input cell standing above the unit it was compared with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "search/search.h"

namespace quorvel {

// The three lines for the occurrence at `offset` whose bytes are `bytes`; the lines of its place
// in a folder or a disc image go before and after the "Offset:" line.
std::string reportText(const Search& search, std::span<const std::uint8_t> bytes,
                       std::uint64_t offset, std::string_view linesBeforeOffset = {},
                       std::string_view linesAfterOffset = {});

}  // namespace quorvel

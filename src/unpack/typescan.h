// The look for a known type at every word of a block: most words have none, so the finder's
// first pass is this loop. A vector kernel where one is built (typescan-sse2.cpp), and the plain
// loop it is held against.
#pragma once

#include <cstdint>

namespace quorvel {

// The first of the words from `from` on, a word every 4 bytes, whose first byte is a known type
// and lies below `to`; `to` when there is none.
const std::uint8_t* findStreamType(const std::uint8_t* from, const std::uint8_t* to);

// The same, a word at a time.
const std::uint8_t* findStreamTypePlain(const std::uint8_t* from, const std::uint8_t* to);

}  // namespace quorvel

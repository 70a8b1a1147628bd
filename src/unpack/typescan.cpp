// The plain look for a known type, a word at a time.
#include "unpack/typescan.h"

#include <cstddef>

#include "unpack/streamformat.h"

namespace quorvel {

const std::uint8_t* findStreamTypePlain(const std::uint8_t* from, const std::uint8_t* to) {
  const auto bytes = static_cast<std::size_t>(to - from);
  for (std::size_t at = 0; at < bytes; at += 4) {
    if (isStreamType(from[at])) return from + at;
  }
  return to;
}

}  // namespace quorvel

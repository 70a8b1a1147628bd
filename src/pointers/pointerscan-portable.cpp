// The candidate filters of the pointer search in plain C++ for any processor, one position at a
// time: the answers every vector kernel must give.
#include "pointers/pointerscan-kernel.h"

namespace quorvel {

void relativePortable(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                      std::size_t to, PointerSink sink, void* context) {
  for (std::size_t q = from; q < to; ++q) {
    if (relativePasses(filter, data, q)) sink(context, q);
  }
}

void exactPortable(std::span<const ValueKey> keys, const std::uint8_t* data,
                   std::size_t from, std::size_t to, PointerSink sink, void* context) {
  for (std::size_t q = from; q < to; ++q) {
    if (exactPasses(keys, data, q)) sink(context, q);
  }
}

}  // namespace quorvel

// The pointer filters where no vector kernel is built: the plain loop alone.
#include "pointers/pointerscan-kernel.h"

namespace quorvel {

std::span<const PointerImplementation> pointerImplementations() {
  static const PointerImplementation all[] = {{"portable", relativePortable, exactPortable}};
  return all;
}

}  // namespace quorvel

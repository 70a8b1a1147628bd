// The scan implementations where no vector path is built: the portable kernel alone.
#include "scan-kernel.h"

namespace quorvel {

std::span<const ScanImplementation> scanImplementations() {
  static const ScanImplementation all[] = {{"portable", scanPortable}};
  return all;
}

}  // namespace quorvel

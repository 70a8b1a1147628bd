// The scan implementations where no vector path is built: the portable kernel alone.
#include "scan/scan-kernel.h"
#include "scan/scan-set-kernel.h"

namespace quorvel {

std::span<const ScanImplementation> scanImplementations() {
  static const ScanImplementation all[] = {{"portable", scanPortable, scanSetPortable}};
  return all;
}

}  // namespace quorvel

// The scan implementations on x86-64: AVX2, SSE2 and the portable kernel, of which the processor
// runs those kernelchoice.h lists.
#include "scan/kernelchoice.h"
#include "scan/scan-kernel.h"
#include "scan/scan-set-kernel.h"

namespace quorvel {

std::span<const ScanImplementation> scanImplementations() {
  static const ScanImplementation built[] = {{"avx2", scanAvx2, scanSetAvx2},
                                             {"sse2", scanSse2, scanSetSse2},
                                             {"portable", scanPortable, scanSetPortable}};
  static const std::vector<ScanImplementation> supported =
      supportedOf(std::span<const ScanImplementation>(built));
  return supported;
}

}  // namespace quorvel

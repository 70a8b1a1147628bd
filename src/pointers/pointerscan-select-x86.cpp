// The pointer filters on x86-64: AVX2, SSE2 and the plain loop, of which the processor runs those
// kernelchoice.h lists.
#include "pointers/pointerscan-kernel.h"
#include "scan/kernelchoice.h"

namespace quorvel {

std::span<const PointerImplementation> pointerImplementations() {
  static const PointerImplementation built[] = {{"avx2", relativeAvx2, exactAvx2},
                                                {"sse2", relativeSse2, exactSse2},
                                                {"portable", relativePortable, exactPortable}};
  static const std::vector<PointerImplementation> supported =
      supportedOf(std::span<const PointerImplementation>(built));
  return supported;
}

}  // namespace quorvel

// The pointer filters on x86-64: AVX2 where the processor has it, SSE2 and the plain loop
// everywhere.
#include "pointers/pointerscan-kernel.h"

namespace quorvel {

std::span<const PointerImplementation> pointerImplementations() {
  static const PointerImplementation all[] = {{"avx2", relativeAvx2, exactAvx2},
                                              {"sse2", relativeSse2, exactSse2},
                                              {"portable", relativePortable, exactPortable}};
  __builtin_cpu_init();
  static const std::span<const PointerImplementation> supported =
      __builtin_cpu_supports("avx2") ? std::span<const PointerImplementation>(all)
                                     : std::span<const PointerImplementation>(all).subspan(1);
  return supported;
}

}  // namespace quorvel

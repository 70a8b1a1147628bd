// The scan implementations on x86-64: AVX2 where the processor has it, SSE2 and the portable
// kernel everywhere.
#include "scan/scan-kernel.h"
#include "scan/scan-set-kernel.h"

namespace quorvel {

std::span<const ScanImplementation> scanImplementations() {
  static const ScanImplementation all[] = {
      {"avx2", scanAvx2, scanSetAvx2},
      {"sse2", scanSse2, scanSetSse2},
      {"portable", scanPortable, scanSetPortable}};
  __builtin_cpu_init();
  static const std::span<const ScanImplementation> supported =
      __builtin_cpu_supports("avx2") ? std::span<const ScanImplementation>(all)
                                     : std::span<const ScanImplementation>(all).subspan(1);
  return supported;
}

}  // namespace quorvel

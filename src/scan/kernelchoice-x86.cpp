// The instructions of x86-64 kernels: AVX2 where the processor has it, SSE2 everywhere.
#include "scan/kernelchoice.h"

namespace quorvel {

std::span<const InstructionSet> supportedInstructionSets() {
  static const InstructionSet all[] = {InstructionSet::kAvx2, InstructionSet::kSse2,
                                       InstructionSet::kPortable};
  static const std::span<const InstructionSet> supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? std::span<const InstructionSet>(all)
                                          : std::span<const InstructionSet>(all).subspan(1);
  }();
  return supported;
}

}  // namespace quorvel

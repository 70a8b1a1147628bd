// The choice of the kernels' instructions, once a run.
#include "scan/kernelchoice.h"

#include <cstdlib>
#include <string_view>

namespace quorvel {

const char* instructionSetName(InstructionSet set) {
  switch (set) {
    case InstructionSet::kAvx2:
      return "avx2";
    case InstructionSet::kSse2:
      return "sse2";
    case InstructionSet::kPortable:
      break;
  }
  return "portable";
}

InstructionSet chosenInstructionSet() {
  static const InstructionSet chosen = [] {
    const std::span<const InstructionSet> supported = supportedInstructionSets();
    if (const char* wanted = std::getenv("QUORVEL_KERNEL")) {
      for (const InstructionSet set : supported) {
        if (std::string_view(wanted) == instructionSetName(set)) return set;
      }
    }
    return supported.front();
  }();
  return chosen;
}

}  // namespace quorvel

// The instructions where no vector kernel is built: the portable kernels alone.
#include "scan/kernelchoice.h"

namespace quorvel {

std::span<const InstructionSet> supportedInstructionSets() {
  static const InstructionSet all[] = {InstructionSet::kPortable};
  return all;
}

}  // namespace quorvel

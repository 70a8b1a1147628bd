// Which instructions the kernels of the scan and of the pointer search use: the fastest this build
// has and the processor runs, chosen once for every kernel of the run, or the one the environment
// variable QUORVEL_KERNEL names ("avx2", "sse2" or "portable"), so that tests and benchmarks can
// run one kernel where another would be chosen.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace quorvel {

enum class InstructionSet : std::uint8_t { kAvx2, kSse2, kPortable };

// "avx2", "sse2", "portable": the names the kernels' implementations go by.
const char* instructionSetName(InstructionSet set);

// The sets this build has kernels for and this processor runs, the fastest first.
std::span<const InstructionSet> supportedInstructionSets();

// The set of the run: QUORVEL_KERNEL's where it names a supported one, the fastest otherwise.
InstructionSet chosenInstructionSet();

// Of `built`, implementations named for their set, those this processor runs, the fastest first.
template <class Implementation>
std::vector<Implementation> supportedOf(std::span<const Implementation> built) {
  std::vector<Implementation> supported;
  for (const InstructionSet set : supportedInstructionSets()) {
    for (const Implementation& implementation : built) {
      if (std::strcmp(implementation.name, instructionSetName(set)) == 0) {
        supported.push_back(implementation);
      }
    }
  }
  return supported;
}

// Of `supported`, the implementation of the run's set.
template <class Implementation>
const Implementation& chosenOf(std::span<const Implementation> supported) {
  for (const Implementation& implementation : supported) {
    if (std::strcmp(implementation.name, instructionSetName(chosenInstructionSet())) == 0) {
      return implementation;
    }
  }
  return supported.front();
}

}  // namespace quorvel

// Tests of the choice of the kernels' instructions: the fastest supported set unless
// QUORVEL_KERNEL names a supported one (CTest runs this test with it set to each name too), and
// the scan and the pointer search list the same sets.
#include "scan/kernelchoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pointers/pointerscan.h"
#include "scan/scan.h"

namespace quorvel {
namespace {

TEST(KernelChoice, FollowsTheEnvironmentWhereItNamesASupportedSet) {
  const std::span<const InstructionSet> supported = supportedInstructionSets();
  ASSERT_FALSE(supported.empty());
  EXPECT_EQ(supported.back(), InstructionSet::kPortable);
  const char* wanted = std::getenv("QUORVEL_KERNEL");
  InstructionSet expected = supported.front();
  for (const InstructionSet set : supported) {
    if (wanted != nullptr && std::string(wanted) == instructionSetName(set)) expected = set;
  }
  EXPECT_EQ(chosenInstructionSet(), expected) << (wanted ? wanted : "(unset)");
  EXPECT_STREQ(chosenOf(scanImplementations()).name, instructionSetName(expected));
  EXPECT_STREQ(chosenOf(pointerImplementations()).name, instructionSetName(expected));
}

TEST(KernelChoice, TheScanAndThePointerSearchListTheSameSets) {
  const std::span<const InstructionSet> supported = supportedInstructionSets();
  ASSERT_EQ(scanImplementations().size(), supported.size());
  ASSERT_EQ(pointerImplementations().size(), supported.size());
  for (std::size_t i = 0; i < supported.size(); ++i) {
    EXPECT_STREQ(scanImplementations()[i].name, instructionSetName(supported[i]));
    EXPECT_STREQ(pointerImplementations()[i].name, instructionSetName(supported[i]));
  }
}

}  // namespace
}  // namespace quorvel

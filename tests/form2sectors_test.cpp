// Tests of the count of Form 2 sectors against a plain count over every stretch of sectors told,
// across the words of its bits, and outside what was told.
#include "input/form2sectors.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace quorvel {
namespace {

// 300 sectors from sector 1000, Form 2 at random (seed printed), told one by one: the count of
// every stretch [from, to) is the plain one, whatever words of 64 sectors it starts and ends in.
TEST(Form2Sectors, CountsEveryStretchAsAPlainCount) {
  const unsigned seed = 7;
  std::mt19937 random(seed);
  const std::uint64_t first = 1000;
  std::vector<bool> form2(300);
  for (std::size_t i = 0; i < form2.size(); ++i) form2[i] = random() % 3 == 0;
  Form2Sectors sectors;
  sectors.restart(first);
  // Checked with as many told as fill a word of 64, one short of it, and one past it.
  const std::set<std::size_t> checked = {0, 1, 63, 64, 65, 127, 128, 129, 200, 300};
  for (std::size_t told = 0; told <= form2.size(); ++told) {
    ASSERT_EQ(sectors.end(), first + told);
    if (checked.count(told) == 0) {
      if (told < form2.size()) sectors.tell(form2[told]);
      continue;
    }
    // Every stretch within what is told so far, and some reaching past it on either side.
    for (std::uint64_t from = first - 3; from <= first + told + 3; ++from) {
      for (std::uint64_t to = from; to <= first + told + 3; to += 1 + (to % 7)) {
        std::uint64_t plain = 0;
        for (std::uint64_t s = from; s < to; ++s) {
          if (s >= first && s < first + told && form2[s - first]) ++plain;
        }
        ASSERT_EQ(sectors.count(from, to), plain)
            << "seed " << seed << ", told " << told << ", [" << from << ", " << to << ")";
      }
    }
    if (told < form2.size()) sectors.tell(form2[told]);
  }
  EXPECT_EQ(sectors.count(first + 10, first + 5), 0u);  // an empty stretch
  sectors.restart(5);
  EXPECT_EQ(sectors.end(), 5u);
  EXPECT_EQ(sectors.count(0, 2000), 0u);
  sectors.tell(true);
  EXPECT_EQ(sectors.count(0, 2000), 1u);
}

}  // namespace
}  // namespace quorvel

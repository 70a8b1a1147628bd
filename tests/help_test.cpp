// Tests of the texts the tool prints of itself: the help fits a terminal of 80 columns, and the
// banner and version carry the build's version.
#include "cli/help.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvel {
namespace {

// Every line of the help, ASCII so that a byte is a column, within 80 columns, and ended.
TEST(Help, FitsEightyColumns) {
  const std::string_view help = helpText();
  ASSERT_TRUE(help.ends_with('\n'));
  std::size_t number = 1;
  for (std::size_t from = 0; from < help.size(); ++number) {
    const std::size_t end = help.find('\n', from);
    const std::string_view line = help.substr(from, end - from);
    EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
    for (const char c : line) {
      EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << number << ": " << line;
    }
    from = end + 1;
  }
}

TEST(Help, NamesTheVersion) {
  EXPECT_EQ(std::string(versionText()), "quorvel " QUORVEL_VERSION "\n");
  EXPECT_TRUE(std::string_view(bannerText()).starts_with("Quorvel " QUORVEL_VERSION "  "));
  EXPECT_TRUE(std::string_view(helpText()).starts_with("Quorvel " QUORVEL_VERSION " - "));
}

}  // namespace
}  // namespace quorvel

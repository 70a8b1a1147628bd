// Tests of the table file of a hit where the run alone cannot show it: a table grown in place
// that something else changes while the run reads it.
#include "report/maketable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "search/compile.h"
#include "support/process.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tables go into the current directory: each test runs in a fresh one.
class MakeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

 private:
  quorvel::testing::TempDir dir_;
  fs::path previous_;
};

// "hello" with 'a' at 20.
const std::uint8_t kHello[] = {0x27, 0x24, 0x2B, 0x2B, 0x2E};

TEST_F(MakeTableTest, ATableGrownInPlaceThatChangedMeanwhileIsLeftAlone) {
  std::ofstream("game.tbl", std::ios::binary) << "24=e\n";
  Notices notices;
  auto loaded = loadGivenTable("game.tbl", notices);
  ASSERT_TRUE(loaded.ok());
  const GivenTable& given = loaded.value();
  // Another run grows the same table after this one read it.
  std::ofstream("game.tbl", std::ios::binary | std::ios::app) << "3C=?\n";

  const TableOutcome outcome =
      makeTable(wordSearch("hello"), kHello, TableRequest{"game.smc", true, &given});
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(std::get<UserError>(*outcome.failure).text,
            "Table \"game.tbl\" changed after this run read it; it is left as it is.");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(contentOf("game.tbl"), "24=e\n3C=?\n");
  // Nothing else is left behind: the new file is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(MakeTableTest, ATableGrownInPlaceAsItWasReadIsGrown) {
  std::ofstream("game.tbl", std::ios::binary) << "24=e\n";
  Notices notices;
  auto loaded = loadGivenTable("game.tbl", notices);
  ASSERT_TRUE(loaded.ok());
  const TableRequest request{"game.smc", true, &loaded.value()};
  const TableOutcome outcome = makeTable(wordSearch("hello"), kHello, request);
  EXPECT_FALSE(outcome.failure.has_value());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.created);
  const std::string grown = contentOf("game.tbl");
  EXPECT_TRUE(grown.starts_with("24=e\n20=a\n21=b\n22=c\n23=d\n25=f\n")) << grown;
}

}  // namespace
}  // namespace quorvel

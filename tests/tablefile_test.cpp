// Tests of the table file writer's temporary files: their names, the retry on a name that is
// taken, and the replacing of what stands under the table's name.
#include "table/tablefile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh current directory, removed afterwards.
class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvel-tablefile-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern, so it needs a writable buffer, and
    // pattern holds the real path only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    // Taken before the change of directory: the tests use bare names such as game.tbl, and
    // TearDown has to find its way back.
    home_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Step out first, so that the process is not left standing in a directory that no longer
    // exists.
    fs::current_path(home_);
    fs::remove_all(directory_);
  }

  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      all.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order; sorted, they compare with a written list,
    // in which a name starting with a dot comes before game.tbl.
    std::sort(all.begin(), all.end());
    return all;
  }

  static std::string contentOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path directory_;
  fs::path home_;
};

// Eight letters of five bits show the low 40 bits. In the third value, 1 gives the first letter,
// 31 << 5 makes the second v, and 10 << 35 makes the eighth a, as 35 is 7 times 5.
TEST(TemporaryTableName, IsShortAndMadeOfTheBits) {
  EXPECT_EQ(temporaryTableName(0), ".quorvel-00000000.tmp");
  EXPECT_EQ(temporaryTableName(~std::uint64_t{0}), ".quorvel-vvvvvvvv.tmp");
  // Five bits a letter, the lowest first.
  EXPECT_EQ(temporaryTableName(1 | (31ull << 5) | (10ull << 35)), ".quorvel-1v00000a.tmp");
  EXPECT_NE(temporaryTableName(1), temporaryTableName(2));
}

// Bits that repeat the first value `repeats` times, then count up from 100.
std::function<std::uint64_t()> bitsRepeating(std::uint64_t first, int repeats) {
  // The count lives in the closure, hence mutable. With 7 and 3, calls one to three give 7 and the
  // fourth gives 100 + 4 = 104.
  return [first, repeats, calls = 0]() mutable -> std::uint64_t {
    ++calls;
    return calls <= repeats ? first : 100 + static_cast<std::uint64_t>(calls);
  };
}

TEST_F(TableFileTest, ATakenTemporaryNameIsPassedOver) {
  std::ofstream(temporaryTableName(7)) << "someone else's\n";
  auto created = createTable("game.tbl", false, bitsRepeating(7, 3));
  ASSERT_TRUE(created.ok());
  PendingTable& table = created.value();
  EXPECT_EQ(table.tempName, temporaryTableName(104));
  EXPECT_TRUE(finishTable(table, "01=a\n").ok());
  EXPECT_EQ(names(), (std::vector<std::string>{temporaryTableName(7), "game.tbl"}));
  EXPECT_EQ(contentOf(temporaryTableName(7)), "someone else's\n");
  EXPECT_EQ(contentOf("game.tbl"), "01=a\n");
}

TEST_F(TableFileTest, NamesThatAreAllTakenEndInAnError) {
  std::ofstream(temporaryTableName(7)) << "taken\n";
  auto created = createTable("game.tbl", false, [] { return std::uint64_t{7}; });
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().prefix, "Creating table");
  EXPECT_EQ(created.error().cause, "File exists");
  EXPECT_EQ(names(), std::vector<std::string>{temporaryTableName(7)});
}

TEST_F(TableFileTest, TheReplacedEntryIsTheNameNotWhatALinkPointsTo) {
  std::ofstream("target.txt") << "keep me\n";
  fs::create_symlink("target.txt", "game.tbl");
  auto created = createTable("game.tbl");
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(finishTable(created.value(), "01=a\n").ok());
  EXPECT_FALSE(fs::is_symlink("game.tbl"));
  EXPECT_EQ(contentOf("game.tbl"), "01=a\n");
  EXPECT_EQ(contentOf("target.txt"), "keep me\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"game.tbl", "target.txt"}));
}

// The last check before the name is replaced: a failure leaves the old table as it was and the
// new file gone; a pass replaces it.
TEST_F(TableFileTest, ACheckThatFailsLeavesTheOldTable) {
  std::ofstream("game.tbl") << "old\n";
  auto created = createTable("game.tbl");
  ASSERT_TRUE(created.ok());
  const auto failure = finishTable(created.value(), "01=a\n",
                                   [] { return Result<void, Failure>(UserError{"changed"}); });
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(std::get<UserError>(failure.error()).text, "changed");
  EXPECT_EQ(names(), std::vector<std::string>{"game.tbl"});
  EXPECT_EQ(contentOf("game.tbl"), "old\n");

  created = createTable("game.tbl", true);
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(
      finishTable(created.value(), "01=a\r\n", [] { return Result<void, Failure>(); }).ok());
  EXPECT_EQ(contentOf("game.tbl"), "01=a\r\n");
}

TEST_F(TableFileTest, AReplacedTableKeepsItsPermissionBits) {
  for (const unsigned mode : {0600u, 0640u, 0444u, 0755u}) {
    SCOPED_TRACE(mode);
    std::ofstream("game.tbl") << "old\n";
    ASSERT_EQ(::chmod("game.tbl", mode), 0);
    auto created = createTable("game.tbl");
    ASSERT_TRUE(created.ok());
    EXPECT_TRUE(finishTable(created.value(), "01=a\n").ok());
    struct stat status {};
    ASSERT_EQ(::stat("game.tbl", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    fs::remove("game.tbl");
  }
}

}  // namespace
}  // namespace quorvel

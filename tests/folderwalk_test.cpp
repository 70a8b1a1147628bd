// Tests of the folder walk: the byte order of whole paths, links and special files left out, a
// folder below that cannot be listed kept in its place with its failure.
#include "input/folderwalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/process.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "x";
}

std::vector<std::string> pathsOf(const std::vector<FolderMember>& members) {
  std::vector<std::string> paths;
  for (const FolderMember& member : members) paths.push_back(member.path);
  return paths;
}

// Whole paths compared byte by byte, as `LC_ALL=C sort` orders them: "a-c" (0x2D) before "a/b"
// (0x2F) although the folder "a" sorts before the file "a-c" by name; capitals before small
// letters; UTF-8 after ASCII. A walk that sorted each folder's names would give another order.
TEST(FolderWalk, OrdersWholePathsByteByByte) {
  TempDir dir;
  const fs::path root = dir.path();
  for (const char* name : {"a/b", "a-c", "a0", "B", "a/sub/z", "a/sub/A", "é.bin", "z/y/x/w"}) {
    touch(root / name);
  }
  fs::create_directories(root / "empty/also empty");
  auto walked = walkFolder(dir.path());
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(pathsOf(walked.value()),
            (std::vector<std::string>{"B", "a-c", "a/b", "a/sub/A", "a/sub/z", "a0", "z/y/x/w",
                                      "é.bin"}));
}

// Links to files and to folders, a link that loops back to the root and one that dangles are
// not searched; nor are FIFOs and sockets.
TEST(FolderWalk, FollowsNoLinksAndLeavesOutSpecialFiles) {
  TempDir dir;
  const fs::path root = dir.path();
  touch(root / "data/file.bin");
  fs::create_symlink("file.bin", root / "data/link.bin");
  fs::create_symlink("..", root / "data/loop");
  fs::create_symlink("nowhere", root / "dangling");
  fs::create_directory_symlink(root / "data", root / "linked folder");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  auto walked = walkFolder(dir.path());
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(pathsOf(walked.value()),
            std::vector<std::string>{"data/file.bin"});
}

// A folder below that cannot be listed is a member at its place with its failure; the root that
// cannot be listed is the walk's failure. (Not for root, who may list anything.)
TEST(FolderWalk, KeepsAFolderItCannotListInItsPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  TempDir dir;
  const fs::path root = dir.path();
  touch(root / "a.bin");
  touch(root / "locked/secret.bin");
  touch(root / "m.bin");
  fs::permissions(root / "locked", fs::perms::none);
  auto walked = walkFolder(dir.path());
  fs::permissions(root / "locked", fs::perms::owner_all);
  ASSERT_TRUE(walked.ok());
  const auto& members = walked.value();
  EXPECT_EQ(pathsOf(members), (std::vector<std::string>{"a.bin", "locked", "m.bin"}));
  ASSERT_TRUE(members[1].failure);
  EXPECT_EQ(members[1].failure->prefix, dir.path() + "/locked");
  EXPECT_EQ(members[1].failure->cause, std::strerror(EACCES));
  EXPECT_FALSE(members[0].failure);
}

TEST(FolderWalk, FailsForARootItCannotList) {
  TempDir dir;
  const auto walked = walkFolder(dir.path() + "/missing");
  ASSERT_FALSE(walked.ok());
  EXPECT_EQ(walked.error().prefix, dir.path() + "/missing");
  const auto empty = walkFolder(dir.path());
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().empty());
}

TEST(FolderWalk, JoinsMemberPaths) {
  EXPECT_EQ(memberPath("game", "DATA/EV001.BIN"), "game/DATA/EV001.BIN");
  EXPECT_EQ(memberPath("game/", "DATA/EV001.BIN"), "game/DATA/EV001.BIN");
  EXPECT_EQ(memberPath("/", "x"), "/x");
}

}  // namespace
}  // namespace quorvel

// Tests of the file name utilities over the paths a ROM can be given as.
#include "util/filename.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel {
namespace {

struct PathCase {
  const char* path;
  const char* name;
  const char* nameNoExt;
  std::optional<std::string> ext;
};

const PathCase kCases[] = {
    {"game.smc", "game.smc", "game", "smc"},
    {"roms/game.smc", "game.smc", "game", "smc"},
    {"C:\\roms\\game.jp.bin", "game.jp.bin", "game.jp", "bin"},
    {"game", "game", "game", std::nullopt},
    {".hidden", ".hidden", ".hidden", std::nullopt},
    {"dir/.hidden", ".hidden", ".hidden", std::nullopt},
    {"game.", "game.", "game", std::nullopt},
    {"roms/", "", "", std::nullopt},
    {"x", "x", "x", std::nullopt},
    {".", ".", ".", std::nullopt},
    {"", "", "", std::nullopt},
    // The last dot lies in a directory name: an extension never holds a separator.
    {"dir.d/game", "game", "game", std::nullopt},
    {"dir.d\\game", "game", "game", std::nullopt},
    {"a/b.c/d.e", "d.e", "d", "e"},
    {"roms\\.cfg", ".cfg", ".cfg", std::nullopt},
};

TEST(FileName, TakesEachPathApart) {
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileName(c.path), c.name);
    EXPECT_EQ(fileNameNoExt(c.path), c.nameNoExt);
    EXPECT_EQ(fileExt(c.path), c.ext);
  }
}

}  // namespace
}  // namespace quorvel

// Tests of how a table is named from a ROM path under POSIX and Windows name rules, and of a
// table named like a device of Windows.
#include "table/tablename.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace quorvel {
namespace {

using platform::NameRules;

struct NameCase {
  const char* romPath;
  const char* posixTable;    // the table's name under POSIX rules
  const char* windowsTable;  // under Windows rules
};

const NameCase kNameCases[] = {
    {"game.smc", "game.tbl", "game.tbl"},
    {"roms/game.smc", "game.tbl", "game.tbl"},
    {"C:\\roms\\game.jp.bin", "game.jp.tbl", "game.jp.tbl"},
    {"game", "game.tbl", "game.tbl"},
    {".hidden", ".hidden.tbl", ".hidden.tbl"},
    // A drive in front of a relative path: the file lies in that drive's current directory.
    {"C:game.smc", "C:game.tbl", "game.tbl"},
    {"z:game", "z:game.tbl", "game.tbl"},
    {"C:roms\\game.smc", "game.tbl", "game.tbl"},
    // Windows drops the dots and spaces at the end of a name.
    {"zelda.smc.", "zelda.smc.tbl", "zelda.tbl"},
    {"zelda.smc . .", "zelda.smc . .tbl", "zelda.tbl"},
    {"roms\\zelda  ", "zelda  .tbl", "zelda.tbl"},
    {"zelda.", "zelda.tbl", "zelda.tbl"},
    // Not a drive: the colon is not the second character.
    {"ab:game.smc", "ab:game.tbl", "ab:game.tbl"},
};

TEST(TableName, FollowsEachSystemsNameRules) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.romPath);
    EXPECT_EQ(tableNameFor(c.romPath, NameRules::kPosix).value(), c.posixTable);
    EXPECT_EQ(tableNameFor(c.romPath, NameRules::kWindows).value(), c.windowsTable);
  }
}

TEST(TableName, RefusesATableNamedLikeADevice) {
  const auto named = tableNameFor("roms\\aux", NameRules::kWindows);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().prefix, "aux.tbl");
  EXPECT_EQ(named.error().cause, "Names a device, not a file");
  EXPECT_EQ(tableNameFor("roms/aux", NameRules::kPosix).value(), "aux.tbl");
}

}  // namespace
}  // namespace quorvel

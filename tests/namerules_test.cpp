// Tests of the names Windows takes as devices, which no name rules of POSIX systems know.
#include "platform/namerules.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using platform::NameRules;

TEST(NameRules, KnowTheDevicesOfWindows) {
  // Case, folders, a drive prefix, and what follows the first dot or colon make no difference:
  // "prn .smc" is cut to "prn ", then loses its trailing space. Superscript digits count as port
  // numbers.
  const char* const devices[] = {
      "CON", "con", "aux.smc", "AUX.tar.gz", "nul", "NUL.", "prn ", "prn .smc", "COM1", "com9.bin",
      "COM0", "lpt1", "Lpt5.txt", "CONIN$", "conout$.x", "roms/aux.smc", "C:\\roms\\nul",
      "C:con.smc", "COM\u00B9", "lpt\u00B3.rom", "con:stream", "aux. . ",
  };
  for (const char* path : devices) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(namesDevice(path, NameRules::kWindows));
    EXPECT_FALSE(namesDevice(path, NameRules::kPosix));
  }
  // Near misses: "COM10" has a digit too many, "CONIN" lacks its $, " aux" keeps its leading
  // space, and "aux/game.smc" has the device name only as a folder.
  const char* const files[] = {
      "console", "auxiliary.smc", "nul2", "COM10", "com", "lpt", "COMA", "xcon", "con_game.smc",
      "aux/game.smc", "CONIN", "COM\u00B4", " aux", ".con", "",
  };
  for (const char* path : files) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(namesDevice(path, NameRules::kWindows));
  }
}

}  // namespace
}  // namespace quorvel

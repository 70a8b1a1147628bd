// How the table file is named from the ROM path: its file name under the system's rules, without
// directories and its last extension, then ".tbl"; and the script of "-dump" beside it.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "util/result.h"

namespace quorvel {

// The table file's name for the ROM at `romPath`: the file name without its directories and its
// last extension, then ".tbl", in the current directory; or the failure when that names a device.
Result<std::string> tableNameFor(std::string_view romPath,
                                 platform::NameRules rules = platform::nameRules());

// The name of the script "-dump" writes beside that table: the same name with ".atlas.txt" in the
// place of ".tbl".
Result<std::string> scriptNameFor(std::string_view romPath,
                                  platform::NameRules rules = platform::nameRules());

}  // namespace quorvel

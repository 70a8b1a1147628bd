// Table names from ROM paths.
#include "table/tablename.h"

#include "platform/namerules.h"
#include "util/filename.h"

namespace quorvel {

Result<std::string> tableNameFor(std::string_view romPath, platform::NameRules rules) {
  std::string name = fileNameNoExt(systemFileName(romPath, rules)) + ".tbl";
  if (namesDevice(name, rules)) return deviceNameError(name);
  return name;
}

}  // namespace quorvel

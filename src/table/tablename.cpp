// Table and script names from ROM paths.
#include "table/tablename.h"

#include "platform/namerules.h"
#include "util/filename.h"

namespace quorvel {
namespace {

Result<std::string> nameFor(std::string_view romPath, std::string_view extension,
                            platform::NameRules rules) {
  std::string name = fileNameNoExt(systemFileName(romPath, rules)) + std::string(extension);
  if (namesDevice(name, rules)) return deviceNameError(name);
  return name;
}

}  // namespace

Result<std::string> tableNameFor(std::string_view romPath, platform::NameRules rules) {
  return nameFor(romPath, ".tbl", rules);
}

Result<std::string> scriptNameFor(std::string_view romPath, platform::NameRules rules) {
  return nameFor(romPath, ".atlas.txt", rules);
}

}  // namespace quorvel

// File names under each system's rules, and the device names of Windows.
#include "platform/namerules.h"

#include <algorithm>

#include "util/filename.h"

namespace quorvel {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

std::string systemFileName(std::string_view path, platform::NameRules rules) {
  if (rules == platform::NameRules::kPosix) return fileName(path);
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  std::string name = fileName(path);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

bool namesDevice(std::string_view path, platform::NameRules rules) {
  if (rules == platform::NameRules::kPosix) return false;
  const std::string name = systemFileName(path, rules);
  // Windows reads the device name up to the first dot or colon, spaces after it dropped.
  std::string_view base(name);
  base = base.substr(0, base.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equalsIgnoringCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view port = base.substr(0, 3);
  if (!equalsIgnoringCase(port, "COM") && !equalsIgnoringCase(port, "LPT")) return false;
  const std::string_view number = base.substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
  // The superscript digits one, two and three, as UTF-8.
  return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

SystemError deviceNameError(std::string_view path) {
  return SystemError{std::string(path), "Names a device, not a file"};
}

}  // namespace quorvel

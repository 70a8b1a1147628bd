// File name utilities: plain scanning for separators and dots, no file system access.
#include "util/filename.h"

namespace quorvel {

static bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string fileName(std::string_view path) {
  // Ends just after the last separator, so "roms/" gives an empty name and a path without
  // separators stays whole.
  std::size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

std::string fileNameNoExt(std::string_view path) {
  std::string name = fileName(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name;
}

std::optional<std::string> fileExt(std::string_view path) {
  if (path.size() < 2) return std::nullopt;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // Refuses "roms/.hidden", whose dot starts the name, and "game.", where nothing follows the dot.
  if (isSeparator(path[dot - 1]) || dot + 1 == path.size()) return std::nullopt;
  const std::string_view ext = path.substr(dot + 1);
  // In "v1.2/game" the last dot yields "2/game"; the separator shows that the dot belongs to a
  // directory.
  for (char c : ext) {
    if (isSeparator(c)) return std::nullopt;
  }
  return std::string(ext);
}

}  // namespace quorvel

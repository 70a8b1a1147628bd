// Takes a path apart into its file name, its file name without extension and its extension, by
// plain character scanning: '/' and '\' separate directories, '.' the extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The file name without directories, extension included ("roms/game.smc" gives "game.smc").
std::string fileName(std::string_view path);

// The file name without directories and without its last extension ("game.jp.bin" gives
// "game.jp"). A name whose only '.' is its first character keeps it (".hidden").
std::string fileNameNoExt(std::string_view path);

// The extension without its dot, or none: for a name that starts with its only dot, a path that
// ends with a dot, or a last dot that lies in a directory name.
std::optional<std::string> fileExt(std::string_view path);

}  // namespace quorvel

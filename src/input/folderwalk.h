// The files of a folder to search: every regular file below it, links not followed, in the byte
// order of their paths.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/message.h"
#include "util/result.h"

namespace quorvel {

struct FolderMember {
  std::string path;  // below the folder, '/' between its parts on every system
  // A folder below that could not be listed is a member of its own, at the place of its path,
  // carrying the failure.
  std::optional<SystemError> failure;
};

// The regular files below the folder `root`, sorted by their paths compared byte by byte (as
// `LC_ALL=C sort` orders them); symbolic links (and on Windows junctions) are neither followed
// nor searched, and neither are FIFOs, devices and sockets. A folder met again below itself is
// not walked again. The failure when `root` itself cannot be listed.
Result<std::vector<FolderMember>> walkFolder(const std::string& root);

// The path to open for the member `relative` of the folder `root`.
std::string memberPath(const std::string& root, const std::string& relative);

}  // namespace quorvel

// A folder walked depth first, without following links, and its files sorted by path.
#include "input/folderwalk.h"

#include <algorithm>

#include "platform/platform.h"

namespace quorvel {

std::string memberPath(const std::string& root, const std::string& relative) {
  if (relative.empty()) return root;
  if (root.empty()) return relative;
  const char last = root.back();
  // Keeps a root such as "/" from giving "//name". A backslash counts only under Windows rules;
  // elsewhere it may be part of a name.
  const bool separated =
      last == '/' || (platform::nameRules() == platform::NameRules::kWindows && last == '\\');
  return separated ? root + relative : root + "/" + relative;
}

Result<std::vector<FolderMember>> walkFolder(const std::string& root) {
  struct Pending {
    std::string relative;  // "" for the root
    std::vector<platform::FolderIdentity> ancestors;  // of the folders above it, itself last
  };
  std::vector<FolderMember> members;
  std::vector<Pending> pending;
  {
    Pending top;
    if (const auto identity = platform::folderIdentity(root)) top.ancestors.push_back(*identity);
    pending.push_back(std::move(top));
  }
  while (!pending.empty()) {
    Pending folder = std::move(pending.back());
    pending.pop_back();
    const std::string path = memberPath(root, folder.relative);
    auto listed = platform::listFolder(path);
    if (!listed.ok()) {
      const int code = listed.error().code;
      if (folder.relative.empty()) return systemError(root, code);
      members.push_back(FolderMember{folder.relative, systemError(path, code)});
      continue;
    }
    for (platform::FolderEntry& entry : listed.value()) {
      std::string relative =
          folder.relative.empty() ? std::move(entry.name) : folder.relative + "/" + entry.name;
      if (entry.kind == platform::FolderEntry::Kind::kFile) {
        members.push_back(FolderMember{std::move(relative), std::nullopt});
      } else if (entry.kind == platform::FolderEntry::Kind::kFolder) {
        Pending below{std::move(relative), folder.ancestors};
        if (const auto identity = platform::folderIdentity(memberPath(root, below.relative))) {
          if (std::find(below.ancestors.begin(), below.ancestors.end(), *identity) !=
              below.ancestors.end()) {
            continue;  // the folder again, mounted below itself
          }
          below.ancestors.push_back(*identity);
        }
        pending.push_back(std::move(below));
      }
    }
  }
  std::sort(members.begin(), members.end(),
            [](const FolderMember& a, const FolderMember& b) { return a.path < b.path; });
  return members;
}

}  // namespace quorvel

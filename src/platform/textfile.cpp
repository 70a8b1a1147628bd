// Reading a small file whole: a chunk at a time until its end or one byte past the limit.
#include "platform/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/namerules.h"
#include "platform/platform.h"

namespace quorvel {

std::variant<std::string, TooLarge, SystemError> readWholeFile(const std::string& path,
                                                               std::size_t limit) {
  // A device (on Windows: AUX, CON, NUL, ...) is not opened, nor a FIFO waited on.
  if (namesDevice(path, platform::nameRules())) return deviceNameError(path);
  const platform::OpenedWhole opened = platform::openToReadWhole(path);
  if (const auto* error = std::get_if<platform::Errno>(&opened)) {
    return systemError(path, error->code);
  }
  if (std::holds_alternative<platform::IsFifo>(opened)) {
    return SystemError{path, "Is a FIFO, not a file"};
  }
  std::FILE* file = std::get<std::FILE*>(opened);

  // The string grows with what the file holds, not with the limit, which may be large.
  constexpr std::size_t kChunk = 64 * 1024;
  const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  std::string bytes;
  for (;;) {
    const std::size_t room = std::min(kChunk, wanted - bytes.size());
    if (room == 0) break;
    const std::size_t had = bytes.size();
    bytes.resize(had + room);
    errno = 0;
    const std::size_t got = std::fread(bytes.data() + had, 1, room, file);
    bytes.resize(had + got);
    if (got < room) {
      if (std::ferror(file)) {
        const int code = errno != 0 ? errno : EIO;
        std::fclose(file);
        return systemError(path, code);
      }
      break;
    }
  }
  std::fclose(file);
  if (bytes.size() > limit) return TooLarge{};
  return bytes;
}

}  // namespace quorvel

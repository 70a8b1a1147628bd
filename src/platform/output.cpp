// Standard output with its first failure kept.
#include "output.h"

#include <cerrno>
#include <cstdarg>

namespace quorvel {

void Output::write(std::string_view text) {
  if (error_ != 0 || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
}

void Output::print(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof line) {
    write({line, static_cast<std::size_t>(length)});
    return;
  }
  // Longer lines (an unrecognized argument of any length) are formatted straight to the stream.
  if (error_ != 0) return;
  va_start(args, format);
  errno = 0;
  if (std::vfprintf(stream_, format, args) < 0) error_ = errno != 0 ? errno : EIO;
  va_end(args);
}

std::optional<SystemError> Output::finish() {
  errno = 0;
  if (error_ == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_))) {
    error_ = errno != 0 ? errno : EIO;
  }
  if (error_ != 0) return systemError("Writing standard output", error_);
  return std::nullopt;
}

}  // namespace quorvel

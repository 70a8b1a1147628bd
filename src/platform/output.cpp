// Standard output with its first failure kept.
#include "platform/output.h"

#include <cerrno>
#include <cstdarg>
#include <string>

#include "platform/platform.h"

namespace quorvel {

// Sends text to one stream and keeps the first failure in error_, which turns later writes into
// no-ops. print formats its line and passes it to write, which runs the hook before it picks
// console or stdio. finish belongs last, since buffered text may fail only when flushed.
Output::Output(std::FILE* stream) : stream_(stream), console_(platform::isConsole(stream)) {}

void Output::write(std::string_view text) {
  if (error_ != 0 || text.empty()) return;
  if (hook_) hook_(true);
  if (console_) {
    error_ = platform::writeConsole(stream_, text);
    return;
  }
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
  // The length leaves out the terminator: 511 characters fit in line, 512 take the longer path.
  if (static_cast<std::size_t>(length) < sizeof line) {
    write({line, static_cast<std::size_t>(length)});
    return;
  }
  // Longer lines (a program path of any length) are formatted again into room of their own.
  std::string longer(static_cast<std::size_t>(length) + 1, '\0');
  // The first vsnprintf used up args, so it must be started again.
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  longer.pop_back();
  write(longer);
}

Status Output::finish() {
  errno = 0;
  if (error_ == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_))) {
    error_ = errno != 0 ? errno : EIO;
  }
  if (error_ != 0) return systemError("Writing standard output", error_);
  return {};
}

}  // namespace quorvel

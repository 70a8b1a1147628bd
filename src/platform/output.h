// Standard output as the run writes it: text goes out until the first write fails, and the failure
// is kept to be reported once, at the end of the run. Text is UTF-8; a Windows console is given it
// as wide characters, so that it shows whatever the console's code page.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "util/result.h"

namespace quorvel {

class Output {
 public:
  explicit Output(std::FILE* stream);

  // Writes `text`; once a write has failed, writes nothing more.
  void write(std::string_view text);
  // printf-style formatting, for the few lines that are not put together by hand.
  [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);

  // Calls `hook` from now on before each write, with true, and with false when interrupt() says
  // that something is about to be written to standard error: a progress line on a terminal is
  // cleared first. An empty hook ends that.
  void onWrite(std::function<void(bool toOutput)> hook) { hook_ = std::move(hook); }
  void interrupt() {
    if (hook_) hook_(false);
  }

  // Whether a write has failed: a run that lists must stop there.
  bool failed() const { return error_ != 0; }

  // Flushes the stream; the failure of any write, as "Writing standard output: <cause>".
  Status finish();

 private:
  std::FILE* stream_;
  bool console_;  // a Windows console, which is written in wide characters
  int error_ = 0;
  std::function<void(bool)> hook_;
};

}  // namespace quorvel

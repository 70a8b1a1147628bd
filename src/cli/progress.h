// The progress line of a search that takes long: one line on standard error, when it is a
// terminal and the search has run for more than a second, redrawn a few times a second, cut to
// the terminal's width, and cleared at the end. Nothing at all when standard error is no terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/output.h"
#include "run/searchprogress.h"

namespace quorvel {

// The line's text: "Searching: 1.5 of 4.0 GiB (37%)", "Searching: 12 of 100 files, 3.2 MiB";
// for "-rank" "Scoring hits: ..." while the input is read, then "Listing: 16384 of 2900000 hits"
// while the list is written.
std::string progressText(const SearchProgress& progress, bool ranking);

// When the line first shows, and how often it is drawn again.
struct ProgressTiming {
  std::chrono::milliseconds delay{1000};
  std::chrono::milliseconds every{250};
};

class ProgressLine {
 public:
  // Shows `progress` on `stream` while it lives, when `stream` is a terminal, clearing it before
  // `out` writes to the same terminal and when `out` is interrupted.
  ProgressLine(const SearchProgress& progress, bool ranking, Output& out,
               std::FILE* stream = stderr, ProgressTiming timing = {});
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Clears the line before something else is written to the terminal; it is drawn again at the
  // next update after a quiet one, so that lines written in a stream are not broken up.
  void clear();

 private:
  void run();
  void draw(const std::string& text);
  void erase();  // with mutex_ held

  const SearchProgress& progress_;
  bool ranking_;
  Output& out_;
  ProgressTiming timing_;
  std::FILE* stream_;
  std::mutex mutex_;  // the line on the terminal
  std::size_t shown_ = 0;  // the columns of the line shown, 0 for none
  std::string drawn_;      // its text
  std::atomic<bool> written_{false};  // something else was written since the last update
  std::mutex waitMutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace quorvel

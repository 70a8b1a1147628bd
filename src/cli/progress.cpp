// The progress line, drawn by a thread of its own.
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/platform.h"
#include "util/threads.h"

namespace quorvel {
namespace {

constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};

// The unit that shows `bytes` in fewer than four digits before the point.
int unitOf(std::uint64_t bytes) {
  int unit = 0;
  for (double value = static_cast<double>(bytes); value >= 1024 && unit < 4; value /= 1024) ++unit;
  return unit;
}

// `bytes` in `unit`, without the unit's name: whole bytes, or tenths of the larger units.
std::string inUnit(std::uint64_t bytes, int unit) {
  if (unit == 0) return std::to_string(bytes);
  double value = static_cast<double>(bytes);
  for (int i = 0; i < unit; ++i) value /= 1024;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string amount(std::uint64_t bytes) {
  const int unit = unitOf(bytes);
  return inUnit(bytes, unit) + " " + kUnits[unit];
}

// The columns the line may take on the terminal behind `stream`: one less than it has, so that
// the cursor never reaches the last column, where a terminal wraps (a console at once, others at
// the next character) and each update would leave a row behind. The line's text is ASCII, one
// column a byte. No limit where the terminal does not tell its width.
std::size_t roomOn(std::FILE* stream) {
  const std::optional<std::size_t> columns = platform::terminalColumns(stream);
  return columns ? *columns - 1 : std::string::npos;
}

}  // namespace

std::string progressText(const SearchProgress& progress, bool ranking) {
  if (const std::uint64_t hits = progress.listTotal; ranking && hits > 0) {
    return "Listing: " + std::to_string(std::min<std::uint64_t>(progress.listed, hits)) + " of " +
           std::to_string(hits) + " hits";
  }
  std::string text = ranking ? "Scoring hits: " : "Searching: ";
  const std::uint64_t read = progress.bytesRead;
  const std::uint64_t total = progress.bytesTotal;
  const std::uint64_t parts = progress.partsTotal;
  if (parts > 0) {
    text += std::to_string(std::min<std::uint64_t>(progress.partsDone, parts)) + " of " +
            std::to_string(parts) + " files, " + amount(read);
  } else if (total > 0) {
    // "1.5 of 4.0 GiB (37%)": both in the total's unit.
    const std::uint64_t shown = std::min(read, total);
    const int unit = unitOf(total);
    const auto percent =
        static_cast<unsigned>(static_cast<double>(shown) * 100 / static_cast<double>(total));
    text += inUnit(shown, unit) + " of " + inUnit(total, unit) + " " + kUnits[unit] + " (" +
            std::to_string(percent) + "%)";
  } else {
    text += amount(read);
  }
  return text;
}

ProgressLine::ProgressLine(const SearchProgress& progress, bool ranking, Output& out,
                           std::FILE* stream, ProgressTiming timing)
    : progress_(progress), ranking_(ranking), out_(out), timing_(timing), stream_(stream) {
  if (!platform::isTerminal(stream_)) return;
  // Standard output to a file or a pipe does not touch the line; to the terminal it does.
  const bool sameTerminal = platform::isTerminal(stdout);
  out_.onWrite([this, sameTerminal](bool toOutput) {
    if (!toOutput || sameTerminal) clear();
  });
  // A line that cannot have its thread is not shown.
  std::vector<std::thread> started;
  if (!startThread(started, [this] { run(); })) {
    out_.onWrite({});
    return;
  }
  thread_ = std::move(started.front());
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) return;
  out_.onWrite({});
  {
    std::lock_guard lock(waitMutex_);
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard lock(mutex_);
  erase();
}

void ProgressLine::clear() {
  written_ = true;
  std::lock_guard lock(mutex_);
  erase();
}

void ProgressLine::erase() {
  if (shown_ == 0) return;
  // A terminal made narrower since keeps no more of the line than fits.
  draw(std::string(std::min(shown_, roomOn(stream_)), ' '));
  shown_ = 0;
  const std::string back = "\r";
  std::fwrite(back.data(), 1, back.size(), stream_);
  std::fflush(stream_);
}

void ProgressLine::draw(const std::string& text) {
  const std::string line = "\r" + text;
  if (platform::isConsole(stream_)) {
    platform::writeConsole(stream_, line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stream_);
  }
  std::fflush(stream_);
}

void ProgressLine::run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock wait(waitMutex_);
  for (;;) {
    if (wake_.wait_for(wait, timing_.every, [this] { return ending_; })) return;
    if (std::chrono::steady_clock::now() - start < timing_.delay) continue;
    // A quiet update first after other output: lines written one after another stay whole.
    if (written_.exchange(false)) continue;
    std::string text = progressText(progress_, ranking_);
    std::lock_guard lock(mutex_);
    // Cut to the terminal's width as it is now, which a resize may have changed.
    const std::size_t room = roomOn(stream_);
    if (text.size() > room) text.resize(room);
    if (shown_ != 0 && text == drawn_) continue;
    drawn_ = text;
    const std::size_t columns = text.size();
    const std::size_t covered = std::min(shown_, room);
    if (columns < covered) text.append(covered - columns, ' ');
    draw(text);
    shown_ = columns;
  }
}

}  // namespace quorvel

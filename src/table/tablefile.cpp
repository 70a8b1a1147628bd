// Table lines as text, and a table file written through a new file beside it that is renamed
// over the name when complete.
#include "table/tablefile.h"

#include <cerrno>
#include <chrono>
#include <random>

#include "platform/platform.h"
#include "util/hex.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// Names tried before giving up: with 40 random bits a name, only a directory crowded beyond any
// use makes them all taken.
constexpr int kNameAttempts = 100;

// Bits for temporary names: from the system's random source where it has one, mixed with the
// time, so that two runs started together take different names.
std::uint64_t randomSeed() {
  std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (std::uint64_t{device()} << 32) | device();
  } catch (...) {
    // No random source: the time alone, and the retries on a taken name, will do.
  }
  return seed;
}

// splitmix64: spreads a counter over all 64 bits.
std::uint64_t mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::string tableText(const std::vector<CodeLine>& lines, UnitLayout unit,
                      std::string_view lineEnd) {
  std::string text;
  for (const CodeLine& line : lines) {
    std::uint8_t bytes[2];
    putUnit(bytes, line.code, unit);
    for (std::size_t i = 0; i < unit.bytes; ++i) appendHex(text, bytes[i]);
    text += '=';
    appendUtf8(text, line.ch);
    text += lineEnd;
  }
  return text;
}

bool tableExists(const std::string& name) { return platform::entryExists(name); }

bool isSameFile(const std::string& romPath, const std::string& tableName) {
  return platform::isSameFile(romPath, tableName);
}

std::string temporaryTableName(std::uint64_t bits) {
  // Lower-case letters and digits only: names that differ only in case are one name on Windows.
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = ".quorvel-";
  for (int i = 0; i < 8; ++i, bits >>= 5) name += kDigits[bits & 31];
  return name + ".tmp";
}

Result<PendingTable> createTable(const std::string& name, bool binary, std::string_view what) {
  std::uint64_t state = randomSeed();
  return createTable(name, binary, [&state] { return mix(state); }, what);
}

Result<PendingTable> createTable(const std::string& name, bool binary,
                                 const std::function<std::uint64_t()>& nextBits,
                                 std::string_view what) {
  const std::string creating = "Creating " + std::string(what);
  if (platform::isDirectory(name)) return systemError(creating, EISDIR);

  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string tempName = temporaryTableName(nextBits());
    const Result<std::FILE*, platform::Errno> created =
        platform::createTemporaryFile(tempName, binary);
    if (!created.ok()) {
      if (created.error().code == EEXIST) continue;
      return systemError(creating, created.error().code);
    }
    return PendingTable{created.value(), std::move(tempName), name, std::string(what)};
  }
  return systemError(creating, EEXIST);
}

Result<void, Failure> finishTable(PendingTable& table, std::string_view content,
                                  const BeforeReplacing& check) {
  errno = 0;
  const bool written = std::fwrite(content.data(), 1, content.size(), table.file) == content.size();
  int code = errno;
  const int modeError = written ? platform::copyPermissions(table.file, table.name) : 0;
  if (modeError != 0) code = modeError;
  const bool closed = std::fclose(table.file) == 0;
  if (written && modeError == 0 && !closed) code = errno;
  table.file = nullptr;

  Result<void, Failure> failure;
  if (!written || modeError != 0 || !closed) {
    failure = systemError("Writing " + table.what, code != 0 ? code : EIO);
  } else if (check) {
    failure = check();
  }
  if (failure.ok()) {
    const int renameError = platform::replaceFile(table.tempName, table.name);
    if (renameError == 0) {
      platform::releaseTemporaryFile();
      return {};
    }
    failure = systemError("Writing " + table.what, renameError);
  }
  platform::removeFile(table.tempName);
  platform::releaseTemporaryFile();
  return failure;
}

}  // namespace quorvel

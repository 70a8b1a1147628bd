// A stretch of a file read in blocks, the next ones read by threads of their own while the caller
// works on the current one: the system's copies of the file (two at once) and the caller's work
// overlap, as a raw image needs, whose user data is copied out of its sectors rather than scanned
// in a mapping as a plain file is (bench/README.md, "Folders and disc images").
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "util/message.h"
#include "util/result.h"

namespace quorvel {

class ReadAhead {
 public:
  // Threads that read, and blocks read ahead at most beside the one the caller holds.
  static constexpr std::size_t kReaders = 2;
  static constexpr std::size_t kAhead = 4;

  struct Block {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint64_t start = 0;  // the file offset of data[0]
  };

  // Reads `file`, which stays the caller's and whose stream is not read while this lives, from
  // byte `start` up to byte `end`, in blocks of `blockBytes`. A stretch of no more than a few
  // blocks is read as it is asked for, without threads, and so is every one when not `threaded`
  // (the stretches of a file scanned on several threads already).
  ReadAhead(std::FILE* file, std::uint64_t start, std::uint64_t end, std::size_t blockBytes,
            bool threaded = true);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block, valid until the next call; none after the last; the failure to read it (the
  // file cannot be read, or holds less than `end`).
  Result<std::optional<Block>> next();

 private:
  struct Filled {
    std::size_t buffer = 0;
    std::size_t size = 0;
    std::optional<SystemError> error;
  };

  // Reads block `index` into buffer `buffer`.
  Filled readBlock(std::size_t index, std::size_t buffer);
  void readOn();

  std::FILE* file_;
  std::uint64_t start_;
  std::uint64_t end_;
  std::size_t blockBytes_;
  std::size_t blocks_;
  bool threaded_;
  std::size_t next_ = 0;  // the index of the block the caller gets next
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::optional<std::size_t> held_;  // the buffer the caller holds
  std::optional<SystemError> failure_;  // given once, given ever after
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> free_;        // buffers no block is read into
  std::size_t toRead_ = 0;               // the index of the next block a reader takes
  std::map<std::size_t, Filled> ready_;  // blocks read, by index
  bool stopping_ = false;
  std::vector<std::thread> readers_;
};

}  // namespace quorvel

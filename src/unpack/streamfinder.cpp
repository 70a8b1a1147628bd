// The stream finder: a pass over the file's blocks that looks at every header and sweeps the RLE
// ones, a little ahead of the headers it hands out, which are decoded when their turn comes.
#include "unpack/streamfinder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "unpack/huffdecode.h"
#include "unpack/lzdecode.h"
#include "unpack/streamdecode.h"
#include "unpack/typescan.h"

namespace quorvel {
namespace {

// The decoder reads blocks of this: a chance header's decode reads little, a stream's all its
// bytes.
constexpr std::size_t kDecodeBlock = std::size_t{256} << 10;

static_assert(StreamFinder::kMargin >= RleSweep::kReach, "the sweep reads past a block");
static_assert(StreamFinder::kMargin >= kStreamHeaderBytes + kHuffmanTreeRoom,
              "a tree is checked whole in the margin");

}  // namespace

StreamFinder::StreamFinder(const ByteSpace& source, StreamRules rules, HeaderStretch stretch,
                           std::size_t blockSize)
    : source_(source),
      rules_(rules),
      blockSize_(
          std::max<std::size_t>(kStreamAlignment, blockSize / kStreamAlignment * kStreamAlignment)),
      size_(source.size()),
      headersTo_(std::min(stretch.to, size_)),
      reaching_(stretch.reaching),
      looked_(std::min(
          size_, (std::min(stretch.from, UINT64_MAX - kStreamAlignment) + kStreamAlignment - 1) /
                     kStreamAlignment * kStreamAlignment)),
      sweep_(rules),
      input_(source, std::min(blockSize_, kDecodeBlock)) {}

Status StreamFinder::fillWindow(std::uint64_t start, std::uint64_t end) {
  if (!window_) {
    window_.reset(new (std::nothrow) std::uint8_t[blockSize_ + kMargin]);
    if (!window_) return systemError("Allocating space for ROM in RAM", ENOMEM);
  }
  // What the last window holds of the new one (its margin) is kept.
  std::uint64_t from = start;
  if (start >= windowStart_ && start < windowEnd_) {
    const auto kept = static_cast<std::size_t>(std::min(end, windowEnd_) - start);
    std::memmove(window_.get(), window_.get() + (start - windowStart_), kept);
    from = start + kept;
  }
  windowStart_ = start;
  windowEnd_ = end;
  if (from < end) {
    Status read = source_.readAt(from, window_.get() + (from - start),
                                 static_cast<std::size_t>(end - from));
    if (!read.ok()) return std::move(read).error();
  }
  return {};
}

void StreamFinder::takeOutcomes() {
  for (const RleSweep::Outcome& outcome : outcomes_) {
    candidates_[outcome.id - firstId_].state = outcome.stream ? State::kStream : State::kNoStream;
  }
  outcomes_.clear();
}

void StreamFinder::look(std::uint64_t offset, const StreamHeader& header) {
  ++counts_.headers;
  if (offset < reaching_ && offset + mostPackedBytes(header) <= reaching_) {
    ++counts_.tooShort;
    return;
  }
  const std::uint64_t dataStart = offset + kStreamHeaderBytes;
  const std::span<const std::uint8_t> ahead(window_.get() + (dataStart - windowStart_),
                                            static_cast<std::size_t>(windowEnd_ - dataStart));
  bool sound = true;
  switch (header.type) {
    case StreamType::kRle:
      ++counts_.swept;
      sweep_.add(dataStart, header.size, firstId_ + candidates_.size());
      candidates_.push_back({offset, header.size, header.type, State::kWaiting});
      return;
    case StreamType::kLz10:
    case StreamType::kLz11:
      sound = lzStartsSound(ahead.first(std::min(ahead.size(), kLzProbe)), header.size,
                            header.type == StreamType::kLz11);
      break;
    case StreamType::kHuffman4:
    case StreamType::kHuffman8: {
      // The margin holds the largest tree: only a tree cut by the file's end is cut here, and
      // the decode turns that away.
      const DecodeFault fault =
          checkHuffmanTree(ahead, header.type == StreamType::kHuffman4, rules_);
      sound = fault == DecodeFault::kNone || fault == DecodeFault::kTruncated;
      break;
    }
  }
  if (!sound) {
    ++counts_.turnedAway;
    return;
  }
  candidates_.push_back({offset, header.size, header.type, State::kToDecode});
}

Status StreamFinder::nextBlock() {
  if (watch_.stop != nullptr && watch_.stop->load(std::memory_order_relaxed)) {
    ended_ = true;
    candidates_.clear();
    return {};
  }
  const std::uint64_t start = looked_;
  const std::uint64_t end = std::min<std::uint64_t>(size_, start + blockSize_);
  QUORVEL_TRY(fillWindow(start, std::min<std::uint64_t>(size_, end + kMargin)));
  const RleSweep::Window window{window_.get(), windowStart_, windowEnd_, size_};
  const std::uint8_t* const bytes = window_.get();
  // Past the stretch, blocks are read only for the sweep of the headers in it.
  const std::uint64_t headersEnd = std::max(start, std::min(end, headersTo_));
  std::uint64_t offset = start;
  while (offset + kStreamHeaderBytes <= end && offset < headersEnd) {
    if (sweep_.nextStep() < offset + kStreamHeaderBytes) {
      sweep_.advance(offset + kStreamHeaderBytes, window, outcomes_);
      takeOutcomes();
    }
    // The words below the sweep's next step need nothing of it: they are only looked at for a
    // known type, most of them in this loop alone.
    const std::uint64_t last =
        std::min(std::min(end, sweep_.nextStep()) - kStreamHeaderBytes + 1, headersEnd);
    const std::uint8_t* const stop = bytes + (last - start);
    const std::uint8_t* const at = findStreamType(bytes + (offset - start), stop);
    if (at == stop) {
      offset = (last + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment;
      continue;
    }
    offset = start + static_cast<std::uint64_t>(at - bytes);
    if (const auto header = readStreamHeader(at)) look(offset, *header);
    offset += kStreamAlignment;
  }
  looked_ = end;
  if (end == size_) {
    sweep_.advance(UINT64_MAX, window, outcomes_);
    ended_ = true;
  } else {
    // The next window starts at `end`: every step below it is taken now.
    sweep_.advance(end, window, outcomes_);
    ended_ = end >= headersTo_ && sweep_.waiting() == 0;
  }
  takeOutcomes();
  if (watch_.bytesRead != nullptr && headersEnd > start) {
    watch_.bytesRead->fetch_add(headersEnd - start, std::memory_order_relaxed);
  }
  return {};
}

Status StreamFinder::decode(const Candidate& candidate,
                                                std::optional<FoundStream>& found) {
  if (candidate.size > dataRoom_) {
    // Grown to the largest stream so far, not at once to the largest there may be.
    const std::size_t room =
        std::max<std::size_t>(candidate.size, std::min<std::size_t>(kMaxStreamSize, 2 * dataRoom_));
    data_.reset(new (std::nothrow) std::uint8_t[room]);
    dataRoom_ = data_ ? room : 0;
    if (!data_) return systemError("Allocating space for a stream's data", ENOMEM);
  }
  const std::uint64_t dataStart = candidate.offset + kStreamHeaderBytes;
  if (candidate.type == StreamType::kLz11) {
    // A reference of LZ11 may yield 64 KiB from 4 bytes: a chance header that fails late would
    // write far more than it reads. Its steps are taken without writing first (an LZ10 decode
    // writes at most 9 bytes a byte it reads, and a chance header rarely passes its first look).
    input_.startAt(dataStart);
    const DecodeResult steps = trail_.check(input_, dataStart, candidate.size, true);
    counts_.trailed = trail_.passed();
    if (input_.failure()) return *input_.failure();
    if (!steps.ok()) return {};
  }
  ++counts_.decoded;
  input_.startAt(dataStart);
  const std::span<std::uint8_t> out(data_.get(), candidate.size);
  const DecodeResult result = decodeStream(candidate.type, input_, out, rules_);
  if (input_.failure()) return *input_.failure();
  if (result.ok()) {
    ++counts_.found;
    found =
        FoundStream{candidate.offset, candidate.type, kStreamHeaderBytes + result.packedBytes, out};
  }
  return {};
}

StreamStep StreamFinder::next() {
  for (;;) {
    while (!candidates_.empty() && candidates_.front().state == State::kNoStream) {
      candidates_.pop_front();
      ++firstId_;
    }
    if (candidates_.empty() || candidates_.front().state == State::kWaiting) {
      if (ended_) return NotFound{};
      if (Status read = nextBlock(); !read.ok()) {
        ended_ = true;
        candidates_.clear();
        return std::move(read).error();
      }
      continue;
    }
    const Candidate candidate = candidates_.front();
    candidates_.pop_front();
    ++firstId_;
    std::optional<FoundStream> found;
    if (Status decoded = decode(candidate, found); !decoded.ok()) {
      ended_ = true;
      candidates_.clear();
      return std::move(decoded).error();
    }
    if (found) return *found;
  }
}

}  // namespace quorvel

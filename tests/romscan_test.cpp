// Tests of the chunked streaming of a ROM file through the scan: occurrences across chunk edges,
// counting across chunks, the context bytes around an occurrence and the failures.
#include "rom/romscan.h"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "search/compile.h"
#include "search/spellings.h"

namespace quorvel {
namespace {

// A temporary file holding `bytes`, positioned at its start: a regular file, which is mapped.
platform::OwnedFile fileWith(const std::vector<std::uint8_t>& bytes) {
  platform::OwnedFile file(std::tmpfile());
  EXPECT_NE(file, nullptr);
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
  }
  std::rewind(file.get());
  return file;
}

// The reading end of a pipe that holds `bytes` and is closed behind them: read, not mapped. The
// bytes must fit in the pipe's buffer; the write does not block, so a smaller buffer fails.
platform::OwnedFile pipeWith(const std::vector<std::uint8_t>& bytes) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  if (!bytes.empty()) {
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  close(ends[1]);
  return platform::OwnedFile(fdopen(ends[0], "rb"));
}

struct Source {
  const char* name;
  platform::OwnedFile (*open)(const std::vector<std::uint8_t>&);
};
const Source kSources[] = {{"file", fileWith}, {"pipe", pipeWith}};

// The start offsets of all occurrences in `bytes`, found by the reference scan.
std::vector<std::size_t> referenceOffsets(const char* text,
                                          const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> offsets;
  std::size_t from = 0;
  for (;;) {
    std::uint64_t remaining = 1;
    const auto found =
        scanReference(wordSearch(text), bytes.data() + from, bytes.size() - from, remaining);
    if (!found) return offsets;
    offsets.push_back(from + *found);
    from += *found + 1;
  }
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                std::size_t to) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Every occurrence the scan finds from where it stands to its end, which must be no failure.
std::vector<Occurrence> everyOccurrence(RomScan& scan) {
  std::vector<Occurrence> found;
  for (;;) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (!std::holds_alternative<Occurrence>(step)) {
      EXPECT_TRUE(std::holds_alternative<NotFound>(step));
      return found;
    }
    found.push_back(std::get<Occurrence>(step));
  }
}

// The bytes a run holds.
std::vector<std::uint8_t> held(const ByteRun& run) { return {run.begin(), run.end()}; }

// Random bytes over few values, so that "abc" and "a*a" occur often and overlap, with rising
// bytes at both ends so that occurrences start the file and end it. Several pages long, so that
// a mapped window moves on a few times.
std::vector<std::uint8_t> romBytes(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(20000);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 8);
  const std::uint8_t rising[] = {0, 1, 2, 3, 0, 1, 2, 3};
  std::copy(rising, rising + 4, bytes.begin());
  std::copy(rising, rising + 8, bytes.end() - 8);
  return bytes;
}

const char* const kTexts[] = {"abc", "a*a", "ab**c"};
const std::size_t kChunkSizes[] = {1, 2, 3, 5, 8, 31, 32, 33, 64, 100, RomScan::kDefaultChunkSize};

// Every occurrence, one call each, from a mapped file and from a pipe, over chunk sizes from 1
// byte (every occurrence straddles an edge) to more than the file; each must come with its bytes
// and the context asked for, cut at the ends of the file.
TEST(RomScan, FindsEachOccurrenceWithItsContext) {
  const unsigned seed = 11;
  const std::vector<std::uint8_t> bytes = romBytes(seed);
  for (const Source& source : kSources) {
    for (const char* text : kTexts) {
      const std::vector<std::size_t> expected = referenceOffsets(text, bytes);
      ASSERT_GT(expected.size(), 10u) << text;
      const std::size_t length = std::string(text).size();
      for (const std::size_t chunkSize : kChunkSizes) {
        for (const std::size_t context : {0, 1, 4, 40}) {
          SCOPED_TRACE(std::string(source.name) + ", seed " + std::to_string(seed) + ", text " +
                       text + ", chunk size " + std::to_string(chunkSize) + ", context " +
                       std::to_string(context));
          const platform::OwnedFile file = source.open(bytes);
          RomScan scan(file.get(), makeScanPattern(wordSearch(text)), context, chunkSize);
          for (const std::size_t offset : expected) {
            std::uint64_t remaining = 1;
            ScanStep step = scan.next(remaining);
            ASSERT_TRUE(std::holds_alternative<Occurrence>(step)) << "at " << offset;
            const Occurrence& found = std::get<Occurrence>(step);
            ASSERT_EQ(found.offset, offset);
            EXPECT_EQ(remaining, 0u);
            EXPECT_EQ(held(found.bytes), slice(bytes, offset, offset + length));
            EXPECT_EQ(held(found.before), slice(bytes, offset >= context ? offset - context : 0, offset));
            EXPECT_EQ(held(found.after), slice(bytes, offset + length,
                                         std::min(bytes.size(), offset + length + context)));
          }
          std::uint64_t remaining = 1;
          EXPECT_TRUE(std::holds_alternative<NotFound>(scan.next(remaining)));
          EXPECT_EQ(remaining, 1u);
        }
      }
    }
  }
}

// A file scanned in stretches that meet, mapped and read into a room, one stretch after another
// on one stream: together they find exactly what one scan finds, each occurrence with its bytes
// and its context, whatever the stretches' edges (a few bytes long, across a chunk's edge, past the
// file's end) and wherever an earlier read left the stream; counting within a stretch stops at
// its end.
TEST(RomScan, StretchesThatMeetFindWhatOneScanFinds) {
  const std::vector<std::uint8_t> bytes = romBytes(7);
  ScanRoom room;
  for (const char* text : kTexts) {
    const std::vector<std::size_t> expected = referenceOffsets(text, bytes);
    const std::size_t length = std::string(text).size();
    for (const std::size_t stretch : {std::size_t{5}, std::size_t{7}, std::size_t{4096},
                                      std::size_t{4097}, std::size_t{19999}, std::size_t{40000}}) {
      for (const bool roomy : {false, true}) {
        for (const std::size_t chunkSize : {std::size_t{64}, RomScan::kDefaultChunkSize}) {
          SCOPED_TRACE(std::string(text) + ", stretch " + std::to_string(stretch) + ", chunk " +
                       std::to_string(chunkSize) + (roomy ? ", read" : ", mapped"));
          const platform::OwnedFile file = fileWith(bytes);
          std::vector<Occurrence> found;
          for (std::uint64_t from = 0; from < bytes.size() + stretch; from += stretch) {
            // Another reader moved the stream: a stretch reads by offset all the same.
            std::fseek(file.get(), static_cast<long>(from % 1000), SEEK_SET);
            RomScan scan(file.get(), makeScanPattern(wordSearch(text)), 16, chunkSize,
                         UINT64_MAX, roomy ? &room : nullptr, ScanStretch{from, from + stretch});
            for (Occurrence& occurrence : everyOccurrence(scan)) {
              EXPECT_GE(occurrence.offset, from);
              EXPECT_LT(occurrence.offset, from + stretch);
              found.push_back(std::move(occurrence));
            }
          }
          ASSERT_EQ(found.size(), expected.size());
          for (std::size_t i = 0; i < found.size(); ++i) {
            const std::size_t offset = expected[i];
            ASSERT_EQ(found[i].offset, offset);
            EXPECT_EQ(held(found[i].bytes), slice(bytes, offset, offset + length));
            EXPECT_EQ(held(found[i].before), slice(bytes, offset >= 16 ? offset - 16 : 0, offset));
            EXPECT_EQ(held(found[i].after),
                      slice(bytes, offset + length, std::min(bytes.size(), offset + length + 16)));
          }
        }
      }
    }
    // Counting down past a stretch's end stops there, the count reduced by what it held.
    const platform::OwnedFile file = fileWith(bytes);
    const std::uint64_t middle = bytes.size() / 2;
    const auto inFirst = static_cast<std::uint64_t>(
        std::lower_bound(expected.begin(), expected.end(), middle) - expected.begin());
    RomScan scan(file.get(), makeScanPattern(wordSearch(text)), 0, RomScan::kDefaultChunkSize,
                 UINT64_MAX, nullptr, ScanStretch{0, middle});
    std::uint64_t remaining = inFirst + 5;
    EXPECT_TRUE(std::holds_alternative<NotFound>(scan.next(remaining)));
    EXPECT_EQ(remaining, 5u);
  }
}

// The spellings of "abc" through a table of "ab" at 05 and "bc" at 06 07: a[bc] is as long as the
// word, [ab]c shorter. Every occurrence of any of them, one call each, with the spelling that the
// plain set scan reports there, its own bytes and the context asked for, over chunk sizes from 1
// byte on; the file ends in [ab]c, which only the shorter spelling fits.
TEST(RomScan, FindsEachSpellingWithItsContext) {
  const unsigned seed = 14;
  std::vector<std::uint8_t> bytes = romBytes(seed);
  bytes[bytes.size() - 2] = 0x05;
  SearchRequest request;
  request.text = "abc";
  request.words = {{"ab", {0x05}}, {"bc", {0x06, 0x07}}};
  Notices notices;
  const std::vector<Search> spellings = compileSpellings(request, notices).value();
  ASSERT_EQ(spellings.size(), 3u);
  std::vector<SetHit> expected;
  for (std::size_t from = 0;;) {
    std::uint64_t remaining = 1;
    const auto hit = scanSetReference(spellings, bytes.data() + from, bytes.size() - from,
                                      bytes.size() - from, remaining);
    if (!hit) break;
    expected.push_back({from + hit->offset, hit->spelling});
    from += hit->offset + 1;
  }
  ASSERT_GT(expected.size(), 100u);
  ASSERT_EQ(expected.back().offset, bytes.size() - 2);
  for (const std::size_t spelling : {0, 1, 2}) {
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                            [&](const SetHit& hit) { return hit.spelling == spelling; }));
  }
  for (const Source& source : kSources) {
    for (const std::size_t chunkSize : kChunkSizes) {
      for (const std::size_t context : {0, 3}) {
        SCOPED_TRACE(std::string(source.name) + ", seed " + std::to_string(seed) +
                     ", chunk size " + std::to_string(chunkSize) + ", context " +
                     std::to_string(context));
        const platform::OwnedFile file = source.open(bytes);
        RomScan scan(file.get(), ScanSet(spellings), context, chunkSize);
        for (const SetHit& hit : expected) {
          std::uint64_t remaining = 1;
          ScanStep step = scan.next(remaining);
          ASSERT_TRUE(std::holds_alternative<Occurrence>(step)) << "at " << hit.offset;
          const Occurrence& found = std::get<Occurrence>(step);
          ASSERT_EQ(found.offset, hit.offset);
          ASSERT_EQ(scan.spelling(), hit.spelling) << "at " << hit.offset;
          const std::size_t length = spellings[hit.spelling].cells.size();
          EXPECT_EQ(held(found.bytes), slice(bytes, hit.offset, hit.offset + length));
          EXPECT_EQ(held(found.before),
                    slice(bytes, hit.offset >= context ? hit.offset - context : 0, hit.offset));
          EXPECT_EQ(held(found.after),
                    slice(bytes, hit.offset + length,
                          std::min(bytes.size(), hit.offset + length + context)));
        }
        std::uint64_t remaining = 1;
        EXPECT_TRUE(std::holds_alternative<NotFound>(scan.next(remaining)));
      }
    }
  }
}

// The n-th occurrence in one call, for the first numbers and those around the count, and counts
// carried over from one call to the next: the count goes on across chunks.
TEST(RomScan, CountsOccurrencesAcrossChunks) {
  const unsigned seed = 12;
  const std::vector<std::uint8_t> bytes = romBytes(seed);
  for (const Source& source : kSources) {
    for (const char* text : kTexts) {
      const std::vector<std::size_t> expected = referenceOffsets(text, bytes);
      std::vector<std::size_t> numbers;
      for (std::size_t n = 1; n <= 40; ++n) numbers.push_back(n);
      for (std::size_t n = expected.size() - 2; n <= expected.size() + 2; ++n) numbers.push_back(n);
      for (const std::size_t chunkSize : kChunkSizes) {
        SCOPED_TRACE(std::string(source.name) + ", seed " + std::to_string(seed) + ", text " +
                     text + ", chunk size " + std::to_string(chunkSize));
        for (const std::size_t n : numbers) {
          const platform::OwnedFile file = source.open(bytes);
          RomScan scan(file.get(), makeScanPattern(wordSearch(text)), 0, chunkSize);
          std::uint64_t remaining = n;
          ScanStep step = scan.next(remaining);
          if (n <= expected.size()) {
            ASSERT_TRUE(std::holds_alternative<Occurrence>(step)) << "n " << n;
            EXPECT_EQ(std::get<Occurrence>(step).offset, expected[n - 1]);
          } else {
            EXPECT_TRUE(std::holds_alternative<NotFound>(step)) << "n " << n;
            EXPECT_EQ(remaining, n - expected.size());
          }
        }
        // Steps of 1, 2, 3, ... occurrences from where the last one stopped.
        const platform::OwnedFile file = source.open(bytes);
        RomScan scan(file.get(), makeScanPattern(wordSearch(text)), 0, chunkSize);
        std::size_t index = 0;
        for (std::size_t stride = 1; index + stride <= expected.size(); ++stride) {
          std::uint64_t remaining = stride;
          ScanStep step = scan.next(remaining);
          index += stride;
          ASSERT_TRUE(std::holds_alternative<Occurrence>(step));
          EXPECT_EQ(std::get<Occurrence>(step).offset, expected[index - 1]);
        }
      }
    }
  }
}

// A regular file read through the buffer (a stream handed over past its start is never mapped)
// is read up to the size it had when the scan began: what is written behind it meanwhile, even
// more occurrences, is not scanned. A mapped one is mapped up to that size in the first place.
TEST(RomScan, ReadsAGrowingFileUpToItsSizeAtTheStart) {
  const unsigned seed = 13;
  const std::vector<std::uint8_t> bytes = romBytes(seed);
  const std::vector<std::size_t> expected = referenceOffsets("abc", slice(bytes, 1, bytes.size()));
  for (const long start : {0L, 1L}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", stream at " + std::to_string(start));
    const platform::OwnedFile file = fileWith(bytes);
    ASSERT_EQ(std::fseek(file.get(), start, SEEK_SET), 0);
    RomScan scan(file.get(), makeScanPattern(wordSearch("abc")), 0, 64);
    ASSERT_EQ(::pwrite(fileno(file.get()), bytes.data(), bytes.size(), static_cast<off_t>(bytes.size())),
              static_cast<ssize_t>(bytes.size()));
    std::vector<std::size_t> found;
    for (const Occurrence& occurrence : everyOccurrence(scan)) found.push_back(occurrence.offset);
    if (start == 0) {
      EXPECT_EQ(found, referenceOffsets("abc", bytes));
    } else {
      EXPECT_EQ(found, expected);
    }
  }
}

// A scan reads no more than its limit, mapped, read through its buffer or from a pipe: a run that
// reads a file again reads as much as the first time, however it grew.
TEST(RomScan, ReadsNoMoreThanItsLimit) {
  const unsigned seed = 14;
  const std::vector<std::uint8_t> bytes = romBytes(seed);
  const std::size_t limit = bytes.size() / 2 + 3;
  const std::vector<std::size_t> expected = referenceOffsets("abc", slice(bytes, 0, limit));
  for (const Source& source : kSources) {
    for (const std::size_t chunkSize : {std::size_t{7}, RomScan::kDefaultChunkSize}) {
      SCOPED_TRACE(std::string(source.name) + ", seed " + std::to_string(seed) + ", chunk " +
                   std::to_string(chunkSize));
      const platform::OwnedFile file = source.open(bytes);
      RomScan scan(file.get(), makeScanPattern(wordSearch("abc")), 2, chunkSize, limit);
      std::vector<std::size_t> found;
      for (const Occurrence& occurrence : everyOccurrence(scan)) {
        found.push_back(occurrence.offset);
        EXPECT_LE(occurrence.offset + 3 + occurrence.after.size(), limit);
      }
      EXPECT_EQ(found, expected);
    }
  }
}

// An empty file is a failure; one shorter than the string holds no occurrence and is none.
TEST(RomScan, TellsAnEmptyFileFromAShortOne) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    std::uint64_t remaining = 1;
    const platform::OwnedFile emptyFile = source.open({});
    RomScan empty(emptyFile.get(), makeScanPattern(wordSearch("abc")), 0, 16);
    EXPECT_TRUE(std::holds_alternative<SystemError>(empty.next(remaining)));
    const platform::OwnedFile shortFile = source.open({1, 2});
    RomScan shorter(shortFile.get(), makeScanPattern(wordSearch("abc")), 2, 1);
    EXPECT_TRUE(std::holds_alternative<NotFound>(shorter.next(remaining)));
  }
}

// Runs of bytes delivered as a ChunkSource: each run in pieces of random sizes (fixed seed), the
// end of a run told with the last piece or on its own, as sources do both.
class RunSource : public ChunkSource {
 public:
  RunSource(std::vector<std::vector<std::uint8_t>> runs, unsigned seed)
      : runs_(std::move(runs)), random_(seed) {}

  Result<Chunk> read(std::uint8_t* into, std::size_t room) override {
    if (run_ == runs_.size()) return Chunk{0, false, true, std::nullopt, std::nullopt};
    const std::vector<std::uint8_t>& run = runs_[run_];
    if (at_ == run.size()) {
      ++run_;
      at_ = 0;
      return Chunk{0, run_ < runs_.size(), run_ == runs_.size(), std::nullopt, std::nullopt};
    }
    const std::size_t n = std::min({room, run.size() - at_, std::size_t{1} + random_() % 50});
    std::copy(run.begin() + static_cast<std::ptrdiff_t>(at_),
              run.begin() + static_cast<std::ptrdiff_t>(at_ + n), into);
    at_ += n;
    Chunk chunk{n, false, false, std::nullopt, std::nullopt};
    if (at_ == run.size() && random_() % 2 == 0) {
      ++run_;
      at_ = 0;
      chunk.runEnds = run_ < runs_.size();
      chunk.end = run_ == runs_.size();
    }
    return chunk;
  }

 private:
  std::vector<std::vector<std::uint8_t>> runs_;
  std::size_t run_ = 0;
  std::size_t at_ = 0;
  std::mt19937 random_;
};

// Bytes from a source are scanned run by run: every occurrence of each run on its own, at its
// offset among all the bytes delivered, with context from its own run alone; nothing across the
// end of one run and the start of the next (the runs are cut in the middle of occurrences), an
// empty run included; a NotFound at each run end that has more behind it, and the count goes on.
TEST(RomScan, ScansTheRunsOfASourceApart) {
  const unsigned seed = 15;
  const std::vector<std::uint8_t> bytes = romBytes(seed);
  const std::size_t cuts[] = {0, 3, 3, 1001, 1002, 5000, 12345, bytes.size()};
  std::vector<std::vector<std::uint8_t>> runs;
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) runs.push_back(slice(bytes, cuts[i], cuts[i + 1]));
  for (const char* text : kTexts) {
    const std::size_t length = std::string(text).size();
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
      for (const std::size_t offset : referenceOffsets(text, runs[i])) expected.push_back(cuts[i] + offset);
    }
    // Some occurrence of the whole crosses a cut, so that joining the runs would be seen.
    ASSERT_NE(expected, referenceOffsets(text, bytes)) << text;
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{7}, std::size_t{64}, RomScan::kDefaultChunkSize}) {
      for (const std::size_t context : {0, 5}) {
        SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", text " + text + ", chunk " +
                     std::to_string(chunkSize) + ", context " + std::to_string(context));
        RunSource source(runs, seed);
        RomScan scan(source, makeScanPattern(wordSearch(text)), context, chunkSize);
        std::vector<std::size_t> found;
        std::size_t runEnds = 0;
        for (;;) {
          std::uint64_t remaining = 1;
          ScanStep step = scan.next(remaining);
          ASSERT_FALSE(std::holds_alternative<SystemError>(step));
          if (std::holds_alternative<NotFound>(step)) {
            if (!scan.atRunEnd()) break;
            ++runEnds;
            continue;
          }
          const Occurrence& occurrence = std::get<Occurrence>(step);
          const std::size_t offset = occurrence.offset;
          found.push_back(offset);
          const std::size_t run = static_cast<std::size_t>(
              std::upper_bound(std::begin(cuts), std::end(cuts), offset) - std::begin(cuts) - 1);
          const std::size_t from = std::max(cuts[run], offset >= context ? offset - context : 0);
          EXPECT_EQ(held(occurrence.before), slice(bytes, from, offset));
          EXPECT_EQ(held(occurrence.bytes), slice(bytes, offset, offset + length));
          EXPECT_EQ(held(occurrence.after),
                    slice(bytes, offset + length, std::min(cuts[run + 1], offset + length + context)));
        }
        EXPECT_EQ(found, expected);
        EXPECT_GE(runEnds, 1u);
        EXPECT_LE(runEnds, std::size(cuts) - 2);
      }
    }
    // Counted in one call: the n-th occurrence of all runs, found past run ends that the count
    // goes on across.
    RunSource source(runs, seed);
    RomScan scan(source, makeScanPattern(wordSearch(text)), 0, 64);
    std::uint64_t remaining = expected.size();
    ScanStep step;
    do {
      step = scan.next(remaining);
    } while (std::holds_alternative<NotFound>(step) && scan.atRunEnd());
    ASSERT_TRUE(std::holds_alternative<Occurrence>(step)) << text;
    EXPECT_EQ(std::get<Occurrence>(step).offset, expected.back());
  }
}

// A scan told to stop ends at its next fill as at the end of its bytes, and counts what it read.
TEST(RomScan, StopsWhenToldAndCountsWhatItRead) {
  const std::vector<std::uint8_t> bytes(100000, 0);
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    const platform::OwnedFile file = source.open(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 50000));
    std::atomic<bool> stop = false;
    std::atomic<std::uint64_t> read = 0;
    RomScan scan(file.get(), makeScanPattern(wordSearch("aaa")), 0, 1000);
    scan.watch({&stop, &read});
    std::uint64_t remaining = 1;
    ASSERT_TRUE(std::holds_alternative<Occurrence>(scan.next(remaining)));
    const std::uint64_t before = read.load();
    EXPECT_GT(before, 0u);
    stop = true;
    std::uint64_t count = UINT64_MAX;
    EXPECT_TRUE(std::holds_alternative<NotFound>(scan.next(count)));
    // It ended with what it held: far fewer than the 49,998 occurrences.
    EXPECT_GT(UINT64_MAX - count, 0u);
    EXPECT_LT(UINT64_MAX - count, 49998u - 1);
    EXPECT_EQ(read.load(), before);
  }
  // Without a stop, every byte of a source is counted.
  RunSource source({bytes}, 3);
  std::atomic<std::uint64_t> read = 0;
  RomScan scan(source, makeScanPattern(wordSearch("aaa")), 0, 1000);
  scan.watch({nullptr, &read});
  std::uint64_t count = UINT64_MAX;
  EXPECT_TRUE(std::holds_alternative<NotFound>(scan.next(count)));
  EXPECT_EQ(UINT64_MAX - count, bytes.size() - 2);
  EXPECT_EQ(read.load(), bytes.size());
}

}  // namespace
}  // namespace quorvel

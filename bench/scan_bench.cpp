// Benchmarks of the relative scan kernels against the reference scan and memchr, over a ROM-like
// buffer and over the worst case; every case checks its answer against the reference first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "romlike.h"
#include "scan/scan.h"
#include "search/compile.h"

namespace quorvel {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 20;
constexpr std::uint64_t kSeed = 20260101;
constexpr std::uint8_t kAbsentByte = RomLike::kAbsentByte;

std::vector<std::uint8_t> romLikeBuffer() {
  std::vector<std::uint8_t> buffer(kBufferSize);
  RomLike(kSeed).fill(buffer.data(), buffer.size());
  return buffer;
}

const std::vector<std::uint8_t>& romLike() {
  static const std::vector<std::uint8_t> buffer = romLikeBuffer();
  return buffer;
}

const std::vector<std::uint8_t>& allZero() {
  static const std::vector<std::uint8_t> buffer(kBufferSize, 0);
  return buffer;
}

struct Case {
  const char* name;
  const char* text;
  const std::vector<std::uint8_t>& (*buffer)();
  UnitLayout unit = {};
};

// The same words over the same buffer in bytes and in 16-bit units of both byte orders.
const Case kCases[] = {
    {"word8_absent", "princess", romLike},
    {"leading_wildcard", "*rincess", romLike},
    {"middle_wildcard", "prin*ess", romLike},
    {"word30", "thequickbrownfoxjumpsoverthela", romLike},
    {"worst_all_occurrences", "aaaaaaaa", allZero},
    {"word8_absent_16le", "princess", romLike, {2, false}},
    {"word8_absent_16be", "princess", romLike, {2, true}},
    {"leading_wildcard_16le", "*rincess", romLike, {2, false}},
    {"word30_16be", "thequickbrownfoxjumpsoverthela", romLike, {2, true}},
    {"worst_all_occurrences_16le", "aaaaaaaa", allZero, {2, false}},
};

// The number of occurrences in the whole buffer, as the reference counts them.
std::uint64_t referenceCount(const Case& c) {
  const std::vector<std::uint8_t>& data = c.buffer();
  std::uint64_t remaining = ~std::uint64_t{0};
  scanReference(wordSearch(c.text, c.unit), data.data(), data.size(), remaining);
  return ~std::uint64_t{0} - remaining;
}

// Asks for the occurrence after the last one, so that the whole buffer is scanned and the
// answer must be none with exactly 1 left.
void runKernel(benchmark::State& state, const ScanImplementation* implementation, const Case* c,
               std::uint64_t count) {
  const std::vector<std::uint8_t>& data = c->buffer();
  const Search search = wordSearch(c->text, c->unit);
  const ScanPattern pattern = makeScanPattern(search);
  for (auto _ : state) {
    std::uint64_t remaining = count + 1;
    const auto found = implementation != nullptr
                           ? scanBlockWith(*implementation, pattern, data.data(), data.size(),
                                           remaining)
                           : scanReference(search, data.data(), data.size(), remaining);
    if (found || remaining != 1) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void runMemchr(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = romLike();
  for (auto _ : state) {
    const void* found = std::memchr(data.data(), kAbsentByte, data.size());
    benchmark::DoNotOptimize(found);
    if (found != nullptr) {
      state.SkipWithError("absent byte found");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("memchr_absent_byte", runMemchr);
  for (const Case& c : kCases) {
    const std::uint64_t count = referenceCount(c);
    benchmark::RegisterBenchmark((std::string("reference/") + c.name).c_str(), runKernel,
                                 nullptr, &c, count);
    for (const ScanImplementation& implementation : scanImplementations()) {
      benchmark::RegisterBenchmark(
          (std::string(implementation.name) + "/" + c.name).c_str(), runKernel, &implementation,
          &c, count);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

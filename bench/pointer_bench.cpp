// Benchmarks of the pointer search: each filter this processor runs, and the plain reference,
// over ROM-like bytes with tables placed in them, the relative search and the exact one for one
// value, for the 64 candidate starts of one text and for a thousand texts; the scan of an absent
// word over the same bytes for scale. Every case checks its answer (the number of pointers,
// counted once by the reference) first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pointers/pointerscan.h"
#include "romlike.h"
#include "scan/scan.h"
#include "search/compile.h"

namespace quorvel {
namespace {

constexpr std::size_t kBufferSize = std::size_t{16} << 20;

// ROM-like bytes with 64 tables of three 16-bit entries placed in them, every 2 bytes, whose
// values differ by 37 and 52 (three texts' starts).
const std::vector<std::uint8_t>& buffer() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(kBufferSize);
    RomLike(20260101).fill(bytes.data(), bytes.size());
    for (std::size_t t = 0; t < 64; ++t) {
      const std::size_t at = 4096 + t * (kBufferSize / 64);
      const std::uint32_t value = 0x8000 + static_cast<std::uint32_t>(t) * 0x100;
      const std::uint32_t values[] = {value, value + 37, value + 89};
      for (std::size_t k = 0; k < 3; ++k) {
        bytes[at + 2 * k] = static_cast<std::uint8_t>(values[k]);
        bytes[at + 2 * k + 1] = static_cast<std::uint8_t>(values[k] >> 8);
      }
    }
    return bytes;
  }();
  return data;
}

const RelativePointers kRelative{37, 52};
const RelativePointers kEqualGaps{6, 6};

PointerTargets oneTarget() {
  PointerTargets targets;
  targets.add(0x8000 + 17 * 0x100, 2, 0);
  targets.add(0x8000 + 17 * 0x100, 3, 0);
  targets.add(0x08000000 + 17 * 0x100, 4, 0);
  targets.finish();
  return targets;
}

// The candidate starts of one text: 64 values in a row, in 16, 24 and 32 bits, across a high
// byte, as a report looks for them.
PointerTargets candidates() {
  PointerTargets targets;
  const std::uint32_t first = 0x8000 + 17 * 0x100 - 40;
  targets.add({first, first + 63, 2, kAllFormats, 0, std::nullopt, std::int64_t{37}});
  targets.add({first, first + 63, 3, kAllFormats, 0, std::nullopt, std::int64_t{37}});
  targets.add({0x08000000 + first, 0x08000000 + first + 63, 4, kAllFormats, 0, std::nullopt, std::int64_t{37}});
  targets.finish();
  return targets;
}

PointerTargets manyTargets() {
  PointerTargets targets;
  for (std::uint32_t k = 0; k < 1000; ++k) {
    targets.add(0x8000 + k * 0x31, 2, k);
    targets.add(0x08000000 + k * 0x31, 4, k);
  }
  targets.finish();
  return targets;
}

struct Case {
  const char* name;
  PointerQuery query;
};

std::size_t countWith(const PointerImplementation* implementation, const PointerQuery& query) {
  const std::vector<std::uint8_t>& data = buffer();
  std::vector<PointerHit> hits;
  if (implementation != nullptr) {
    searchPointersWith(*implementation, query, data.data(), data.size(), 0, data.size(), 0, hits);
  } else {
    searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, hits);
  }
  return hits.size();
}

void runCase(benchmark::State& state, const PointerImplementation* implementation,
             const Case* c, std::size_t expected) {
  for (auto _ : state) {
    if (countWith(implementation, c->query) != expected) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void runScan(benchmark::State& state) {
  const std::vector<std::uint8_t>& data = buffer();
  const ScanPattern pattern = makeScanPattern(wordSearch("princess"));
  for (auto _ : state) {
    std::uint64_t remaining = UINT64_MAX;
    benchmark::DoNotOptimize(scanBlock(pattern, data.data(), data.size(), remaining));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  static const PointerTargets one = oneTarget();
  static const PointerTargets starts = candidates();
  static const PointerTargets many = manyTargets();
  static const Case cases[] = {
      {"relative", {&kRelative, nullptr}},
      {"relative_equal_gaps", {&kEqualGaps, nullptr}},
      {"exact_one_text", {nullptr, &one}},
      {"exact_64_candidates", {nullptr, &starts}},
      {"exact_1000_texts", {nullptr, &many}},
      {"relative_and_exact", {&kRelative, &one}},
  };
  benchmark::RegisterBenchmark("scan/word8_absent", runScan);
  for (const Case& c : cases) {
    const std::size_t expected = countWith(nullptr, c.query);
    std::fprintf(stderr, "%s: %zu pointers\n", c.name, expected);
    benchmark::RegisterBenchmark((std::string("reference/") + c.name).c_str(), runCase, nullptr,
                                 &c, expected)
        ->Iterations(1);
    for (const PointerImplementation& implementation : pointerImplementations()) {
      benchmark::RegisterBenchmark((std::string(implementation.name) + "/" + c.name).c_str(),
                                   runCase, &implementation, &c, expected);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

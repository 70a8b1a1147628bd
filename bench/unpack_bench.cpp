// Benchmarks of the stream finder over a GBA-like ROM of 32 MiB (gbarom.h) beside the relative
// scan of the same bytes, in stretches on threads, and of each decoder. Every finder case checks
// its answer: each stream the ROM was made with found ("stream missed" otherwise), or in
// stretches the streams of one finder.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "gbarom.h"
#include "scan/scan.h"
#include "search/compile.h"
#include "support/streamencode.h"
#include "unpack/streamdecode.h"
#include "unpack/streamfinder.h"

namespace quorvel {
namespace {

constexpr std::size_t kRomSize = std::size_t{32} << 20;
constexpr std::uint64_t kSeed = 20260301;

const GbaRom& rom() {
  static const GbaRom made = GbaRomMaker(kSeed).make(kRomSize);
  return made;
}

// Occurrences of "*rincess" in `data`, all of them.
std::uint64_t scanAll(const ScanPattern& pattern, std::span<const std::uint8_t> data) {
  std::uint64_t remaining = UINT64_MAX;
  scanBlock(pattern, data.data(), data.size(), remaining);
  return UINT64_MAX - remaining;
}

// The finder over the ROM; with `scan`, each stream's data scanned as well, as "-unpack" scans
// it.
void runFinder(benchmark::State& state, StreamRules rules, bool scan) {
  const GbaRom& gba = rom();
  const ScanPattern pattern = makeScanPattern(wordSearch("*rincess"));
  std::uint64_t streams = 0;
  std::uint64_t unpacked = 0;
  StreamFinder::Counts counts;
  for (auto _ : state) {
    MemorySpace source(gba.bytes);
    StreamFinder finder(source, rules);
    streams = 0;
    unpacked = 0;
    std::uint64_t hits = 0;
    std::size_t placed = 0;
    for (;;) {
      StreamStep step = finder.next();
      const auto* found = std::get_if<FoundStream>(&step);
      if (found == nullptr) break;
      ++streams;
      unpacked += found->data.size();
      if (scan) hits += scanAll(pattern, found->data);
      while (placed < gba.streams.size() && gba.streams[placed].offset < found->offset) {
        state.SkipWithError("stream missed");
        return;
      }
      if (placed < gba.streams.size() && gba.streams[placed].offset == found->offset) {
        const PlacedStream& stream = gba.streams[placed++];
        if (stream.packedBytes != found->packedBytes || stream.size != found->data.size()) {
          state.SkipWithError("stream read wrong");
          return;
        }
      }
    }
    if (placed != gba.streams.size()) {
      state.SkipWithError("stream missed");
      return;
    }
    benchmark::DoNotOptimize(hits);
    counts = finder.counts();
  }
  state.counters["placed"] = static_cast<double>(gba.streams.size());
  state.counters["found"] = static_cast<double>(streams);
  state.counters["unpacked_MiB"] = static_cast<double>(unpacked) / (1 << 20);
  state.counters["headers"] = static_cast<double>(counts.headers);
  state.counters["turned_away"] = static_cast<double>(counts.turnedAway);
  state.counters["swept"] = static_cast<double>(counts.swept);
  state.counters["decoded"] = static_cast<double>(counts.decoded);
  state.counters["trailed"] = static_cast<double>(counts.trailed);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gba.bytes.size()));
}

// The finder in stretches of 4 MiB on `threads` threads, each stretch's streams scanned as
// "-unpack" scans them: what a search that takes the stretches as parts on threads pays. The
// streams found in all stretches must be those found by one finder.
void runStretches(benchmark::State& state, unsigned threads) {
  const GbaRom& gba = rom();
  const ScanPattern pattern = makeScanPattern(wordSearch("*rincess"));
  constexpr std::uint64_t kStretch = std::uint64_t{2} << 20;
  const std::size_t stretches = (gba.bytes.size() + kStretch - 1) / kStretch;
  std::uint64_t expected = 0;
  {
    MemorySpace source(gba.bytes);
    StreamFinder finder(source);
    while (std::holds_alternative<FoundStream>(finder.next())) ++expected;
  }
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> found{0};
    std::atomic<std::uint64_t> hits{0};
    auto work = [&] {
      for (std::size_t k; (k = next.fetch_add(1)) < stretches;) {
        MemorySpace source(gba.bytes);
        StreamFinder finder(source, StreamRules::kEncoded, {k * kStretch, (k + 1) * kStretch});
        for (;;) {
          StreamStep step = finder.next();
          const auto* stream = std::get_if<FoundStream>(&step);
          if (stream == nullptr) break;
          found.fetch_add(1);
          hits.fetch_add(scanAll(pattern, stream->data));
        }
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    if (found.load() != expected) {
      state.SkipWithError("streams differ from one finder's");
      return;
    }
    benchmark::DoNotOptimize(hits.load());
  }
  state.counters["found"] = static_cast<double>(expected);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gba.bytes.size()));
}

// The relative scan of the whole ROM, for scale: what the search without "-unpack" scans.
void runScan(benchmark::State& state) {
  const GbaRom& gba = rom();
  const ScanPattern pattern = makeScanPattern(wordSearch("*rincess"));
  for (auto _ : state) benchmark::DoNotOptimize(scanAll(pattern, gba.bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gba.bytes.size()));
}

// A decoder over 4 MiB of text (words drawn at random) or tiles; bytes counted are the unpacked
// ones.
void runDecoder(benchmark::State& state, std::uint8_t type, bool text) {
  const std::size_t size = std::size_t{4} << 20;
  const std::vector<std::uint8_t> data =
      text ? testing::englishWords(size, 7) : testing::tileBytes(size, 7);
  std::vector<std::uint8_t> stream;
  switch (type) {
    case 0x10: stream = testing::compressLz(data, false); break;
    case 0x11: stream = testing::compressLz(data, true); break;
    case 0x30: stream = testing::compressRle(data); break;
    default: stream = *testing::compressHuffman(data, type == 0x24); break;
  }
  const std::span<const std::uint8_t> packed(stream.data() + 4, stream.size() - 4);
  std::vector<std::uint8_t> out(size);
  for (auto _ : state) {
    const DecodeResult result = decodeStream(static_cast<StreamType>(type), packed, out);
    if (!result.ok() || out != data) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("scan/gba32", runScan)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("finder/gba32", runFinder, StreamRules::kEncoded, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("finder_and_scan/gba32", runFinder, StreamRules::kEncoded, true)
      ->Unit(benchmark::kMillisecond);
  for (const unsigned threads : {1u, 2u, 4u, 8u}) {
    benchmark::RegisterBenchmark(
        ("finder_in_stretches/gba32/threads:" + std::to_string(threads)).c_str(), runStretches,
        threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("finder_bios_rules/gba32", runFinder, StreamRules::kBios, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  struct Decoder {
    const char* name;
    std::uint8_t type;
  };
  for (const Decoder decoder : {Decoder{"lz10", 0x10}, Decoder{"lz11", 0x11}, Decoder{"rle", 0x30},
                                Decoder{"huffman8", 0x28}, Decoder{"huffman4", 0x24}}) {
    for (const bool text : {true, false}) {
      benchmark::RegisterBenchmark(
          (std::string("decode_") + decoder.name + (text ? "/text" : "/tiles")).c_str(), runDecoder,
          decoder.type, text)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

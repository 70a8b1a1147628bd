// Measures how often "-dump" writes a script that goes back in: ROMs of every shape of text and
// pointers under every layout the generator of tests/support/pointershapes.h knows, from seeds the
// tests do not use, each searched as a user would ("WORD [-autocaps C] -mktbl -dump") by the
// tool's own run in a scratch folder. The script written is inserted by the tests' inserter
// (tests/support/atlasinsert.h) into a copy of the ROM whose texts and entries the generator
// wrote were wiped, which must give back the ROM. Prints, per shape and per layout, how many runs
// found a table to dump, how many scripts gave back every byte, and how many wrote an entry the
// generator did not write (with the value it had). Fails below kMinimumBack of the ROMs.
// `dump_eval [FIRST_SEED [COUNT]] [--failures]`: --failures names each ROM that did not go back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "run/search.h"
#include "support/atlasinsert.h"
#include "support/pointershapes.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The share of ROMs whose script must go back in, in percent, on seeds 1000 to 1019.
constexpr double kMinimumBack = 95.0;

// An edge that keeps nothing: the script is what is measured.
class QuietEdge : public RunEdge {
 public:
  QuietEdge() : stream_(std::fopen("/dev/null", "w")), out_(stream_) {}
  ~QuietEdge() override { std::fclose(stream_); }
  Output& out() override { return out_; }
  void notice(const Notice&) override {}
  int failure(const Failure&) override { return 1; }
  std::unique_ptr<Shown> showProgress(const SearchProgress&, bool) override { return nullptr; }

 private:
  std::FILE* stream_;
  Output out_;
};

std::optional<std::string> fileIn(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Tally {
  std::size_t roms = 0;
  std::size_t dumped = 0;   // a table found, a script written
  std::size_t back = 0;     // the script gave back the ROM
  std::size_t outside = 0;  // it wrote an entry the generator did not write
};

void print(const char* title, const std::map<std::string, Tally>& tallies) {
  std::printf("| %s | ROMs | dumped | back in | an entry more |\n| --- | ---: | ---: | ---: | ---: |\n", title);
  for (const auto& [name, t] : tallies) {
    std::printf("| %s | %zu | %zu | %.1f %% | %zu |\n", name.c_str(), t.roms, t.dumped,
                100.0 * static_cast<double>(t.back) / static_cast<double>(t.roms), t.outside);
  }
}

int run(int argc, char** argv) {
  std::uint64_t first = 1000, count = 20;
  bool failures = false;
  std::vector<const char*> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--failures") == 0) {
      failures = true;
    } else {
      numbers.push_back(argv[i]);
    }
  }
  if (!numbers.empty()) first = std::strtoull(numbers[0], nullptr, 10);
  if (numbers.size() > 1) count = std::strtoull(numbers[1], nullptr, 10);

  char pattern[] = "/tmp/quorvel-dump-eval-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path scratch = pattern;
  const fs::path home = fs::current_path();
  fs::current_path(scratch);

  std::map<std::string, Tally> byShape, byLayout;
  Tally all;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    for (const testing::TextShape shape : testing::kTextShapes) {
      for (const testing::RomLayout layout : testing::kRomLayouts) {
        const std::optional<testing::ShapeRom> rom = testing::makeShapeRom(shape, layout, seed);
        if (!rom) continue;
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        std::ofstream("rom.bin", std::ios::binary) << rom->bytes;
        Options options;
        options.romPath = "rom.bin";
        options.text = rom->word;
        if (rom->caps != 0) options.autoCaps = rom->caps;
        options.makeTable = true;
        options.dump = true;
        int status;
        {
          QuietEdge edge;
          status = runSearch(options, edge);
        }
        Tally& s = byShape[testing::shapeName(shape)];
        Tally& l = byLayout[testing::layoutName(layout)];
        for (Tally* t : {&s, &l, &all}) ++t->roms;
        const auto script = fileIn("rom.atlas.txt");
        if (status != 0 || !script) {
          if (failures) std::printf("seed %llu, %s, %s: no table\n", static_cast<unsigned long long>(seed), testing::shapeName(shape), testing::layoutName(layout));
          continue;
        }
        for (Tally* t : {&s, &l, &all}) ++t->dumped;
        std::vector<bool> wiped(rom->bytes.size());
        for (const auto& [from, to] : rom->texts) {
          for (auto at = from; at < to; ++at) wiped[at] = true;
        }
        for (const std::uint64_t at : rom->entryBytes) wiped[at] = true;
        const testing::RoundTrip trip = testing::roundTrip(rom->bytes, wiped, *script, fileIn);
        if (trip.failure.empty()) {
          for (Tally* t : {&s, &l, &all}) ++t->back;
        } else if (failures) {
          std::printf("seed %llu, %s, %s: %s\n", static_cast<unsigned long long>(seed), testing::shapeName(shape), testing::layoutName(layout), trip.failure.c_str());
        }
        if (trip.outside > 0) {
          for (Tally* t : {&s, &l, &all}) ++t->outside;
        }
      }
    }
  }
  fs::current_path(home);
  fs::remove_all(scratch);
  byShape["**all**"] = all;
  print("shape", byShape);
  std::printf("\n");
  print("layout", byLayout);
  const double back = 100.0 * static_cast<double>(all.back) / static_cast<double>(all.roms);
  if (first == 1000 && count == 20 && back < kMinimumBack) {
    std::printf("\n%.1f %% went back in, below %.1f %%\n", back, kMinimumBack);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::run(argc, argv); }

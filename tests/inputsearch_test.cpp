// Tests of the searches of an input cut into units: a ROM file and an ISO image cut into
// stretches of every size, on one thread and on several, give exactly the hits, lines and ranked
// lists that one scan of the whole gives; the n-th hit is the same whatever the cuts.
#include "run/inputsearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "input/rawlayout.h"
#include "run/ranking.h"
#include "search/compile.h"
#include "support/discimage.h"
#include "support/process.h"

namespace quorvel {
namespace {

// The warnings of the searches, in the order they are told.
thread_local std::vector<std::string> warned;
const InputReports kQuiet{[](const Warning& warning) { warned.push_back(warning.text); },
                          [](const SystemError& error) {
                            ADD_FAILURE() << error.prefix << ": " << error.cause;
                          }};

// Bytes over a few values, with "Hello" in places, so that "*ello" and "ab" hit often, and some
// hits stand on the edges of stretches of any size.
std::string romBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>('a' + random() % 6);
  for (std::size_t at = 0; at + 5 < size; at += 997 + random() % 300) bytes.replace(at, 5, "Hello");
  return bytes;
}

// What the searches of `input` give for `search` with stretches of `stretch` bytes on `threads`.
struct Found {
  std::vector<std::string> warnings;
  std::string listed;
  std::uint64_t count = 0;
  std::vector<std::uint64_t> nth;  // offsets of the 1st, 2nd, 50th and last but one hits
  std::string ranked;
};

std::string written(const std::function<void(Output&)>& write) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  {
    Output out(stream);
    write(out);
    EXPECT_TRUE(out.finish().ok());
  }
  std::fclose(stream);
  std::string bytes(text, size);
  std::free(text);
  return bytes;
}

Found searchOf(const Input& input, const Search& search, std::uint64_t stretch, unsigned threads) {
  const ScanSet set(makeScanPattern(search));
  const InputSearch inputSearch{input, set, {&search, 1}, kQuiet, nullptr, threads, stretch};
  Found found;
  warned.clear();
  found.listed = written([&](Output& out) {
    auto listed = listInputHits(inputSearch, nullptr, out);
    EXPECT_TRUE(listed.ok());
    if (listed.ok()) found.count = listed.value();
  });
  for (const std::uint64_t n : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{50},
                                found.count - 1, found.count + 1}) {
    auto hit = findNthHit(inputSearch, n);
    found.nth.push_back(std::holds_alternative<PartHit>(hit)
                            ? std::get<PartHit>(hit).occurrence.offset
                            : UINT64_MAX);
  }
  found.ranked = written([&](Output& out) {
    RankRequest request{search, std::nullopt, nullptr, 0};
    auto outcome = rankHits(request, input, kQuiet, threads, out, stretch);
    EXPECT_TRUE(std::holds_alternative<RankedList>(outcome));
  });
  found.warnings = warned;
  return found;
}

void expectSameWhateverTheCuts(const Input& input, const Search& search) {
  const Found whole = searchOf(input, search, UINT64_MAX, 1);
  ASSERT_GT(whole.count, 100u);
  for (const std::uint64_t stretch : {std::uint64_t{1000}, std::uint64_t{4093}, std::uint64_t{65536}}) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE("stretch " + std::to_string(stretch) + ", threads " + std::to_string(threads));
      const Found cut = searchOf(input, search, stretch, threads);
      EXPECT_EQ(cut.count, whole.count);
      EXPECT_TRUE(cut.listed == whole.listed);
      EXPECT_EQ(cut.nth, whole.nth);
      EXPECT_TRUE(cut.ranked == whole.ranked);
      EXPECT_EQ(cut.warnings, whole.warnings);
    }
  }
}

TEST(InputSearch, ARomFileCutIntoStretchesFindsWhatOneScanFinds) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/rom.bin";
  const std::string bytes = romBytes(300000, 3);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  platform::OwnedFile file(std::fopen(path.c_str(), "rb"));
  const Input input = fileInput(file.get(), path);
  expectSameWhateverTheCuts(input, wordSearch("*ello"));
  expectSameWhateverTheCuts(input, wordSearch("ab"));
}

TEST(InputSearch, AnIsoImageCutIntoStretchesFindsWhatOneScanFinds) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/game.iso";
  const testing::DiscLayout disc = testing::isoImage(
      {{"/A.BIN", romBytes(70000, 4)}, {"/DATA/B.BIN", romBytes(150000, 5)}}, false,
      romBytes(16 * 2048, 6));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(disc.image.data(), 1, disc.image.size(), out);
  std::fclose(out);
  auto opened = openImage(path, InputKind::kIsoImage);
  ASSERT_TRUE(opened.ok());
  expectSameWhateverTheCuts(opened.value(), wordSearch("*ello"));
}

// A raw image of an ISO, and raw sectors with audio among them, cut into stretches of sectors once
// their layouts are read: the files and offsets of hits, and the one warning of the skipped
// sectors, come out as one scan gives them.
TEST(InputSearch, ARawImageCutIntoStretchesFindsWhatOneScanFinds) {
  testing::TempDir dir;
  const testing::DiscLayout disc = testing::isoImage(
      {{"/A.BIN", romBytes(70000, 7)}, {"/DATA/B.BIN", romBytes(150000, 8)}});
  std::string audio;
  for (int s = 0; s < 120; ++s) {
    audio += s % 9 == 4 ? std::string(2352, 'x')
                        : testing::rawSector(static_cast<std::uint64_t>(s), testing::RawMode::kMode1,
                                             romBytes(2048, 9 + s));
  }
  for (const auto& [name, bytes] : {std::pair{std::string("iso.bin"),
                                              testing::rawImage(disc.image,
                                                                testing::RawMode::kMode2Form1)},
                                    std::pair{std::string("audio.bin"), audio}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.path() + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    auto opened = openImage(path, InputKind::kRawImage);
    ASSERT_TRUE(opened.ok());
    Input& input = opened.value();
    ASSERT_TRUE(readRawLayouts(input, 1, 4).ok());
    expectSameWhateverTheCuts(input, wordSearch("*ello"));
  }
}

}  // namespace
}  // namespace quorvel

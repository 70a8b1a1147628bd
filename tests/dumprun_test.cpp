// Tests of "-dump" in a run, in the shapes the pointer search finds: each ROM is searched as the
// command line would search it, and the script written, inserted by the tests' own inserter into
// a copy whose texts and pointers were wiped, must give back the ROM, writing nothing else. A
// table of small ROMs made by hand, one a shape (the six formats, strides above the entry size,
// tables out of text order, several pointers to one text, bytes before each text, records
// without end codes, 16-bit units, a table's entries of several characters, bytes that are no
// text between texts, texts that start as a command or a comment would), and the ROMs of every
// shape and layout of support/pointershapes.h.
#include "run/dumprun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/search.h"
#include "support/atlasinsert.h"
#include "support/pointershapes.h"
#include "support/process.h"
#include "support/scriptencoding.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::RoundTrip;
using testing::scriptEncoded;

// The edge of a run in a test: what is printed, the notices and failures in the tool's forms.
class TestEdge : public RunEdge {
 public:
  TestEdge() : stream_(std::tmpfile()), out_(stream_) {}
  ~TestEdge() override { std::fclose(stream_); }

  Output& out() override { return out_; }
  void notice(const Notice& notice) override {
    if (const auto* error = std::get_if<UserError>(&notice)) told_ += "Error: " + error->text + "\n";
    if (const auto* warning = std::get_if<Warning>(&notice)) told_ += "Warning: " + warning->text + "\n";
  }
  int failure(const Failure& failure) override {
    if (const auto* error = std::get_if<UserError>(&failure)) told_ += "Error: " + error->text + "\n";
    if (const auto* error = std::get_if<SystemError>(&failure)) {
      told_ += error->prefix + ": " + error->cause + "\n";
    }
    return 1;
  }
  std::unique_ptr<Shown> showProgress(const SearchProgress&, bool) override { return nullptr; }

  const std::string& told() const { return told_; }

 private:
  std::FILE* stream_;
  Output out_;
  std::string told_;
};

std::optional<std::string> fileIn(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A ROM, the bytes of its texts and entries, and how it is searched.
struct Fixture {
  std::string rom;
  std::vector<bool> wiped;  // its texts' and entries' bytes
  Options options;
  std::vector<std::pair<std::string, std::string>> files;  // written beside it first
};

// What a run of `fixture` in a fresh current directory did: its status, the notices, the script.
struct Dumped {
  int status = 0;
  std::string told;
  std::optional<std::string> script;
  RoundTrip trip;
};

Dumped dump(const Fixture& fixture) {
  testing::TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  std::ofstream("rom.bin", std::ios::binary) << fixture.rom;
  for (const auto& [name, bytes] : fixture.files) std::ofstream(name, std::ios::binary) << bytes;
  Options options = fixture.options;
  options.romPath = "rom.bin";
  Dumped dumped;
  {
    TestEdge edge;
    dumped.status = runSearch(options, edge);
    dumped.told = edge.told();
  }
  dumped.script = fileIn("rom.atlas.txt");
  if (dumped.script) {
    dumped.trip = testing::roundTrip(fixture.rom, fixture.wiped, *dumped.script, fileIn);
  }
  fs::current_path(previous);
  return dumped;
}

const std::vector<std::string> kLines = {
    "Welcome to the castle.", "Our King awaits.", "Hello, traveler!",
    "The Princess is in another castle.", "Thank you for playing!", "Come back soon.",
    "Where is the key?"};

void putValue(std::string& rom, std::size_t at, std::uint64_t value, std::size_t bytes, bool big) {
  for (std::size_t i = 0; i < bytes; ++i) {
    rom[at + (big ? bytes - 1 - i : i)] = static_cast<char>(value >> (8 * i));
  }
}

void mark(std::vector<bool>& wiped, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) wiped[i] = true;
}

// How a fixture lays out its texts and table.
struct Shape {
  std::size_t bytes = 2;       // of a pointer
  bool big = false;            // high byte first
  std::size_t stride = 0;      // 0: the pointer's size
  std::vector<std::size_t> order;  // the text of each entry; empty: one each, in text order
  std::string before;          // bytes in front of every text, which the pointers name
  std::size_t gapAfter = 99;   // before this text, bytes that are no text (FF)
  std::vector<std::string> lines = kLines;
  std::size_t record = 0;      // records of this width, padded with blanks, no end code
  bool wide = false;           // 16-bit units, low byte first (the high byte 00)
  bool pairs = false;          // "the " as one code, A0
  char beforeFirst = '\0';     // the byte before the first text: the end code of one before
};

// A ROM of FF with the texts at 0x400 and the table at 0x1000, the values the texts' offsets
// plus 0x8000, searched for "*rincess" with "-autocaps P -mktbl -dump -base 8000".
Fixture fixtureOf(const Shape& shape) {
  Fixture fixture;
  std::string& rom = fixture.rom;
  rom.assign(0x1800, '\xFF');
  fixture.wiped.assign(rom.size(), false);
  std::vector<std::size_t> starts;
  std::size_t at = 0x400;
  rom[at - 1] = shape.beforeFirst;
  for (std::size_t i = 0; i < shape.lines.size(); ++i) {
    if (i == shape.gapAfter) at += 7;  // left FF
    starts.push_back(at);
    std::string bytes = shape.before + scriptEncoded(shape.lines[i], shape.pairs);
    if (shape.record != 0) {
      bytes.resize(shape.record, '\x5F');
    } else {
      bytes += '\0';
    }
    if (shape.wide) {
      std::string units;
      for (const char c : bytes) units += std::string(1, c) + '\0';
      bytes = units;
    }
    rom.replace(at, bytes.size(), bytes);
    mark(fixture.wiped, at, at + bytes.size());
    at += bytes.size();
  }
  std::vector<std::size_t> order = shape.order;
  if (order.empty()) {
    for (std::size_t i = 0; i < shape.lines.size(); ++i) order.push_back(i);
  }
  const std::size_t stride = shape.stride != 0 ? shape.stride : shape.bytes;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t entry = 0x1000 + k * stride;
    // A record's other fields: small numbers.
    for (std::size_t b = shape.bytes; b < stride; ++b) rom[entry + b] = static_cast<char>(k + b);
    putValue(rom, entry, 0x8000 + starts[order[k]], shape.bytes, shape.big);
    mark(fixture.wiped, entry, entry + shape.bytes);
  }
  fixture.options.text = "*rincess";
  fixture.options.autoCaps = 'P';
  fixture.options.makeTable = true;
  fixture.options.dump = true;
  fixture.options.base = 0x8000;
  if (shape.wide) fixture.options.unit = UnitLayout{2, false};
  return fixture;
}

struct ShapeCase {
  const char* name;
  Shape shape;
  std::vector<std::string> lines;  // that the script must hold
};

const ShapeCase kShapes[] = {
    {"16le", {.bytes = 2}, {"#CREATEPTR(Ptr, \"LINEAR\", $-8000, 16)", "#WRITE(Ptr, $1000)"}},
    {"16be", {.bytes = 2, .big = true}, {"#CREATEPTR(Ptr, \"LINEAR\", $-8000, 16)", "#ENDIANSWAP(\"TRUE\")"}},
    {"24le", {.bytes = 3}, {"#CREATEPTR(Ptr, \"LINEAR\", $-8000, 24)", "#WRITE(Ptr, $1003)"}},
    {"24be", {.bytes = 3, .big = true}, {"#CREATEPTR(Ptr, \"LINEAR\", $-8000, 24)", "#ENDIANSWAP(\"TRUE\")"}},
    {"32le", {.bytes = 4}, {"#CREATEPTR(Ptr, \"LINEAR\", $-8000, 32)", "#WRITE(Ptr, $1004)"}},
    {"32be", {.bytes = 4, .big = true}, {"#CREATEPTR(Ptr, \"LINEAR\", $-8000, 32)", "#ENDIANSWAP(\"TRUE\")"}},
    {"a stride above the entry's size", {.stride = 5}, {"#WRITE(Ptr, $1005)", "#WRITE(Ptr, $101E)"}},
    // Each text once, in file order, after its entries in the table's order.
    {"a table out of text order",
     {.order = {3, 0, 6, 1, 5, 2, 4}},
     {"//POINTER #1 @ $1002 - STRING #0 @ $400\n#WRITE(Ptr, $1002)\nWelcome to the castle.<END>"}},
    {"several pointers to one text",
     {.order = {0, 1, 2, 3, 1, 4, 5, 6, 3}},
     {"//POINTER #1 @ $1002 - STRING #1 @ $417\n#WRITE(Ptr, $1002)\n"
      "//POINTER #4 @ $1008 - STRING #1 @ $417\n#WRITE(Ptr, $1008)\nOur King awaits.<END>"}},
    // The text starts where the pointer points, the speaker's byte before it as its code.
    {"a byte before each text", {.before = "\x81"}, {"\n<$81>Welcome to the castle.<END>\n"}},
    {"records without end codes",
     {.record = 36},
     {"\nWelcome to the castle." + std::string(14, ' ') + "\n", "\nOur King awaits." + std::string(20, ' ') + "\n"}},
    {"16-bit units", {.wide = true}, {"\nHello, traveler!<END>\n", "#CREATEPTR(Ptr, \"LINEAR\", $-8000, 16)"}},
    // Bytes that are no text of the table between two texts: the next gets a #JMP of its own.
    {"bytes that are no text between texts",
     {.gapAfter = 4},
     {"#JMP($400, $45B)", "\n#JMP($463, $49B)\n"}},
    // Texts of one letter two bytes apart, the first after no end code: the table's first entry
    // is one all the same.
    {"32-bit pointers to texts two bytes apart",
     {.bytes = 4,
      .lines = {"A", "B", "Hello, traveler!", "C", "The Princess is in another castle.", "D", "E",
                "Where is the key?"},
      .beforeFirst = '\xFF'},
     {"//POINTER #0 @ $1000 - STRING #0 @ $400\n#WRITE(Ptr, $1000)\nA<END>\n",
      "//POINTER #1 @ $1004 - STRING #1 @ $402\n#WRITE(Ptr, $1004)\nB<END>\n"}},
    {"texts that start as a command or a comment would",
     {.lines = {"Welcome to the castle.", "#Our King awaits.", "Hello, traveler!",
                "The Princess is in another castle.", "//Thank you for playing!", "Come back soon."}},
     {"\n<$58>Our King awaits.<END>\n", "\n<$59>/Thank you for playing!<END>\n"}},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class DumpShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DumpShapes, GoBackInAsTheyWere) {
  const ShapeCase& c = GetParam();
  Fixture fixture = fixtureOf(c.shape);
  // The signs, for the texts to read as they are written.
  fixture.files.push_back({"signs.tbl", c.shape.wide ? "5400=!\n5500=,\n5600=.\n5800=#\n5900=/\n"
                                                     : "54=!\n55=,\n56=.\n58=#\n59=/\n"});
  fixture.options.tablePath = "signs.tbl";
  fixture.options.overwrite = true;
  const Dumped dumped = dump(fixture);
  ASSERT_EQ(dumped.status, 0) << dumped.told;
  ASSERT_TRUE(dumped.script.has_value());
  EXPECT_EQ(dumped.trip.failure, "") << *dumped.script;
  EXPECT_EQ(dumped.trip.outside, 0u) << *dumped.script;
  for (const std::string& line : c.lines) {
    EXPECT_NE(dumped.script->find(line), std::string::npos) << line << "\n" << *dumped.script;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DumpShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A table's entries of several characters spell the texts, the longest key first; where it gives
// two spellings of the same characters, the one the inserter would not read back is written as its
// codes, so that the script gives back every byte.
TEST(DumpRun, SpellsThroughATablesEntriesOfSeveralCharacters) {
  Fixture fixture = fixtureOf({.pairs = true});
  fixture.files.push_back({"pairs.tbl", "A0=the \nA1=th\n54=!\n55=,\n56=.\n"});
  fixture.options.tablePath = "pairs.tbl";
  fixture.options.overwrite = true;
  const Dumped dumped = dump(fixture);
  ASSERT_EQ(dumped.status, 0) << dumped.told;
  ASSERT_TRUE(dumped.script.has_value());
  EXPECT_EQ(dumped.trip.failure, "") << *dumped.script;
  EXPECT_EQ(dumped.trip.outside, 0u);
  EXPECT_NE(dumped.script->find("\nWelcome to the castle.<END>\n"), std::string::npos) << *dumped.script;
  // "th" of "another" is two codes, which the inserter would spell as A1: its "t" is written as
  // its code.
  EXPECT_NE(dumped.script->find("\nThe Princess is in ano<$4D>her castle.<END>\n"), std::string::npos)
      << *dumped.script;
}

// The ROMs of every shape and layout the generator makes, searched as a user would: where the
// pointer search finds the table the generator wrote, the script goes back in.
TEST(DumpRun, EveryGeneratedShapeGoesBackIn) {
  std::size_t roms = 0, dumped = 0, outside = 0;
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    for (const testing::TextShape shape : testing::kTextShapes) {
      for (const testing::RomLayout layout : testing::kRomLayouts) {
        const std::optional<testing::ShapeRom> rom = testing::makeShapeRom(shape, layout, seed);
        if (!rom) continue;
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << testing::shapeName(shape)
                                          << ", " << testing::layoutName(layout) << ", " << rom->word);
        ++roms;
        Fixture fixture;
        fixture.rom = rom->bytes;
        fixture.wiped.assign(rom->bytes.size(), false);
        for (const auto& [from, to] : rom->texts) mark(fixture.wiped, from, to);
        for (const std::uint64_t at : rom->entryBytes) fixture.wiped[at] = true;
        fixture.options.text = rom->word;
        if (rom->caps != 0) fixture.options.autoCaps = rom->caps;
        fixture.options.makeTable = true;
        fixture.options.dump = true;
        const Dumped run = dump(fixture);
        if (run.status != 0) {
          // The pointer search finds no table for a few texts behind a struct's fields.
          EXPECT_NE(run.told.find("Error: No table of pointers"), std::string::npos) << run.told;
          continue;
        }
        ++dumped;
        ASSERT_TRUE(run.script.has_value());
        EXPECT_EQ(run.trip.failure, "") << *run.script;
        outside += run.trip.outside > 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GE(roms, 170u);
  EXPECT_GE(dumped, roms - 1);
  // Every entry the script writes is one of the table's.
  EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace quorvel

// Tests of the script's text: a script of every kind of entry written in full, and for each kind
// what the tests' inserter writes from it into an empty ROM, the values of the pointers as
// "#CREATEPTR" has them and in the byte order "#ENDIANSWAP" says.
#include "report/atlasscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/atlasinsert.h"

namespace quorvel {
namespace {

std::optional<std::string> aTable(const std::string& name) {
  if (name != "game.tbl") return std::nullopt;
  return std::string("41=A\n42=B\n/00=<END>\n");
}

// Two texts back to back at 0x20, "AB" and "BA" ended by 00, and one at 0x30 after a gap.
AtlasScript threeTexts(std::vector<PointerRule> rules, ScriptPointer::Form form) {
  AtlasScript script;
  script.heading = "Script of game.bin: a test";
  script.tableName = "game.tbl";
  script.rules = std::move(rules);
  script.texts = {{0x20, 3, "AB<END>", {}}, {0x23, 3, "BA<END>", {}}, {0x30, 2, "A<END>", {}}};
  for (std::size_t k = 0; k < 3; ++k) {
    ScriptPointer pointer{k, form, 0x40 + 4 * k, 0x41 + 4 * k, 0x42 + 4 * k, 0};
    if (form == ScriptPointer::Form::kSplit) pointer.high = 0x50 + k;
    script.texts[k].pointers.push_back(pointer);
  }
  return script;
}

std::string inserted(const AtlasScript& script) {
  std::string rom(0x60, '\0');
  const testing::Insertion insertion = testing::insertScript(atlasScriptText(script), rom, aTable);
  EXPECT_EQ(insertion.error, "");
  return rom;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

TEST(AtlasScript, WritesEveryTextAfterItsPointers) {
  AtlasScript script = threeTexts({{-0x7FF0, 16, {}}}, ScriptPointer::Form::kWhole);
  // A second entry to the first text, later in the table.
  script.texts[0].pointers.push_back({3, ScriptPointer::Form::kWhole, 0x4C, 0, 0, 0});
  script.notes = {"POINTER #4 @ $50 points at no text the script can write: left out"};
  EXPECT_EQ(atlasScriptText(script),
            "// Script of game.bin: a test\n"
            "// POINTER #4 @ $50 points at no text the script can write: left out\n"
            "#VAR(Table, TABLE)\n"
            "#ADDTBL(\"game.tbl\", Table)\n"
            "#ACTIVETBL(Table)\n"
            "#VAR(Ptr, CUSTOMPOINTER)\n"
            "#CREATEPTR(Ptr, \"LINEAR\", $-7FF0, 16)\n"
            "#JMP($20, $25)\n"
            "\n"
            "//POINTER #0 @ $40 - STRING #0 @ $20\n"
            "#WRITE(Ptr, $40)\n"
            "//POINTER #3 @ $4C - STRING #0 @ $20\n"
            "#WRITE(Ptr, $4C)\n"
            "AB<END>\n"
            "\n"
            "//POINTER #1 @ $44 - STRING #1 @ $23\n"
            "#WRITE(Ptr, $44)\n"
            "BA<END>\n"
            "\n"
            "#JMP($30, $31)\n"
            "\n"
            "//POINTER #2 @ $48 - STRING #2 @ $30\n"
            "#WRITE(Ptr, $48)\n"
            "A<END>\n");
  const std::string rom = inserted(script);
  EXPECT_EQ(rom.substr(0x20, 6), bytes({0x41, 0x42, 0, 0x42, 0x41, 0}));
  EXPECT_EQ(rom.substr(0x30, 2), bytes({0x41, 0}));
  // The place less the offsetting: 0x20 + 0x7FF0.
  EXPECT_EQ(rom.substr(0x40, 2), bytes({0x10, 0x80}));
  EXPECT_EQ(rom.substr(0x44, 2), bytes({0x13, 0x80}));
  EXPECT_EQ(rom.substr(0x48, 2), bytes({0x20, 0x80}));
  EXPECT_EQ(rom.substr(0x4C, 2), bytes({0x10, 0x80}));
}

struct WidthCase {
  unsigned bits;
  bool big;
  std::int64_t offsetting;
  std::string first;  // the bytes of the pointer to the first text, at 0x20
};

TEST(AtlasScript, WritesValuesOfEachWidthInEitherOrder) {
  // 16 and 24 bits of a base 0x10 below zero; 32 bits of the GBA's 0x8000000 and 16 more.
  const WidthCase cases[] = {
      {16, false, 0x10, bytes({0x10, 0x00})},
      {16, true, 0x10, bytes({0x00, 0x10})},
      {24, false, 0x10, bytes({0x10, 0x00, 0x00})},
      {24, true, 0x10, bytes({0x00, 0x00, 0x10})},
      {32, false, -0x08000010, bytes({0x30, 0x00, 0x00, 0x08})},
      {32, true, -0x08000010, bytes({0x08, 0x00, 0x00, 0x30})},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << (c.big ? "be" : "le"));
    AtlasScript script = threeTexts({{c.offsetting, c.bits, {}}}, ScriptPointer::Form::kWhole);
    script.bigEndian = c.big;
    const std::string text = atlasScriptText(script);
    EXPECT_EQ(text.find("#ENDIANSWAP(\"TRUE\")\n#JMP") != std::string::npos, c.big) << text;
    EXPECT_NE(text.find(", " + std::to_string(c.bits) + ")\n"), std::string::npos) << text;
    EXPECT_EQ(inserted(script).substr(0x40, c.bits / 8), c.first);
  }
}

TEST(AtlasScript, WritesTheRowsOfASplitTable) {
  const AtlasScript script = threeTexts({{-0x8000, 16, {}}}, ScriptPointer::Form::kSplit);
  const std::string text = atlasScriptText(script);
  EXPECT_NE(text.find("//POINTER #1 @ $44 - STRING #1 @ $23\n#WLB(Ptr, $44)\n#WHB(Ptr, $51)\nBA<END>\n"),
            std::string::npos)
      << text;
  const std::string rom = inserted(script);
  EXPECT_EQ(rom.substr(0x40, 1) + rom.substr(0x44, 1) + rom.substr(0x48, 1), bytes({0x20, 0x23, 0x30}));
  EXPECT_EQ(rom.substr(0x50, 3), bytes({0x80, 0x80, 0x80}));
}

// Far pointers of two banks: a rule each, the bank byte the value's third.
TEST(AtlasScript, WritesFarPointersWithTheirBanks) {
  // Bank 3's texts at 0x20 read as 0x4020, bank 5's at 0x30 as 0x4030: value = (bank << 16) +
  // address.
  AtlasScript script = threeTexts({{0x20 - 0x34020, 24, "the texts of bank 3"},
                                   {0x30 - 0x54030, 24, "the texts of bank 5"}},
                                  ScriptPointer::Form::kFar);
  script.texts[2].pointers[0].rule = 1;
  const std::string text = atlasScriptText(script);
  EXPECT_NE(text.find("#VAR(Ptr1, CUSTOMPOINTER)\n#CREATEPTR(Ptr1, \"LINEAR\", $-34000, 24)\n"
                      "// Ptr1: the texts of bank 3\n#VAR(Ptr2, CUSTOMPOINTER)\n"
                      "#CREATEPTR(Ptr2, \"LINEAR\", $-54000, 24)\n// Ptr2: the texts of bank 5\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#WLB(Ptr2, $48)\n#WHB(Ptr2, $49)\n#WBB(Ptr2, $4A)\nA<END>\n"), std::string::npos)
      << text;
  const std::string rom = inserted(script);
  EXPECT_EQ(rom.substr(0x40, 3), bytes({0x20, 0x40, 3}));
  EXPECT_EQ(rom.substr(0x44, 3), bytes({0x23, 0x40, 3}));
  EXPECT_EQ(rom.substr(0x48, 3), bytes({0x30, 0x40, 5}));
}

// The inserter refuses what is no part of the subset, and a text past its #JMP's last byte.
TEST(AtlasScript, TheInserterKeepsToTheSubset) {
  std::string rom(0x60, '\0');
  const std::string head = "#VAR(Table, TABLE)\n#ADDTBL(\"game.tbl\", Table)\n#ACTIVETBL(Table)\n";
  EXPECT_NE(testing::insertScript(head + "#JMP($20, $21)\nABA\n", rom, aTable).error, "");
  EXPECT_NE(testing::insertScript(head + "#AUTOWRITE(Ptr, \"<END>\")\n", rom, aTable).error, "");
  EXPECT_NE(testing::insertScript(head + "#JMP($20, $2F)\nAC\n", rom, aTable).error, "");
  EXPECT_NE(testing::insertScript("#JMP($20, $2F)\nA\n", rom, aTable).error, "");
  EXPECT_EQ(testing::insertScript(head + "// A\n#JMP($20, $2F)\n\nA<$43>\n", rom, aTable).error, "");
  EXPECT_EQ(rom.substr(0x20, 2), "AC");
}

}  // namespace
}  // namespace quorvel

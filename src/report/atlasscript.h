// The script "-dump" writes: the texts of a pointer table in the subset of the Atlas script
// language that Atlas and abcde insert, each text on a line of its own after the entries of the
// table that point at it, so that inserting the script unchanged gives back the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// How the values of pointers follow the places of their texts: the value is the place less
// `offsetting`, kept to its low `bits` bits (16, 24 or 32), as "#CREATEPTR" makes it.
struct PointerRule {
  std::int64_t offsetting = 0;
  unsigned bits = 16;
  std::string note;  // a comment on what the rule stands for, where there are several
};

// An entry of the table, which the script writes again.
struct ScriptPointer {
  enum class Form : std::uint8_t {
    kWhole,  // the value's bytes one after the other: "#WRITE"
    kSplit,  // its low byte and its high byte apart: "#WLB", "#WHB"
    kFar,    // a 16-bit address apart from the bank byte, the third byte of the value: "#WBB"
  };
  std::uint64_t index = 0;  // in the table's order
  Form form = Form::kWhole;
  std::uint64_t at = 0;     // kWhole: the value's first byte; otherwise its low byte
  std::uint64_t high = 0;   // kSplit, kFar: the high byte
  std::uint64_t bank = 0;   // kFar: the bank byte
  std::size_t rule = 0;     // of AtlasScript::rules
};

// A text: its bytes at `at`, spelled as the line that writes them back.
struct ScriptText {
  std::uint64_t at = 0;
  std::uint64_t size = 0;
  std::string line;
  std::vector<ScriptPointer> pointers;  // the entries that point at it, in the table's order
};

struct AtlasScript {
  std::string heading;             // the first comment, after "// "
  std::vector<std::string> notes;  // comments after it
  std::string tableName;           // as "#ADDTBL" names the table
  std::vector<PointerRule> rules;
  bool bigEndian = false;          // the values high byte first: "#ENDIANSWAP"
  std::vector<ScriptText> texts;   // in file order, none overlapping
};

// The name of rule `rule` of `script` in its commands: "Ptr" where there is one, else "Ptr1" on.
std::string pointerName(const AtlasScript& script, std::size_t rule);

// The script's text, its lines ended by '\n': the heading and notes, the table and the pointers
// declared, then each text after the entries that point at it, in file order. Texts that lie
// back to back share a "#JMP" to the first and up to the last byte of the last; where other bytes
// stand between two texts the next gets one of its own, so that inserting the script writes no
// byte but those of the texts and of the table.
std::string atlasScriptText(const AtlasScript& script);

}  // namespace quorvel

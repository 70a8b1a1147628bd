// The script of "-dump" as text.
#include "report/atlasscript.h"

#include <cstdio>

namespace quorvel {
namespace {

// "$1F20"; "$-7FF0" below zero.
std::string address(std::int64_t value) {
  char text[24];
  const std::uint64_t size = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                       : static_cast<std::uint64_t>(value);
  std::snprintf(text, sizeof text, "$%s%llX", value < 0 ? "-" : "",
                static_cast<unsigned long long>(size));
  return text;
}

std::string address(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "$%llX", static_cast<unsigned long long>(value));
  return text;
}

// The entry `pointer` of text `number` at `at`: a comment, then the commands that write it.
std::string entryLines(const AtlasScript& script, const ScriptPointer& pointer,
                       std::size_t number, std::uint64_t at) {
  const std::string name = pointerName(script, pointer.rule);
  std::string lines = "//POINTER #" + std::to_string(pointer.index) + " @ " + address(pointer.at) +
                      " - STRING #" + std::to_string(number) + " @ " + address(at) + "\n";
  switch (pointer.form) {
    case ScriptPointer::Form::kWhole:
      lines += "#WRITE(" + name + ", " + address(pointer.at) + ")\n";
      break;
    case ScriptPointer::Form::kSplit:
    case ScriptPointer::Form::kFar:
      lines += "#WLB(" + name + ", " + address(pointer.at) + ")\n";
      lines += "#WHB(" + name + ", " + address(pointer.high) + ")\n";
      if (pointer.form == ScriptPointer::Form::kFar) {
        lines += "#WBB(" + name + ", " + address(pointer.bank) + ")\n";
      }
      break;
  }
  return lines;
}

}  // namespace

std::string pointerName(const AtlasScript& script, std::size_t rule) {
  return script.rules.size() == 1 ? std::string("Ptr") : "Ptr" + std::to_string(rule + 1);
}

std::string atlasScriptText(const AtlasScript& script) {
  std::string text = "// " + script.heading + "\n";
  for (const std::string& note : script.notes) text += "// " + note + "\n";
  text += "#VAR(Table, TABLE)\n";
  text += "#ADDTBL(\"" + script.tableName + "\", Table)\n";
  text += "#ACTIVETBL(Table)\n";
  for (std::size_t r = 0; r < script.rules.size(); ++r) {
    const PointerRule& rule = script.rules[r];
    const std::string name = pointerName(script, r);
    text += "#VAR(" + name + ", CUSTOMPOINTER)\n";
    text += "#CREATEPTR(" + name + ", \"LINEAR\", " + address(rule.offsetting) + ", " +
            std::to_string(rule.bits) + ")\n";
    if (!rule.note.empty()) text += "// " + name + ": " + rule.note + "\n";
  }
  if (script.bigEndian) text += "#ENDIANSWAP(\"TRUE\")\n";
  for (std::size_t k = 0; k < script.texts.size(); ++k) {
    const ScriptText& one = script.texts[k];
    if (k == 0 || script.texts[k - 1].at + script.texts[k - 1].size != one.at) {
      // A run of texts back to back, up to the last byte of its last.
      std::size_t last = k;
      while (last + 1 < script.texts.size() &&
             script.texts[last].at + script.texts[last].size == script.texts[last + 1].at) {
        ++last;
      }
      const ScriptText& end = script.texts[last];
      if (k > 0) text += "\n";
      text += "#JMP(" + address(one.at) + ", " + address(end.at + end.size - 1) + ")\n";
    }
    text += "\n";
    for (const ScriptPointer& pointer : one.pointers) text += entryLines(script, pointer, k, one.at);
    text += one.line + "\n";
  }
  return text;
}

}  // namespace quorvel

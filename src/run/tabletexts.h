// The texts a pointer table lists, for "-dump": the text at each place its entries point at, up
// to its end code (a record whole), spelled through the table the script names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pointers/filewindow.h"
#include "report/atlasscript.h"
#include "report/scripttext.h"
#include "run/tableentries.h"
#include "text/textpointers.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

struct TableTexts {
  AtlasScript script;        // its heading and its table's name left to the caller
  std::size_t pointers = 0;  // entries written
  Notices notices;           // about the entries left out
};

// The texts at the places `entries` point at, spelled through `table`: each place starts a text,
// once however many entries point there, which runs to its end code, or to the next place, or to
// a byte of the table, whichever comes first; a text that the next follows right after an end
// code runs whole to it (an end code in a struct's fields before the text is no end), and so does
// a record. Where the
// strongest pointer of `report` points before its text's first letter, as many bytes of every
// text are written as codes.
Result<TableTexts, Failure> tableTexts(FileWindow& window, const TableEntries& entries,
                                       const PointerReport& report, const ScriptTable& table,
                                       std::size_t width);

}  // namespace quorvel

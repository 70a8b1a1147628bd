// What "-pointers" does in a run: the text of the reported hit and the pointers to it, searched in
// the file that holds the hit under the base "-base" gives or the file's header tells; and for
// "-all" and "-rank", with a base, the number of pointers to the text of every hit, from a pass of
// its own over the input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/hitfile.h"
#include "input/partscan.h"
#include "pointers/filewindow.h"
#include "run/inputsearch.h"
#include "search/search.h"
#include "table/giventable.h"
#include "text/textpointers.h"
#include "util/result.h"

namespace quorvel {

// The pointer search of one hit, with the file that holds it still open: "-dump" reads the texts
// of the table found from it.
struct HitPointers {
  HitFile file;
  std::unique_ptr<FileWindow> window;  // reads `file`; none where no pointers were searched for
  PointerSetup setup;
  PointerReport report;  // its notices say why not, where nothing was searched
};

// The text that holds `hit` (of spelling `search`, at `place` of `input`) and the pointers to it,
// in the file that holds the hit; none, with a warning, where it lies in a disc image outside
// every file of its file system.
Result<HitPointers> findHitPointers(const Input& input, const Search& search,
                                    const GivenTable* given, std::optional<std::int64_t> base,
                                    const PartHit& hit);

// The lines the report of a hit gains, and what was met on the way.
struct PointerLines {
  std::string text;
  Notices notices;
};

// The report's lines of the text that holds `hit` (of spelling `search`, at `place` of `input`)
// and of the pointers to it: "Base: ..." where a header gives the base, "Text: ...", then
// "Pointer: ..." lines or "Pointers: none found.".
Result<PointerLines> reportPointers(const Input& input, const Search& search,
                                    const GivenTable* given, std::optional<std::int64_t> base,
                                    const PartHit& hit);

// The number of pointers to the text of each hit of an input, counted by the file that holds it.
class InputPointerCounts {
 public:
  // Counts under the base `base`, or where none is given, the one each file's header tells (a
  // file with none counts nothing).
  InputPointerCounts(const Search& search, const GivenTable* given,
                     std::optional<std::int64_t> base);
  ~InputPointerCounts();
  InputPointerCounts(const InputPointerCounts&) = delete;
  InputPointerCounts& operator=(const InputPointerCounts&) = delete;

  // Reads every hit of `search`'s input and counts the pointers to their texts: the failure that
  // ends the run (of a ROM file; a part of a folder or disc image that cannot be read is told and
  // counts nothing).
  Status count(const InputSearch& search);

  // The number of pointers to the text of the hit at `place`, one count() found.
  std::uint64_t of(const HitPlace& place) const;

 private:
  struct Group;
  // Ends the counting of the hits of one file.
  Status finish(Group& group);

  const Search& search_;
  const GivenTable* given_;
  std::optional<std::int64_t> base_;
  std::vector<std::unique_ptr<Group>> groups_;  // in the order of their first hits
};

}  // namespace quorvel

// The list of "-all": a line per occurrence with its number, its offset and a preview of the text
// around it, read through the table that occurrence implies, then the count.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/output.h"
#include "rom/romscan.h"
#include "search/implied.h"
#include "search/search.h"
#include "table/tabledecoder.h"
#include "util/result.h"

namespace quorvel {

// Bytes of the file shown on either side of an occurrence: 16 bytes, or 8 units of 16 bits.
inline constexpr std::size_t kPreviewBytes = 16;

// Puts the list's lines together. Lines are made by hand into one buffer, grown to the longest a
// line can be: with millions of hits, formatted printing would be what the run waits for. A
// preview through a given table is as long as its texts make it, and is put together first.
class ListLines {
 public:
  // With `table`, previews are read through it first, and through the hit's own table where it
  // has no key.
  explicit ListLines(const Search& search, const TableDecoder* table = nullptr)
      : ListLines(std::span<const Search>(&search, 1), table) {}
  // For the spellings of a search: each hit is read through the table its own spelling implies.
  ListLines(std::span<const Search> spellings, const TableDecoder* table)
      : spellings_(spellings),
        search_(&spellings.front()),
        table_(table),
        glyphs_(spellings.front()) {}

  // "N: 0xOFFSET (OFFSET)  "PREVIEW"\n" for occurrence number `number`, of spelling `spelling`,
  // with "score S  " in front of the preview when a score is given and "pointers P  " when a
  // number of pointers is, "PLACE " in front of the offset when a place is (the file of a
  // folder), and " AFTER" behind it when that is (the file of a disc and the offset in it);
  // valid until the next call.
  std::string_view line(std::uint64_t number, const Occurrence& occurrence,
                        std::optional<std::int32_t> score = std::nullopt,
                        std::optional<std::uint64_t> pointers = std::nullopt,
                        std::size_t spelling = 0, std::string_view place = {},
                        std::string_view after = {});

  // The same line without its number and the ": " after it: what a thread that does not know
  // the number puts together, for the one that writes the list.
  std::string_view lineAfterNumber(const Occurrence& occurrence, std::optional<std::int32_t> score,
                                   std::optional<std::uint64_t> pointers, std::size_t spelling,
                                   std::string_view place, std::string_view after);

  // Writes `number` and ": " at `out`, as a line begins; returns the end.
  static char* putLineNumber(char* out, std::uint64_t number);

 private:
  std::string_view compose(std::optional<std::uint64_t> number, const Occurrence& occurrence,
                           std::optional<std::int32_t> score,
                           std::optional<std::uint64_t> pointers, std::size_t spelling,
                           std::string_view place, std::string_view after);
  // A character of a preview in UTF-8: at most 4 bytes.
  struct Shown {
    char bytes[4];
    std::uint8_t size;
  };

  // Makes the glyphs of the bytes for `basis` unless they are the ones made last, and the byte
  // table from them when they serve a second hit.
  void readBytesWith(const HitBasis& basis);
  // Writes the preview of the units in `bytes` from `from` on, read with `basis` (and for bytes
  // with the byte table made for it), at `out`.
  char* putUnits(char* out, const ByteRun& bytes, std::size_t from, const HitBasis& basis);
  // The whole preview of `occurrence` read through the given table, into preview_: as long as
  // the table's texts make it.
  void previewThroughTable(const Occurrence& occurrence, const HitBasis& basis);

  std::span<const Search> spellings_;
  const Search* search_;  // the spelling of the hit being put together
  const TableDecoder* table_;
  std::string line_;
  std::string preview_;
  // Bytes are read through the characters their glyphs show, made again with the glyphs.
  ByteGlyphs glyphs_;
  bool byteTableMade_ = false;   // for the glyphs made last
  bool byteTableAscii_ = false;  // every entry one byte: asciiTable_ holds them
  std::array<Shown, 256> byteTable_{};
  std::array<char, 256> asciiTable_{};
};

// Lists every occurrence the scan finds into `out`, stopping at the first failed write: the
// number listed, or the failure to read the ROM after the lines before it. The scan is of
// `spellings`, or of `search` alone. With `pointers`, each line gives the number of pointers to
// its hit's text.
class PointerCounts;
Result<std::uint64_t> listOccurrences(const Search& search, const TableDecoder* table,
                                      RomScan& scan, Output& out,
                                      const PointerCounts* pointers = nullptr);
Result<std::uint64_t> listOccurrences(std::span<const Search> spellings, const TableDecoder* table,
                                      RomScan& scan, Output& out,
                                      const PointerCounts* pointers = nullptr);

}  // namespace quorvel

// The pointer search of a generated ROM, as a run of the tool does it.
#include "support/shapepointers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <span>

#include "pointers/filewindow.h"
#include "pointers/systembase.h"
#include "scan/scan.h"
#include "search/compile.h"

namespace quorvel::testing {

std::optional<ShapePointers> searchShapePointers(const ShapeRom& rom, const std::string& path) {
  std::ofstream(path, std::ios::binary)
      .write(rom.bytes.data(), static_cast<std::streamsize>(rom.bytes.size()));
  const Search search =
      wordSearch(rom.word, {}, rom.caps != 0 ? std::optional<char>(rom.caps) : std::nullopt);
  const auto* data = reinterpret_cast<const std::uint8_t*>(rom.bytes.data());
  std::uint64_t remaining = 1;
  const std::optional<std::size_t> at = scanReference(search, data, rom.bytes.size(), remaining);
  if (!at) return std::nullopt;
  Occurrence hit;
  hit.offset = *at;
  hit.bytes.assign(data + *at, data + *at + search.cells.size());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  FileWindow window(file, rom.bytes.size());
  const std::span<const std::uint8_t> head(data, std::min<std::size_t>(rom.bytes.size(), kSystemHeadBytes));
  ShapePointers found{{systemBase(head, rom.bytes.size()), rom.bytes.size()}, search.unit, {}, {}};
  auto report = findPointers(search, nullptr, found.setup, window, hit);
  if (report.ok()) found.report = std::move(report).value();
  if (found.setup.rule.known()) {
    PointerCounts counts(search, nullptr, found.setup, window);
    std::FILE* scanned = std::fopen(path.c_str(), "rb");
    const bool failed = scanned == nullptr || !counts.count(scanned).ok();
    if (scanned != nullptr) std::fclose(scanned);
    if (!failed) found.counted = counts.of(hit.offset);
  }
  std::fclose(file);
  return found;
}

}  // namespace quorvel::testing

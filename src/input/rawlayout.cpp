// The sectors of a raw range told from their headers, blocks of them on several threads.
#include "input/rawlayout.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "input/cdsector.h"
#include "input/partscan.h"
#include "platform/platform.h"
#include "util/sliceworkers.h"

namespace quorvel {
namespace {

// Sectors read at once: about 1 MiB.
constexpr std::size_t kSectorsPerBlock = 448;

// What a sector is, as the scan of its range takes it.
enum class Seen : std::uint8_t { kData, kForm2, kNoData, kCut };

}  // namespace

Result<RawLayout> readRawLayout(std::FILE* file, const PartRange& range, unsigned threads) {
  const std::uint64_t sectors = (range.end - range.start + kRawSectorBytes - 1) / kRawSectorBytes;
  std::vector<Seen> seen(static_cast<std::size_t>(sectors));
  const std::uint64_t blocks = (sectors + kSectorsPerBlock - 1) / kSectorsPerBlock;
  SliceWorkers workers(std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(
                                                                    std::min<std::uint64_t>(blocks, 64)))));
  std::vector<std::optional<SystemError>> failures(workers.threads());
  // The headers of a block of sectors, told.
  struct Tell {
    std::vector<Seen>* seen;
    const std::uint8_t* bytes;
    std::uint64_t first;
    std::size_t size;
  };
  auto tell = [](const Tell* context) {
    const Tell& block = *context;
    for (std::size_t at = 0; at < block.size; at += kRawSectorBytes) {
      const std::size_t bytes = std::min(kRawSectorBytes, block.size - at);
      const SectorLayout layout =
          sectorLayout({block.bytes + at, std::min(bytes, kSectorHeaderBytes)});
      Seen& sector = (*block.seen)[static_cast<std::size_t>(block.first + at / kRawSectorBytes)];
      if (layout.kind == SectorKind::kNoData || bytes <= layout.dataStart) {
        // A last sector cut too short to hold data is told when the image is opened.
        sector = bytes < kRawSectorBytes ? Seen::kCut : Seen::kNoData;
      } else {
        sector = layout.kind == SectorKind::kMode2Form2 ? Seen::kForm2 : Seen::kData;
      }
    }
  };
  // Each block is read and its headers told: a mapping would cost less copying, but a range
  // mapped while several threads fault its pages in is slower than reading it.
  workers.run([&](std::size_t k) {
    std::vector<std::uint8_t> raw(kSectorsPerBlock * kRawSectorBytes);
    for (std::uint64_t block = k; block < blocks && !failures[k]; block += workers.threads()) {
      const std::uint64_t first = block * kSectorsPerBlock;
      const std::uint64_t from = range.start + first * kRawSectorBytes;
      const auto want = static_cast<std::size_t>(
          std::min<std::uint64_t>(raw.size(), range.end - from));
      const auto read = platform::readFileAt(file, from, raw.data(), want);
      if (!read.ok()) {
        failures[k] = systemError("Copying ROM into RAM", read.error().code);
        return;
      }
      if (read.value() < want) {
        failures[k] = SystemError{"Copying ROM into RAM", "File shrank while being read"};
        return;
      }
      Tell told{&seen, raw.data(), first, want};
      tell(&told);
    }
  });
  for (auto& failure : failures) {
    if (failure) return std::move(*failure);
  }
  RawLayout layout;
  layout.forms.restart(range.firstSector);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    layout.forms.tell(seen[i] == Seen::kForm2);
    if (seen[i] == Seen::kNoData && !layout.firstNoData) layout.firstNoData = range.firstSector + i;
  }
  return layout;
}

Status readRawLayouts(Input& input, std::uint64_t bytes, unsigned threads) {
  for (std::size_t part = 0; part < input.parts.size(); ++part) {
    InputPart& held = input.parts[part];
    bool wanted = false;
    for (const PartRange& range : held.ranges) {
      wanted = wanted || (range.raw && range.end - range.start > 2 * bytes);
    }
    if (!wanted) continue;
    QUORVEL_TRY_TAKE(opened, openPartFile(input, part));
    std::FILE* file = opened.file;
    held.layouts.resize(held.ranges.size());
    for (std::size_t r = 0; r < held.ranges.size(); ++r) {
      const PartRange& range = held.ranges[r];
      if (!range.raw || range.end - range.start <= 2 * bytes) continue;
      auto layout = readRawLayout(file, range, threads);
      if (!layout.ok()) {
        if (input.partPrefix()) layout.error().prefix = held.path;
        return std::move(layout).error();
      }
      held.layouts[r] = std::make_shared<const RawLayout>(std::move(layout).value());
    }
  }
  return {};
}

}  // namespace quorvel

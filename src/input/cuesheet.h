// Cue sheets, as disc dumps name their image files and tracks: the data tracks to search and
// where each lies in its file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/message.h"
#include "util/result.h"

namespace quorvel {

enum class TrackMode : std::uint8_t {
  kAudio,       // AUDIO: skipped
  kMode1Raw,    // MODE1/2352: raw sectors
  kMode2Raw,    // MODE2/2352: raw sectors, Form 1 and Form 2
  kMode1Plain,  // MODE1/2048: the user data alone, 2,048 bytes a sector
};

// Text of a sheet (a word, a file's name) as a message shows it: cut short past `most` bytes
// (where a character starts) with "...", control characters as '?', so that neither a binary
// file named ".cue" nor escape sequences reach the terminal.
std::string shownCueText(std::string_view text, std::size_t most);

// The bytes a sector of the mode takes in its file.
std::uint64_t sectorBytes(TrackMode mode);

struct CueTrack {
  int number = 0;
  TrackMode mode = TrackMode::kAudio;
  std::uint64_t start = 0;  // its first INDEX, in sectors from the start of its file
};

struct CueFile {
  std::string name;  // as the sheet writes it
  std::vector<CueTrack> tracks;
};

struct CueSheet {
  std::vector<CueFile> files;  // in the order the sheet names them
};

// Reads the cue sheet `text`; `sheetName` names it in the errors ("game.cue, line 3: ...").
// Lines end at CR, LF or CR LF. Every line must be one the sheet may hold (FILE, TRACK, INDEX, and the ones that describe the
// disc: REM, TITLE, PERFORMER, SONGWRITER, CATALOG, CDTEXTFILE, FLAGS, ISRC, PREGAP, POSTGAP);
// tracks must be of a mode above, at most 99 of them, INDEX times must rise within a file, and
// the sheet must name at least one data track.
Result<CueSheet, UserError> parseCueSheet(std::string_view text, std::string_view sheetName);

// A stretch of a data track in its file: bytes [start, end), its first sector's number.
struct TrackRange {
  TrackMode mode = TrackMode::kMode1Raw;
  int number = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t firstSector = 0;
};

// Where the data tracks of `file` lie in a file of `size` bytes: each from its first index to
// the next track's, the last to the end of the file. Tracks that start past the end are left out.
std::vector<TrackRange> dataTrackRanges(const CueFile& file, std::uint64_t size);

}  // namespace quorvel

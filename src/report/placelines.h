// A hit's place in words: the lines a report gives around its "Offset:" line (the file of a
// folder, the sector of a raw image, the file of the disc) and what a line of "-all" names.
#pragma once

#include <string>

#include "input/input.h"

namespace quorvel {

// The lines before "Offset:": "File: DATA/EV001.BIN" in a folder, "Image: game (Track 2).bin"
// for a cue sheet of several files; empty otherwise.
std::string linesBeforeOffset(const Input& input, const HitPlace& place);

// The lines after it: "Sector: 1234, byte 0x6A3 (1699)" in raw sectors, "File: /DATA/EV001.BIN
// at 0x6A3 (1699)" in a file of the disc, "Stream: LZ10, 3200 bytes to 8192; the hit at 0x1C2
// (450)" in a stream's data.
std::string linesAfterOffset(const HitPlace& place);

// What a line of "-all" names before the offset: the part's name where the input names parts,
// empty otherwise.
std::string listedPlace(const Input& input, const HitPlace& place);

// What a line of "-all" names after the offset: the file of the disc's file system that holds the
// hit and the offset in it ("/DATA/EV001.BIN 0x815 (2069)"), then the stream whose data holds it
// and the place in the data ("LZ10+0x1C2 (450)"); empty elsewhere.
std::string listedAfterOffset(const HitPlace& place);

// A name as the reports show it: a control character (a line end in a file name, say) as '?',
// so that every report keeps its lines.
std::string shownName(const std::string& name);

}  // namespace quorvel

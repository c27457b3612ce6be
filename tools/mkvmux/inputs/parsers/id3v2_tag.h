// The text of an ID3v2 tag (versions 2.2, 2.3 and 2.4) that a file's tags
// carry: title, artist, album and date (TIT2, TPE1, TALB, TDRC or TYER;
// TT2, TP1, TAL, TYE in version 2.2), as TITLE, ARTIST, ALBUM and DATE,
// each value converted to UTF-8 from the frame's encoding (ISO-8859-1,
// UTF-16 with a byte-order mark, UTF-16BE, UTF-8). A frame of several
// values gives one tag per value.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_ID3V2_TAG_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_ID3V2_TAG_H

#include <vector>

#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

constexpr size_t kId3v2HeaderSize = 10;

struct CId3v2Text {
    std::vector<CTrackTag> tags;
    size_t pictures = 0;  // attached pictures (APIC, PIC), which become no tag
    bool damaged = false; // a frame ran past the tag, or the tag past the bytes
};

// The tag at the start of `bytes` ("ID3" and its header); nothing when
// there is none. Compressed and encrypted frames are left out.
CId3v2Text parse_id3v2_text(CByteView bytes);

#endif

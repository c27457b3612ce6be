// The frame that opens many MP3 files without audio in it: the Xing or
// "Info" tag (or the VBRI tag) an encoder writes, and behind a Xing tag
// often the LAME tag with the encoder delay and padding, in samples, that
// a decoder leaves out at the start and the end.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_MP3_INFO_FRAME_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_MP3_INFO_FRAME_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

struct CMp3InfoFrame {
    bool present = false; // the frame is a tag frame, not audio
    bool has_gap_info = false;
    uint32_t delay = 0;   // samples at the start
    uint32_t padding = 0; // samples at the end
};

// Reads a layer 3 frame (its 4-byte header included).
CMp3InfoFrame read_mp3_info_frame(CByteView frame);

#endif

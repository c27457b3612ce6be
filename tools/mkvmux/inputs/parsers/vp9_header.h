// VP9 frames: the superframe index that packs several frames into one
// packet, and the first fields of a frame's uncompressed header (key
// frame or not, and of a key frame the profile, bit depth, subsampling and
// size).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_VP9_HEADER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_VP9_HEADER_H

#include <cstdint>
#include <optional>

#include "codecs/bitstream/colour_fields.h"

#include "tools/mkvmux/inputs/parsers/byte_view.h"

struct CVp9FrameInfo {
    bool key = false; // a key frame (not one shown again)
    uint32_t profile = 0;
    // Of a key frame:
    uint32_t bit_depth = 8;
    uint32_t colour_space = 0; // CS_UNKNOWN
    bool full_range = false;
    bool subsampling_x = true;
    bool subsampling_y = true;
    int32_t width = 0;
    int32_t height = 0;
};

// The first frame of a packet: the whole packet, or the first frame its
// superframe index names. Throws CInputError when the index does not fit.
CByteView first_vp9_frame(CByteView packet);
// Reads the uncompressed header of a frame; throws CInputError when it is
// no VP9 frame header.
CVp9FrameInfo parse_vp9_frame(CByteView frame);

// The colour a key frame states: its bit depth and subsampling, its range
// and the ITU-T H.273 codes its colour space stands for (BT.709: primaries,
// transfer and matrix; BT.2020: primaries and matrix, as its transfer may be
// PQ or HLG; BT.601: the matrix; sRGB: all three, full range). Nothing when
// it is of unknown colour space and limited range, as most streams are.
std::optional<CVideoColour> vp9_frame_colour(const CVp9FrameInfo &frame);

#endif

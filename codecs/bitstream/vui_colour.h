// The colour an H.264 or HEVC sequence parameter set states: its bit depth
// and chroma format, and from its VUI the range, the colour description and
// the chroma location.
#ifndef MATROSKAENC_CODECS_BITSTREAM_VUI_COLOUR_H
#define MATROSKAENC_CODECS_BITSTREAM_VUI_COLOUR_H

#include <cstdint>
#include <optional>

#include "codecs/bitstream/colour_fields.h"
#include "codecs/bitstream/vui_fields.h"

// Nothing when the VUI gives neither a video signal type nor a chroma
// location (a stream that describes no colour of its own).
std::optional<CVideoColour> vui_colour(const CVuiStart &vui, uint32_t chroma_format_idc,
                                       uint32_t bit_depth_luma_minus8);

// Chroma subsampling of a chroma_format_idc (1 4:2:0, 2 4:2:2, 3 4:4:4);
// nothing for monochrome (0).
void add_chroma_subsampling(uint32_t chroma_format_idc, CVideoColour &colour);

#endif

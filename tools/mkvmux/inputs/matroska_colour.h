// The Colour element of a Matroska or WebM input's video track, as the
// plug-in's colour keys take it: each field whose value the format and
// ITU-T H.273 allow (Range limited or full, defined codes, chromaticities
// from 0 to 1, the mastering display's eight chromaticities together and
// both luminances, the smaller not above the larger); any other is left
// out with a warning.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_COLOUR_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_COLOUR_H

#include <cstdint>
#include <vector>

#include "codecs/bitstream/colour_fields.h"

CVideoColour matroska_colour(const std::vector<uint8_t> &payload);

#endif

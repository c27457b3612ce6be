// Vorbis comments, as Vorbis and Theora comment headers, OpusTags and a
// FLAC VORBIS_COMMENT block hold them: a vendor string, then a count of
// "NAME=value" entries, each behind its 32-bit little-endian length.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_VORBIS_COMMENTS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_VORBIS_COMMENTS_H

#include <vector>

#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

struct CVorbisComments {
    std::vector<CTrackTag> tags; // names upper case, in their order
    size_t pictures = 0;         // cover pictures left out (METADATA_BLOCK_PICTURE, COVERART)
    bool truncated = false;      // the list ends before its count says
};

// The comments of a list that starts at the vendor string's length. An
// entry without '=' or with an empty name is left out; the list stops at
// the first entry that does not fit the bytes.
CVorbisComments parse_vorbis_comments(CByteView list);

#endif

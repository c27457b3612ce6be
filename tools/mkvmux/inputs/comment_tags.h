// A track's tags from the comments its input carries (Vorbis comments, an
// ID3v2 tag), with a warning for what is left out of them.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_COMMENT_TAGS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_COMMENT_TAGS_H

#include <vector>

#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/parsers/id3v2_tag.h"
#include "tools/mkvmux/inputs/parsers/vorbis_comments.h"

// `where` names the comments in the warnings ("the Vorbis comment header").
std::vector<CTrackTag> comment_tags(const CVorbisComments &comments, const char *where);
std::vector<CTrackTag> comment_tags(const CId3v2Text &text);

// A warning for cover pictures of the input (FLAC PICTURE blocks), which
// become no tag.
void warn_of_pictures(size_t pictures);

#endif

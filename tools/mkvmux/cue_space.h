// The room a file mkvmux writes keeps at its head for the Cues, so that
// they come before the clusters (a player seeking over HTTP then reads them
// with the head, not from the file's end). A dry run of the whole mux into
// a discarding output, with the plug-in's default room, tells how many cue
// points the file gets: Cues that do not fit that room follow the last
// cluster there, where the dry run keeps and counts them. Inputs that
// cannot be read twice (a pipe) are not counted: their files get room for
// kUncountedCuePoints.
#ifndef MATROSKAENC_TOOLS_MKVMUX_CUE_SPACE_H
#define MATROSKAENC_TOOLS_MKVMUX_CUE_SPACE_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// An hour of video with a key frame every second, or five of audio.
constexpr int64_t kUncountedCuePoints = 3600;

// The option's value for room enough for `cue_points` (within the
// plug-in's bounds); 0 (the plug-in's default) for none.
int64_t reserved_space_for(int64_t cue_points);

// The cue points of the Cues element that `tail` (the bytes a dry run
// kept from its last cluster's end on) starts with; 0 when it starts with
// none, as when the Cues fitted into the default room.
int64_t count_cue_points(CByteView tail);

#endif

// The tags of a Matroska or WebM input, from the Tags elements before its
// first cluster: those of the whole file (a Tag whose Targets name no
// track, edition, chapter or attachment) and each track's (by its
// TrackUID), at the level of a whole file (TargetTypeValue 50, the one
// mkvmux writes), the SimpleTags' names and strings in their order. The
// statistics of an earlier mux are left out: they describe that file.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_TAGS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_TAGS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

struct CMatroskaTags {
    std::vector<CTrackTag> file;
    std::vector<std::pair<uint64_t, std::vector<CTrackTag>>> tracks; // by TrackUID
    size_t left_out = 0; // tags of other levels or targets
};

// `elements`: Tags elements whole, one after the other.
CMatroskaTags read_matroska_tags(CByteView elements);

// The tags of the track with that UID.
std::vector<CTrackTag> track_tags(const CMatroskaTags &tags, uint64_t uid);

#endif

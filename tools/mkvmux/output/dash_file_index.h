// What a DASH manifest says of one WebM file mkvmux wrote, read back from
// the file itself: the byte ranges of its initialisation part (from the
// start to the end of Tracks) and of its Cues, its times, its one track's
// codec and picture or sound, and the subsegments its cue points begin.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_FILE_INDEX_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_FILE_INDEX_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// A byte range, both ends included (as a manifest gives it).
struct CByteRange {
    uint64_t first = 0;
    uint64_t last = 0;
};

struct CSubsegment {
    int64_t start_ns = 0;
    uint64_t offset = 0; // of its first cluster, in the file
    uint64_t size = 0;
};

struct CDashFileIndex {
    uint64_t file_size = 0;
    CByteRange initialization;
    CByteRange cues;
    bool cues_in_front = false; // before the first cluster
    int64_t duration_ns = 0;    // the Segment's Duration: what plays, a codec's delay left out
    int64_t codec_delay_ns = 0;
    int64_t end_trim_ns = 0; // the DiscardPadding of the last subsegment's blocks
    // Where the blocks end on the time line a MediaSource buffers them on:
    // a codec's delay is at its start there, and a block's discarded end
    // is buffered too (Chromium keeps it), so Duration and both.
    int64_t end_ns() const { return duration_ns + codec_delay_ns + end_trim_ns; }
    int64_t date_utc_ns = 0; // DateUTC as written (ns since 2001); 0: none
    std::string codec_id;
    std::vector<uint8_t> codec_private;
    uint64_t width = 0; // video
    uint64_t height = 0;
    double sampling_frequency = 0; // audio
    uint64_t channels = 0;
    std::vector<CSubsegment> subsegments;
};

// Reads the file's head; throws CInputError naming what is missing (no
// Segment, Info, Tracks or Cues, a track count other than one).
CDashFileIndex read_dash_file_index(CByteView file);

#endif

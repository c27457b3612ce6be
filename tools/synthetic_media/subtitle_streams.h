// Subtitle streams in the form a host hands them over: plain UTF-8 cues,
// SSA/ASS dialogue lines and WebVTT cues.
#ifndef MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_SUBTITLE_STREAMS_H
#define MATROSKAENC_TOOLS_SYNTHETIC_MEDIA_SUBTITLE_STREAMS_H

#include <string>
#include <vector>

#include "tools/synthetic_media/encoded_stream.h"

namespace synthetic_media {

struct CCue {
    int64_t start_ms;
    int64_t end_ms;
    std::string text; // UTF-8; SSA/ASS override tags pass through as they are
};

// One packet per cue, its text as it is; duration_ms is the cue's duration.
CEncodedStream text_subtitles(const std::vector<CCue> &cues);
// The same cues as "Dialogue:" lines behind an ASS script header.
CEncodedStream ass_subtitles(const std::vector<CCue> &cues);
// The same cues as WebVTT packets (identifier line, settings line, text)
// behind a WebVTT header block with a STYLE block; every other cue has an
// identifier and settings, and the first a NOTE block in front.
CEncodedStream webvtt_subtitles(const std::vector<CCue> &cues);

} // namespace synthetic_media

#endif

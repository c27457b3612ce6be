// Subtitle streams for the conformance files, in the form a host hands
// them over: plain UTF-8 cues and SSA/ASS dialogue lines.
#ifndef MATROSKAENC_TESTS_CONFORMANCE_SUBTITLE_STREAMS_H
#define MATROSKAENC_TESTS_CONFORMANCE_SUBTITLE_STREAMS_H

#include "tests/conformance/generator/encoded_stream.h"

namespace conformance {

// Three cues within the first 4 s; duration_ms is each cue's duration.
EncodedStream text_subtitles();
// The same cues as "Dialogue:" lines behind an ASS script header.
EncodedStream ass_subtitles();

} // namespace conformance

#endif

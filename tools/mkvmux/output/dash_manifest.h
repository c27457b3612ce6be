// The DASH manifest (MPD) of a presentation of WebM files, one track each,
// and side-car WebVTT files: static, of the WebM on-demand profile, each
// media file a Representation with a SegmentBase that gives the byte range
// of its initialisation part and of its Cues (the index of its
// subsegments). Representations of one content type, codec and language
// share an AdaptationSet, so that a player may switch among them.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_MANIFEST_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_MANIFEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/output/dash_file_index.h"

enum class EDashContent { video, audio, text };

struct CDashRepresentation {
    EDashContent content = EDashContent::video;
    std::string id;
    std::string file; // its name, beside the manifest
    std::string codecs;
    std::string language; // empty: none given
    uint64_t bandwidth = 0;
    uint64_t width = 0; // video
    uint64_t height = 0;
    uint64_t sampling_rate = 0; // audio
    uint64_t channels = 0;
    CByteRange initialization; // media files
    CByteRange index;
};

struct CDashManifest {
    int64_t duration_ns = 0;   // the end of the longest representation
    int64_t min_buffer_ns = 0; // the longest subsegment
    std::vector<CDashRepresentation> representations;
};

std::string mpd_text(const CDashManifest &manifest);
// An xs:duration of whole milliseconds, rounded up: "PT12.345S".
std::string mpd_duration(int64_t ns);

#endif

// What an input states about a track besides its codec, as a container's
// track entry gives it: language, name, flags, seek pre-roll and colour. Inputs
// without such entries (elementary streams) state none of it.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_TRACK_METADATA_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_TRACK_METADATA_H

#include <cstdint>
#include <string>
#include <vector>

// Duration of a track whose input states none.
constexpr int64_t kUnknownDurationMs = -1;

struct CTrackMetadata {
    std::string language;      // ISO 639-2 as the input has it; empty: not stated
    std::string name;          // UTF-8; empty: none
    bool states_flags = false; // the three flags below come from the input
    bool default_track = true;
    bool forced = false;
    bool enabled = true;
    int64_t seek_preroll_ns = 0; // what it decodes before a seek target
    // The payload of a Matroska Colour element as read (matrix, range,
    // transfer, primaries, mastering metadata), kept for a writer of
    // colour; empty when the input has none.
    std::vector<uint8_t> colour;
    int64_t duration_ms = kUnknownDurationMs; // as the input states it
    std::string webvtt_kind; // a WebVTT track's kind ("captions"); empty: subtitles
    // Why the track cannot be muxed (a codec the plug-in cannot write);
    // empty when it can.
    std::string unusable;
};

#endif

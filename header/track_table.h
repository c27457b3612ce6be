// What the packet writer keeps of each track the header wrote: its number
// and what its packets need before they become blocks.
#ifndef MATROSKAENC_HEADER_TRACK_TABLE_H
#define MATROSKAENC_HEADER_TRACK_TABLE_H

#include <cstdint>
#include <vector>

// How a stream's packets reach the file.
enum class EPayloadForm {
    as_given,          // the packet's bytes unchanged
    annex_b,           // Annex-B NAL units, stored length-prefixed
    av1_temporal_unit, // an AV1 temporal unit, stored without temporal delimiters
    webvtt_cue_text,   // a WebVTT cue: its text in the block, the rest in BlockAdditions
    webvtt_block,      // a WebVTT cue: identifier, settings and text in the block
};

struct CTrack {
    uint64_t number = 0;    // TrackNumber
    int32_t media_type = 0; // HOST_MEDIA_*
    uint32_t codec_id = 0;  // host codec identifier
    EPayloadForm payload_form = EPayloadForm::as_given;
    uint64_t codec_delay_ns = 0; // CodecDelay: what a decoder drops at the start
    // Every block is a cue point carrying its duration (WebVTT cues).
    bool indexes_every_block = false;
};

// One entry per host stream, in stream order.
using CTrackTable = std::vector<CTrack>;

#endif

// What the packet writer keeps of each track the header wrote: its number
// and what its packets need before they become blocks.
#ifndef MATROSKAENC_HEADER_TRACK_TABLE_H
#define MATROSKAENC_HEADER_TRACK_TABLE_H

#include <cstdint>
#include <vector>

#include "codecs/codec_table.h"
#include "codecs/payload_form.h"

struct CTrack {
    uint64_t number = 0;              // TrackNumber; 0 for an attachment stream, no track
    int32_t media_type = 0;           // HOST_MEDIA_*
    uint32_t codec_id = 0;            // host codec identifier
    const CCodecRow *codec = nullptr; // its row; nullptr for a codec carried by tag
    EPayloadForm payload_form = EPayloadForm::as_given;
    uint64_t codec_delay_ns = 0; // CodecDelay: what a decoder drops at the start
    uint64_t uid = 0;            // TrackUID; 0 for an attachment stream
    // Every block is a cue point carrying its duration, as its row says.
    bool indexes_every_block = false;
};

// One entry per host stream, in stream order (attachment streams included,
// so that a packet's stream index finds its entry).
using CTrackTable = std::vector<CTrack>;

#endif

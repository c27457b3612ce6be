// What a codec gives its track entry besides the CodecPrivate: the Audio
// element's rates, the codec's own timing and the identity of a codec that
// names its own CodecID and track type.
#ifndef MATROSKAENC_CODECS_TRACK_FIELDS_H
#define MATROSKAENC_CODECS_TRACK_FIELDS_H

#include <cstdint>

// The Audio element's rates.
struct CAudioRates {
    double sampling_frequency = 0.0;
    double output_sampling_frequency = 0.0; // 0: not written
};

// The delay a decoder drops at the start and the time it needs to converge
// after a seek, for a codec that states them itself.
struct CCodecTiming {
    uint64_t codec_delay_ns = 0;
    uint64_t seek_pre_roll_ns = 0;
};

// The CodecID, track type and MaxBlockAdditionID of a codec that names its
// own, and whether its track has a CodecPrivate.
struct CTrackIdentity {
    const char *codec_id = nullptr;
    bool metadata_track = false; // a metadata track (0x21), else a subtitle track
    uint64_t max_block_addition_id = 0;
    bool codec_private = true;
};

#endif

// What a codec gives its track entry besides the CodecPrivate: the Audio
// element's rates and the codec's own timing.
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

#endif

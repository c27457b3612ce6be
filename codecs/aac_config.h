// AAC's AudioSpecificConfig: the sampling frequencies it carries, which the
// Audio element states instead of the host's rate.
#ifndef MATROSKAENC_CODECS_AAC_CONFIG_H
#define MATROSKAENC_CODECS_AAC_CONFIG_H

#include <cstddef>
#include <cstdint>

#include "codecs/track_fields.h"
#include "matroskaenc/host_records.h"

// MPEG-4 Audio sampling frequencies, samplingFrequencyIndex 0 to 12.
constexpr int32_t kAacSampleRates[] = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350,
};

// The rate of the configuration's samplingFrequencyIndex, and of the
// explicit output rate of a 5-byte configuration; the stream's own rate
// where the configuration is shorter than 2 bytes or the index is escaped.
CAudioRates aac_rates(const HostCodecContext &codec);

#endif

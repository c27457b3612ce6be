// The Opus identification header ("OpusHead") that is the CodecPrivate of
// an "A_OPUS" track, and the track timing every Opus stream has.
#ifndef MATROSKAENC_CODECS_OPUS_HEAD_H
#define MATROSKAENC_CODECS_OPUS_HEAD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/codec_table.h"

// Opus decodes at 48 kHz whatever the input rate was.
constexpr double kOpusSamplingFrequency = 48000.0;
// A decoder converges within 80 ms after a seek.
constexpr uint64_t kOpusSeekPreRollNs = 80000000;

struct OpusHead {
    uint8_t version;
    uint8_t channels;
    uint16_t pre_skip;   // 48 kHz samples the decoder discards at the start
    uint32_t input_rate; // informational; 0 when not given
    int16_t output_gain; // dB in Q7.8
    uint8_t mapping_family;
    uint8_t stream_count;  // 1 for family 0
    uint8_t coupled_count; // channels - 1 for family 0
};

// Parses and checks an identification header. A header that is truncated
// or inconsistent raises a CCodecError naming the fault.
// Bytes after the header (fields of later minor versions) are allowed.
OpusHead parse_opus_head(const uint8_t *data, size_t size);

// The pre-skip in nanoseconds, rounded up: a reader converting it back to
// 48 kHz samples gets the pre-skip exactly, whether it truncates or rounds.
uint64_t opus_codec_delay_ns(uint16_t pre_skip);

// The CodecPrivate (build_opus_private, codecs/codec_private.h) is the
// checked header, unchanged; it is refused as parse_opus_head refuses it,
// and when the header's channel count is not the stream's.

// Opus is always read at 48 kHz.
CAudioRates opus_rates(const HostCodecContext &codec);
// CodecDelay from the OpusHead's pre-skip, and SeekPreRoll.
CCodecTiming opus_timing(const HostCodecContext &codec);

#endif

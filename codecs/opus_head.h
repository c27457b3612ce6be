// Opus in a track entry: the identification header ("OpusHead",
// codecs/bitstream/opus_head.h) is its CodecPrivate, and it has the track
// timing every Opus stream has.
#ifndef MATROSKAENC_CODECS_OPUS_HEAD_H
#define MATROSKAENC_CODECS_OPUS_HEAD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bitstream/opus_head.h"
#include "codecs/track_fields.h"
#include "matroskaenc/host_records.h"

// Opus decodes at 48 kHz whatever the input rate was.
constexpr double kOpusSamplingFrequency = 48000.0;
// A decoder converges within 80 ms after a seek.
constexpr uint64_t kOpusSeekPreRollNs = 80000000;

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

// An Opus packet's length, told by its TOC byte and frame count.
#ifndef MATROSKAENC_CODECS_BITSTREAM_OPUS_PACKET_H
#define MATROSKAENC_CODECS_BITSTREAM_OPUS_PACKET_H

#include <cstddef>
#include <cstdint>
#include <optional>

// Opus always decodes at 48 kHz: packet lengths and granule positions
// count samples at this rate.
constexpr int32_t kOpusRate = 48000;
// A packet holds at most 120 ms of sound.
constexpr int64_t kOpusMostPacketSamples = 5760;

// The 48 kHz samples the packet decodes to; nothing for a packet too short
// to tell, or one of no frames or of more than 120 ms.
std::optional<int64_t> opus_packet_samples(const uint8_t *packet, size_t size);

#endif

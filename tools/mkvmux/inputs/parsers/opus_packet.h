// Opus in Ogg: the identification header (OpusHead) and the duration of a
// packet, read by the codecs' readers (codecs/bitstream/) within what
// mkvmux takes: channel mapping families 0 and 1, up to 8 channels.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_OPUS_PACKET_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_OPUS_PACKET_H

#include <cstdint>

#include "codecs/bitstream/opus_packet.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

struct COpusHead {
    int32_t channels = 0;
    uint32_t pre_skip = 0; // 48 kHz samples
    uint32_t input_rate = 0;
    uint32_t mapping_family = 0;
};

// Reads an OpusHead packet: version 0.x, 1 to 8 channels, channel mapping
// family 0 (mono or stereo) or 1 (up to 8 channels in Vorbis order, with
// its stream counts and mapping table). Throws CInputError otherwise.
COpusHead parse_opus_head(CByteView packet);
// Samples (at 48 kHz) of a packet; throws CInputError for a packet whose
// TOC byte and frame count do not fit it.
int64_t opus_packet_samples(CByteView packet);

#endif

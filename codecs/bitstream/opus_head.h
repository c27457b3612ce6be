// The Opus identification header ("OpusHead").
#ifndef MATROSKAENC_CODECS_BITSTREAM_OPUS_HEAD_H
#define MATROSKAENC_CODECS_BITSTREAM_OPUS_HEAD_H

#include <cstddef>
#include <cstdint>
#include <string>

struct COpusHeadFields {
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
COpusHeadFields parse_opus_head(const uint8_t *data, size_t size);

// Refuses a header with "OpusHead <message>".
[[noreturn]] void refuse_opus_head(const std::string &message);

#endif

// Frame headers of the framed audio elementary streams: ADTS AAC, MPEG audio
// layers 1 to 3 and AC-3. Each parser looks at the bytes at one offset and
// tells whether a valid frame header starts there.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_AUDIO_FRAME_HEADERS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_AUDIO_FRAME_HEADERS_H

#include <cstddef>
#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// Size of the 2-byte AAC AudioSpecificConfig built from an ADTS header.
constexpr size_t kAacConfigSize = 2;

struct CAudioFrameHeader {
    size_t frame_size = 0;   // whole frame, header included
    size_t header_size = 0;  // bytes the packet leaves out (the ADTS header), else 0
    uint32_t samples = 0;    // samples per channel in the frame
    int32_t sample_rate = 0; // Hz
    int32_t channels = 0;
    int32_t bit_rate = 0;                // bits per second, 0 when the header does not say
    uint32_t codec_id = 0;               // host codec identifier
    uint32_t stream_key = 0;             // header fields that stay the same in one stream
    uint8_t config[kAacConfigSize] = {}; // AudioSpecificConfig (AAC only)
    size_t config_size = 0;
};

// A parser: false when no valid header starts at offset (never reads
// outside bytes). A header may announce a frame longer than what is left.
using AudioHeaderParser = bool (*)(CByteView bytes, size_t offset, CAudioFrameHeader &header);

bool parse_adts_header(CByteView bytes, size_t offset, CAudioFrameHeader &header);
bool parse_mpeg_audio_header(CByteView bytes, size_t offset, CAudioFrameHeader &header);
bool parse_ac3_header(CByteView bytes, size_t offset, CAudioFrameHeader &header);

#endif

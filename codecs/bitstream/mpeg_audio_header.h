// The 4-byte frame header of MPEG-1, 2 and 2.5 audio, layers 1 to 3.
#ifndef MATROSKAENC_CODECS_BITSTREAM_MPEG_AUDIO_HEADER_H
#define MATROSKAENC_CODECS_BITSTREAM_MPEG_AUDIO_HEADER_H

#include <cstddef>
#include <cstdint>

constexpr size_t kMpegAudioHeaderSize = 4;
constexpr uint32_t kMpegAudioVersion1 = 3; // the version field: 0 is 2.5, 2 is 2, 3 is 1
constexpr uint32_t kMpegAudioFreeBitRate = 0;
constexpr uint32_t kMpegAudioBadBitRate = 15;
constexpr uint32_t kMpegAudioChannelModeMono = 3;
constexpr uint32_t kMpegAudioEmphasisReserved = 2;

struct CMpegAudioHeader {
    uint32_t version = 0; // the field
    uint32_t layer = 0;   // 1, 2 or 3
    uint32_t bit_rate_index = 0;
    int32_t bit_rate = 0; // bits per second; 0 for free format and the bad index
    uint32_t rate_index = 0;
    int32_t sample_rate = 0; // Hz
    bool padding = false;
    uint32_t channel_mode = 0;
    uint32_t emphasis = 0;
    uint32_t samples = 0;  // per channel in the frame
    size_t frame_size = 0; // header included; 0 when the bit rate does not tell
};

// The header at bytes; false when fewer than 4 bytes are there, there is
// no frame sync, or the version, layer or sampling rate is reserved.
bool read_mpeg_audio_header(const uint8_t *bytes, size_t size, CMpegAudioHeader &header);

#endif

// ADTS: a 7-byte header (9 with CRC) in front of each raw AAC frame.
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"

#include "matroskaenc/host_constants.h"

namespace {

constexpr size_t kHeaderSize = 7;
constexpr size_t kCrcSize = 2;
constexpr uint32_t kSamplesPerFrame = 1024;
constexpr uint32_t kMaxSampleRateIndex = 12;
constexpr int32_t kSampleRates[kMaxSampleRateIndex + 1] = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
// Channel counts of the MPEG-4 channel configurations 1 to 7.
constexpr int32_t kChannelCounts[8] = {0, 1, 2, 3, 4, 5, 6, 8};

} // namespace

bool parse_adts_header(CByteView bytes, size_t offset, CAudioFrameHeader &header)
{
    if (!bytes.has(offset, kHeaderSize)) {
        return false;
    }
    const CByteView h = bytes.sub(offset, kHeaderSize);
    // Syncword 0xFFF and layer 0.
    if (h.u8(0) != 0xFF || (h.u8(1) & 0xF6) != 0xF0) {
        return false;
    }
    const bool has_crc = (h.u8(1) & 0x01) == 0;
    const uint32_t profile = h.u8(2) >> 6;
    const uint32_t rate_index = (h.u8(2) >> 2) & 0x0F;
    const uint32_t channel_config = ((h.u8(2) & 0x01) << 2) | (h.u8(3) >> 6);
    const size_t frame_length = ((h.u8(3) & 0x03u) << 11) | (h.u8(4) << 3) | (h.u8(5) >> 5);
    const uint32_t raw_blocks = h.u8(6) & 0x03;
    const size_t header_size = kHeaderSize + (has_crc ? kCrcSize : 0);
    // Channel configuration 0 (a program config element in the stream) and
    // frames of several raw data blocks cannot become one block each.
    if (rate_index > kMaxSampleRateIndex || channel_config == 0 || raw_blocks != 0 ||
        frame_length <= header_size) {
        return false;
    }
    const uint32_t object_type = profile + 1;
    header.frame_size = frame_length;
    header.header_size = header_size;
    header.samples = kSamplesPerFrame;
    header.sample_rate = kSampleRates[rate_index];
    header.channels = kChannelCounts[channel_config];
    header.bit_rate = 0;
    header.codec_id = HOST_CODEC_AAC;
    header.stream_key = (profile << 8) | (rate_index << 4) | channel_config;
    header.config[0] = static_cast<uint8_t>((object_type << 3) | (rate_index >> 1));
    header.config[1] = static_cast<uint8_t>(((rate_index & 1u) << 7) | (channel_config << 3));
    header.config_size = kAacConfigSize;
    return true;
}

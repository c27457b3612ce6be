// MPEG-1/2/2.5 audio layers 1 to 3: a 4-byte header per frame.
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"

#include "matroskaenc/host_constants.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr int kBitRateCount = 15;
constexpr uint32_t kVersion1 = 3;
constexpr uint32_t kVersionReserved = 1;
constexpr uint32_t kLayer1 = 3;
constexpr uint32_t kLayer3 = 1;
constexpr uint32_t kLayerReserved = 0;
constexpr uint32_t kFreeBitRate = 0;
constexpr uint32_t kBadBitRate = 15;
constexpr uint32_t kBadRate = 3;
constexpr uint32_t kChannelModeMono = 3;
constexpr uint32_t kEmphasisReserved = 2;
constexpr int32_t kBitsPerKilobit = 1000;
constexpr int32_t kLayer1SlotBytes = 4;

// kbit/s by [MPEG-1 or not][layer 1, 2, 3][index]
constexpr int32_t kBitRates[2][3][kBitRateCount] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};
// Hz by version field (2.5, reserved, 2, 1) and rate index.
constexpr int32_t kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

} // namespace

// Judges the four bytes at offset as a frame header. The output is filled in only after the last
// check, so a false result leaves the caller's header as it was.
bool parse_mpeg_audio_header(CByteView bytes, size_t offset, CAudioFrameHeader &header)
{
    if (!bytes.has(offset, kHeaderSize)) {
        return false;
    }
    const CByteView h = bytes.sub(offset, kHeaderSize);
    // Eleven set bits mark a header; the mask leaves the low five bits of the second byte to the
    // fields read below.
    if (h.u8(0) != 0xFF || (h.u8(1) & 0xE0) != 0xE0) {
        return false;
    }
    const uint32_t version = (h.u8(1) >> 3) & 0x03;
    const uint32_t layer = (h.u8(1) >> 1) & 0x03;
    const uint32_t rate_code = h.u8(2) >> 4;
    const uint32_t rate_index = (h.u8(2) >> 2) & 0x03;
    const uint32_t padding = (h.u8(2) >> 1) & 0x01;
    const uint32_t channel_mode = h.u8(3) >> 6;
    const uint32_t emphasis = h.u8(3) & 0x03;
    // Free-format streams give no frame length and are not read.
    if (version == kVersionReserved || layer == kLayerReserved || rate_code == kFreeBitRate ||
        rate_code == kBadBitRate || rate_index == kBadRate || emphasis == kEmphasisReserved) {
        return false;
    }
    const bool mpeg1 = version == kVersion1;
    // The field counts backwards: 3 is layer 1 and 1 is layer 3. The value 0 would give 4 and
    // index past the table, which is why it is refused above.
    const int layer_number = 4 - static_cast<int>(layer); // 1, 2 or 3
    const int32_t bit_rate =
        kBitRates[mpeg1 ? 1 : 0][layer_number - 1][rate_code] * kBitsPerKilobit;
    // The version field indexes this table directly, while the bit rate table only separates
    // MPEG-1 from the rest, as MPEG-2 and 2.5 share their rows.
    const int32_t sample_rate = kSampleRates[version][rate_index];
    size_t frame_size = 0;
    uint32_t samples = 0;
    if (layer == kLayer1) {
        samples = 384;
        // Layer 1 lengths are whole 4-byte slots, so the division must round down before padding
        // is added and the slots become bytes. At 384 kbit/s and 44100 Hz that is 104 slots or 416
        // bytes, and 420 with padding.
        frame_size = static_cast<size_t>(
            (12 * bit_rate / sample_rate + static_cast<int32_t>(padding)) * kLayer1SlotBytes);
    } else {
        const bool half_frames = layer == kLayer3 && !mpeg1;
        samples = half_frames ? 576 : 1152;
        // The factor is the samples per frame divided by 8 bits: 1152 / 8 = 144 and 576 / 8 = 72.
        // MPEG-1 layer 3 at 128 kbit/s and 44100 Hz gives 417 bytes, or 418 with the padding byte.
        frame_size = static_cast<size_t>((half_frames ? 72 : 144) * bit_rate / sample_rate +
                                         static_cast<int32_t>(padding));
    }
    if (frame_size <= kHeaderSize) {
        return false;
    }
    header.frame_size = frame_size;
    header.header_size = 0;
    header.samples = samples;
    header.sample_rate = sample_rate;
    header.channels = channel_mode == kChannelModeMono ? 1 : 2;
    header.bit_rate = bit_rate;
    // Layers 1 and 2 share the "A_MPEG/L2" identifier; layer 3 has its own.
    header.codec_id = layer == kLayer3 ? HOST_CODEC_MP3 : HOST_CODEC_MP2;
    // Each field has its own bits, so different combinations cannot collide: MPEG-1 layer 3 at
    // 44100 Hz is 48 + 4 + 0 = 52. Bit rate, padding and channel mode stay out, so frames that
    // differ only in those get equal keys.
    header.stream_key = (version << 4) | (layer << 2) | rate_index;
    header.config_size = 0;
    return true;
}

/*
 * Splits the 4-byte header of an MPEG audio frame into its bit fields and derives the sample
 * count, bit rate and frame size. The reserved version, layer and sampling rate are rejected
 * before size_the_frame runs, since it uses the layer as a table subscript and the sample rate as
 * a divisor.
 */
#include "codecs/bitstream/mpeg_audio_header.h"

namespace {

constexpr uint32_t kVersionReserved = 1;
constexpr uint32_t kLayerFieldReserved = 0;
constexpr uint32_t kRateReserved = 3;
constexpr int kBitRateCount = 15;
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

void size_the_frame(CMpegAudioHeader &header)
{
    const bool mpeg1 = header.version == kMpegAudioVersion1;
    const bool half_frames = header.layer == 3 && !mpeg1;
    header.samples = header.layer == 1 ? 384 : half_frames ? 576 : 1152;
    // Index 15 lies past the 15-entry rows, and index 0 states no rate. samples is already set,
    // while bit_rate and frame_size stay 0.
    if (header.bit_rate_index == kMpegAudioFreeBitRate ||
        header.bit_rate_index == kMpegAudioBadBitRate) {
        return;
    }
    header.bit_rate =
        kBitRates[mpeg1 ? 1 : 0][header.layer - 1][header.bit_rate_index] * kBitsPerKilobit;
    const auto padding = static_cast<int32_t>(header.padding);
    if (header.layer == 1) {
        // Division comes before the multiplication by 4 because layer 1 frames are whole 4-byte
        // slots: 384 kbit/s at 44100 Hz gives 104 slots, 416 bytes.
        header.frame_size = static_cast<size_t>(
            (12 * header.bit_rate / header.sample_rate + padding) * kLayer1SlotBytes);
    } else {
        // 128 kbit/s at 44100 Hz in MPEG-1 layer 3 gives 417 bytes, or 418 with padding.
        header.frame_size = static_cast<size_t>(
            (half_frames ? 72 : 144) * header.bit_rate / header.sample_rate + padding);
    }
}

} // namespace

bool read_mpeg_audio_header(const uint8_t *bytes, size_t size, CMpegAudioHeader &header)
{
    if (bytes == nullptr || size < kMpegAudioHeaderSize) {
        return false;
    }
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return false;
    }
    // The caller's record is untouched until the sync matches; a reserved value found later
    // returns false with the raw fields filled in.
    header = CMpegAudioHeader{};
    header.version = (bytes[1] >> 3) & 0x03;
    const uint32_t layer_field = (bytes[1] >> 1) & 0x03;
    header.bit_rate_index = bytes[2] >> 4;
    header.rate_index = (bytes[2] >> 2) & 0x03;
    header.padding = ((bytes[2] >> 1) & 0x01) != 0;
    header.channel_mode = bytes[3] >> 6;
    header.emphasis = bytes[3] & 0x03;
    if (header.version == kVersionReserved || layer_field == kLayerFieldReserved ||
        header.rate_index == kRateReserved) {
        return false;
    }
    // The field counts backwards: 3 is layer 1 and 1 is layer 3.
    header.layer = 4 - layer_field;
    header.sample_rate = kSampleRates[header.version][header.rate_index];
    size_the_frame(header);
    return true;
}

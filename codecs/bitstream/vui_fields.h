// The fields the VUI parameters of H.264 and HEVC sequence parameter sets
// begin with alike: the sample aspect ratio, then the overscan, video
// signal type and chroma location fields.
#ifndef MATROSKAENC_CODECS_BITSTREAM_VUI_FIELDS_H
#define MATROSKAENC_CODECS_BITSTREAM_VUI_FIELDS_H

#include <cstdint>
#include <iterator>

// Sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr int32_t kVuiSarTable[17][2] = {
    {0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11},  {40, 33}, {24, 11}, {20, 11}, {32, 11},
    {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};
constexpr uint32_t kVuiExtendedSar = 255;

// Reads them with any bit reader (codecs/bitstream/bit_reader.h); the
// aspect ratio is 0/0 when the VUI gives none (or an unspecified one).
template <typename Reader> void read_vui_start(Reader &bits, int32_t &sar_num, int32_t &sar_den)
{
    sar_num = sar_den = 0;
    if (bits.flag()) { // aspect ratio info
        const uint32_t idc = bits.bits(8);
        if (idc == kVuiExtendedSar) {
            sar_num = static_cast<int32_t>(bits.bits(16));
            sar_den = static_cast<int32_t>(bits.bits(16));
        } else if (idc < std::size(kVuiSarTable)) {
            sar_num = kVuiSarTable[idc][0];
            sar_den = kVuiSarTable[idc][1];
        }
        if (sar_num == 0 || sar_den == 0)
            sar_num = sar_den = 0;
    }
    if (bits.flag()) // overscan info
        bits.skip(1);
    if (bits.flag()) {    // video signal type
        bits.skip(3 + 1); // video_format, full range
        if (bits.flag())
            bits.skip(8 + 8 + 8); // primaries, transfer, matrix
    }
    if (bits.flag()) { // chroma location
        bits.ue();
        bits.ue();
    }
}

#endif

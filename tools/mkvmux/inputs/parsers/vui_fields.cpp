/*
 * Passes over the opening fields of a VUI in bitstream order and keeps only the sample aspect
 * ratio. Fields the caller has no use for must still be consumed bit for bit, or the next reads
 * from the same reader would start at the wrong bit.
 */
#include "tools/mkvmux/inputs/parsers/vui_fields.h"

namespace {

constexpr uint32_t kExtendedSar = 255;

// Sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr int32_t kSarTable[17][2] = {{0, 0},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                      {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                      {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};

} // namespace

void read_vui_start(CBitReader &bits, int32_t &sar_num, int32_t &sar_den)
{
    sar_num = sar_den = 0;
    if (bits.flag()) { // aspect ratio info
        const uint32_t idc = bits.bits(8);
        // idc 255 carries its own 16-bit pair. Others index the table, so 14 gives 4/3, while 0
        // and 17 to 254 leave 0/0.
        if (idc == kExtendedSar) {
            sar_num = static_cast<int32_t>(bits.bits(16));
            sar_den = static_cast<int32_t>(bits.bits(16));
        } else if (idc < sizeof kSarTable / sizeof kSarTable[0]) {
            sar_num = kSarTable[idc][0];
            sar_den = kSarTable[idc][1];
        }
        // An explicit pair such as 16/0 becomes 0/0, so a caller never gets half a ratio.
        if (sar_num == 0 || sar_den == 0) {
            sar_num = sar_den = 0;
        }
    }
    if (bits.flag()) { // overscan info
        bits.skip(1);
    }
    if (bits.flag()) {    // video signal type
        bits.skip(3 + 1); // video_format, full range
        if (bits.flag()) {
            bits.skip(8 + 8 + 8); // primaries, transfer, matrix
        }
    }
    if (bits.flag()) { // chroma location
        // These two are variable-length codes, so they have to be decoded to be passed; no fixed
        // skip would do.
        bits.ue();
        bits.ue();
    }
}

// The fields the VUI parameters of H.264 and HEVC sequence parameter sets
// begin with alike: the sample aspect ratio, then the overscan, video
// signal type (range and colour description) and chroma location fields.
#ifndef MATROSKAENC_CODECS_BITSTREAM_VUI_FIELDS_H
#define MATROSKAENC_CODECS_BITSTREAM_VUI_FIELDS_H

#include <cstdint>
#include <iterator>

#include "codecs/bitstream/codec_error.h"

// Sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr int32_t kVuiSarTable[17][2] = {
    {0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11},  {40, 33}, {24, 11}, {20, 11}, {32, 11},
    {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};
constexpr uint32_t kVuiExtendedSar = 255;
// chroma_sample_loc_type: 0 to 5.
constexpr uint32_t kVuiMaxChromaLocation = 5;

struct CVuiStart {
    int32_t sar_num = 0; // sample aspect ratio, 0/0 when not given
    int32_t sar_den = 0;
    bool video_signal_type = false; // video_signal_type_present_flag
    bool full_range = false;
    bool colour_description = false; // colour_description_present_flag
    uint8_t colour_primaries = 2;    // H.273 codes, 2 (unspecified) when not described
    uint8_t transfer_characteristics = 2;
    uint8_t matrix_coefficients = 2;
    bool chroma_location = false; // chroma_loc_info_present_flag
    uint32_t chroma_sample_loc_type_top_field = 0;
    uint32_t chroma_sample_loc_type_bottom_field = 0;
};

// Reads them with any bit reader (codecs/bitstream/bit_reader.h) into vui,
// field by field, so that a VUI cut short gives those it holds; the aspect
// ratio is 0/0 when the VUI gives none (or an unspecified one).
template <typename Reader> void read_vui_start(Reader &bits, CVuiStart &vui)
{
    vui = CVuiStart{};
    if (bits.flag()) { // aspect ratio info
        const uint32_t idc = bits.bits(8);
        if (idc == kVuiExtendedSar) {
            vui.sar_num = static_cast<int32_t>(bits.bits(16));
            vui.sar_den = static_cast<int32_t>(bits.bits(16));
        } else if (idc < std::size(kVuiSarTable)) {
            vui.sar_num = kVuiSarTable[idc][0];
            vui.sar_den = kVuiSarTable[idc][1];
        }
        if (vui.sar_num == 0 || vui.sar_den == 0) {
            vui.sar_num = vui.sar_den = 0;
        }
    }
    if (bits.flag()) { // overscan info
        bits.skip(1);
    }
    if (bits.flag()) {
        bits.skip(3); // video_format
        vui.full_range = bits.flag();
        vui.video_signal_type = true;
        if (bits.flag()) {
            vui.colour_primaries = static_cast<uint8_t>(bits.bits(8));
            vui.transfer_characteristics = static_cast<uint8_t>(bits.bits(8));
            vui.matrix_coefficients = static_cast<uint8_t>(bits.bits(8));
            vui.colour_description = true;
        }
    }
    if (bits.flag()) {
        vui.chroma_location = true;
        vui.chroma_sample_loc_type_top_field = bits.ue();
        vui.chroma_sample_loc_type_bottom_field = bits.ue();
    }
}

// An SPS's vui_parameters_present_flag and the VUI after it, read by the
// codec's read_vui into sps: a VUI cut short still gives the fields it
// holds, and the aspect ratio reaches sps.sar_num/sar_den.
template <typename Reader, typename Sps, typename ReadVui>
void read_optional_vui(Reader &bits, Sps &sps, ReadVui read_vui)
{
    if (!bits.flag()) {
        return;
    }
    sps.has_vui = true;
    try {
        read_vui(bits, sps);
    } catch (const CCodecError &) {
        // The fields read before the end stand.
    }
    sps.sar_num = sps.vui.sar_num;
    sps.sar_den = sps.vui.sar_den;
}

#endif

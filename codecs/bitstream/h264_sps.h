// The sequence parameter set of H.264: what a demuxer needs of it (picture
// size, aspect, timing, reordering, what the slice headers depend on) and
// what a muxer states of the stream's colour (bit depth, chroma format,
// the VUI's video signal type and chroma location). The reader takes a NAL
// unit with its header byte and its emulation-prevention bytes in place,
// and raises a CCodecError naming the fault ("H.264 SPS is truncated.")
// when it cannot be read.
#ifndef MATROSKAENC_CODECS_BITSTREAM_H264_SPS_H
#define MATROSKAENC_CODECS_BITSTREAM_H264_SPS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bitstream/vui_fields.h"

constexpr uint8_t kH264NalTypeMask = 0x1F;
constexpr uint8_t kH264NalSei = 6;
constexpr uint8_t kH264NalSps = 7;
constexpr uint8_t kH264NalPps = 8;
constexpr size_t kH264NalHeaderSize = 1;

constexpr uint32_t kMaxH264SpsId = 31;
constexpr uint32_t kMaxH264PocCycle = 255;

// VUI timing: a tick of num_units_in_tick / time_scale seconds.
struct CH264Timing {
    bool present = false;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
    bool fixed_frame_rate = false;
};

struct CH264SpsFields {
    uint32_t profile_idc = 0;
    uint32_t id = 0;
    uint32_t chroma_format_idc = 1; // 4:2:0 unless the profile codes another
    uint32_t bit_depth_luma_minus8 = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool frame_mbs_only = true;
    // The coded picture in macroblocks (a field pair's frame when not
    // frame_mbs_only), which bounds first_mb_in_slice.
    uint32_t width_mbs = 0;
    uint32_t height_map_units = 0;
    bool mb_adaptive_frame_field = false;
    bool gaps_in_frame_num_allowed = false;
    int32_t sar_num = 0; // sample aspect ratio, 0/0 when not given
    int32_t sar_den = 0;
    bool separate_colour_plane = false;
    uint32_t chroma_array_type = 1;
    uint32_t log2_max_frame_num = 4;
    uint32_t poc_type = 0;
    uint32_t log2_max_poc_lsb = 4; // picture order count type 0
    // Picture order count type 1.
    bool delta_pic_order_always_zero = false;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    std::vector<int32_t> offsets_for_ref_frame;
    bool has_vui = false;
    CVuiStart vui{};
    CH264Timing timing;
    // Bitstream restriction: at most this many frames precede any frame
    // in decode order and follow it in output order.
    bool has_reorder_limit = false;
    uint32_t max_num_reorder_frames = 0;
};

// Reads an SPS NAL unit; a VUI cut short gives the fields it holds.
CH264SpsFields parse_h264_sps(const uint8_t *nal, size_t size);

#endif

// HEVC NAL unit headers and parameter sets: what the decoder configuration
// record repeats of an SPS, and what a demuxer needs of the VPS, SPS and
// PPS (picture size, aspect, colour, timing, reordering, and what slice headers
// depend on). Every reader takes a NAL unit with its 2-byte header and its
// emulation-prevention bytes in place, and raises a CCodecError naming the
// unit ("HEVC SPS is truncated.") when it cannot be read.
#ifndef MATROSKAENC_CODECS_BITSTREAM_HEVC_PARAMETER_SETS_H
#define MATROSKAENC_CODECS_BITSTREAM_HEVC_PARAMETER_SETS_H

#include <cstddef>
#include <cstdint>

#include "codecs/bitstream/vui_fields.h"

constexpr size_t kHevcNalHeaderSize = 2;
constexpr uint8_t kHevcNalVps = 32;
constexpr uint8_t kHevcNalSps = 33;
constexpr uint8_t kHevcNalPps = 34;
constexpr uint8_t kHevcNalPrefixSei = 39;

constexpr uint32_t kMaxHevcVpsId = 15;
constexpr uint32_t kMaxHevcSpsId = 15;
constexpr uint32_t kMaxHevcPpsId = 63;

// The two-byte NAL unit header.
struct CHevcNalHeader {
    bool forbidden_zero_bit = false;
    uint8_t type = 0;
    uint8_t layer_id = 0;    // nuh_layer_id
    uint8_t temporal_id = 0; // nuh_temporal_id_plus1 - 1 (0 when that is 0)
};
// Refused when the unit is shorter than its header.
CHevcNalHeader read_hevc_nal_header(const uint8_t *nal, size_t size);

// A frame rate the stream states: one picture per num_units_in_tick /
// time_scale seconds.
struct CHevcTiming {
    bool present = false;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
};

struct CHevcSpsFields {
    // What the decoder configuration record repeats: the general profile,
    // tier and level, the chroma format and bit depths, the temporal layering.
    uint8_t general_profile_space = 0;
    bool general_tier_flag = false;
    uint8_t general_profile_idc = 0;
    uint32_t general_profile_compatibility_flags = 0;
    uint64_t general_constraint_indicator_flags = 0; // 48 bits
    uint8_t general_level_idc = 0;
    uint8_t sps_max_sub_layers_minus1 = 0;
    bool sps_temporal_id_nesting_flag = false;
    uint8_t chroma_format_idc = 0;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    // What a demuxer needs besides.
    uint32_t id = 0;
    bool separate_colour_plane = false;
    int32_t width = 0; // the conformance window's, once the whole SPS is read
    int32_t height = 0;
    uint32_t log2_max_poc_lsb = 4;
    // Coding tree blocks of a picture (PicSizeInCtbsY), which bound a slice
    // segment's address; 0 when the block sizes are out of range.
    uint32_t picture_ctbs = 0;
    // At most this many pictures precede any picture in decode order and
    // follow it in output order (of the highest sub-layer).
    uint32_t max_num_reorder = 0;
    int32_t sar_num = 0; // sample aspect ratio, 0/0 when not given
    int32_t sar_den = 0;
    bool has_vui = false;
    CVuiStart vui{}; // aspect ratio, video signal type, chroma location
    CHevcTiming timing{};
};

// How far an SPS is read.
enum class EHevcSpsPart {
    record, // through the bit depths: what the configuration record repeats
    whole,  // through the VUI timing; a VUI cut short gives the fields it holds
};

// Reads an SPS; refused when it is not one, is cut short before the part
// ends, or states a value the syntax does not allow. The whole SPS is also
// refused when its conformance window leaves no picture.
CHevcSpsFields parse_hevc_sps(const uint8_t *nal, size_t size,
                              EHevcSpsPart part = EHevcSpsPart::record);

// The timing a VPS states (present false when none).
CHevcTiming parse_hevc_vps_timing(const uint8_t *nal, size_t size);

struct CHevcPpsFields {
    uint32_t id = 0;
    uint32_t sps_id = 0;
    bool dependent_slice_segments_enabled = false;
    bool output_flag_present = false;
    uint32_t num_extra_slice_header_bits = 0;
};
CHevcPpsFields parse_hevc_pps(const uint8_t *nal, size_t size);

#endif

// H.264 slice headers: the fields up to the reference picture marking,
// which is as far as the picture order count and the picture's place in
// the stream need.
#ifndef MKVMUX_H264_SLICE_HEADER_H
#define MKVMUX_H264_SLICE_HEADER_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"

// The fields of a slice header that the picture order count depends on.
struct CH264SliceHeader {
    uint8_t nal_ref_idc = 0;
    bool idr = false;
    uint32_t slice_type = 0; // 0 P, 1 B, 2 I, 3 SP, 4 SI (modulo 5)
    uint32_t frame_num = 0;
    bool field_pic = false;
    bool bottom_field = false;
    uint32_t poc_lsb = 0;
    int32_t delta_poc_bottom = 0;
    int32_t delta_poc[2] = {0, 0};
    bool has_mmco5 = false; // memory_management_control_operation 5
    const CSpsInfo *sps = nullptr;
};

// Reads a slice NAL unit's header up to its reference picture marking;
// throws CInputError when it cannot be read or names a parameter set the
// stream has not given.
CH264SliceHeader parse_slice_header(CByteView nal, const CH264ParameterSets &sets);
// True when the slice NAL unit is the first slice of a picture
// (first_mb_in_slice is 0).
bool starts_picture(CByteView nal);

#endif

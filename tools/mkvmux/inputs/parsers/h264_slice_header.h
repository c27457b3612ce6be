// H.264 slice headers: the fields up to the reference picture marking,
// which is as far as the picture order count and the picture's place in
// the stream need.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_H264_SLICE_HEADER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_H264_SLICE_HEADER_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"

// The fields of a slice header that the picture order count depends on,
// and those that tell the slices of one picture from the next picture's.
struct CH264SliceHeader {
    uint8_t nal_ref_idc = 0;
    bool idr = false;
    uint32_t first_mb = 0;   // first_mb_in_slice
    uint32_t slice_type = 0; // 0 P, 1 B, 2 I, 3 SP, 4 SI (modulo 5)
    uint32_t pps_id = 0;
    uint32_t frame_num = 0;
    bool field_pic = false;
    bool bottom_field = false;
    uint32_t poc_lsb = 0;
    int32_t delta_poc_bottom = 0;
    int32_t delta_poc[2] = {0, 0};
    uint32_t idr_pic_id = 0;
    uint32_t redundant_pic_cnt = 0; // 0: a slice of the primary picture
    bool has_mmco5 = false;         // memory_management_control_operation 5
    const CSpsInfo *sps = nullptr;
};

// Reads a slice NAL unit's header up to its reference picture marking;
// throws CInputError when it cannot be read, names a parameter set the
// stream has not given or starts beyond the picture.
CH264SliceHeader parse_slice_header(CByteView nal, const CH264ParameterSets &sets);
// True when `slice` may belong to the primary picture whose first slice is
// `first`: none of the fields differ that tell the first slice of the next
// picture (pic_parameter_set_id, frame_num, the field flags, whether it is
// a reference, an IDR picture and its identifier, the order count fields).
bool same_picture(const CH264SliceHeader &first, const CH264SliceHeader &slice);
// True when the slice NAL unit is the first slice of a picture
// (first_mb_in_slice is 0).
bool starts_picture(CByteView nal);

#endif

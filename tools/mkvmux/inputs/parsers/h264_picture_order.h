// Picture order counts of H.264 pictures, from their first slice headers
// in decode order: the three ways a sequence parameter set can choose (the
// coded least significant bits with their wrap, the expected counts of a
// cycle of reference frames, and twice the frame number), counted anew at
// an IDR picture and after a picture that resets every reference
// (memory_management_control_operation 5).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_H264_PICTURE_ORDER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_H264_PICTURE_ORDER_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/h264_slice_header.h"

class CH264PictureOrder {
  public:
    // The count of the picture (of a frame the smaller of its fields'
    // counts); call once per picture. A picture that resets every
    // reference counts 0: it is the first of a new count.
    int64_t next(const CH264SliceHeader &slice);

  private:
    struct CFieldCounts {
        int64_t top = 0;
        int64_t bottom = 0;
    };
    CFieldCounts from_lsb(const CH264SliceHeader &slice);
    CFieldCounts from_frame_num(const CH264SliceHeader &slice);
    int64_t frame_num_offset(const CH264SliceHeader &slice) const;

    // Of the previous reference picture (type 0).
    int64_t previous_msb_ = 0;
    int64_t previous_lsb_ = 0;
    // Of the previous picture (types 1 and 2).
    int64_t previous_frame_num_ = 0;
    int64_t previous_frame_num_offset_ = 0;
};

#endif

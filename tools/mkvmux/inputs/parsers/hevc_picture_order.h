// Picture order counts of HEVC pictures from their first slice segment
// headers in decode order: the coded least significant bits with their
// wrap, relative to the previous picture of temporal sub-layer 0 that is
// neither a leading nor a sub-layer non-reference picture; counted anew at
// an IRAP picture that starts a decodable stream (NoRaslOutputFlag).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_HEVC_PICTURE_ORDER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_HEVC_PICTURE_ORDER_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"

class CHevcPictureOrder {
  public:
    int64_t next(const CHevcSliceHeader &slice, bool no_rasl_output);

  private:
    int64_t previous_lsb_ = 0;
    int64_t previous_msb_ = 0;
};

#endif

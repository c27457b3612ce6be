// NAL units of H.264 and HEVC that break the syntax, as far as it can be
// told without decoding: a header with the forbidden bit, a reserved type
// or a field its type does not allow, and the units whose whole syntax is
// short (delimiters, ends of sequence and stream, filler, SEI messages)
// with bytes that do not fit it. Damage between pictures shows so.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_NAL_UNIT_FAULTS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_NAL_UNIT_FAULTS_H

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// Each takes a NAL unit as the scanner finds it (its header, its
// emulation-prevention bytes in place, no trailing zero bytes); true when
// it cannot be a unit of the codec.
bool h264_unit_breaks_syntax(CByteView nal);
bool hevc_unit_breaks_syntax(CByteView nal);

#endif

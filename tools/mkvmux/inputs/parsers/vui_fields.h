// The fields the VUI parameters of H.264 and HEVC sequence parameter sets
// begin with alike: the sample aspect ratio, then the overscan, video
// signal type and chroma location fields, which a demuxer skips.
#ifndef MKVMUX_VUI_FIELDS_H
#define MKVMUX_VUI_FIELDS_H

#include <cstdint>

#include "tools/mkvmux/inputs/parsers/bit_reader.h"

// Reads them; the aspect ratio is 0/0 when the VUI gives none (or an
// unspecified one).
void read_vui_start(CBitReader &bits, int32_t &sar_num, int32_t &sar_den);

#endif

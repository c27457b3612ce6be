// The fields the VUI parameters of H.264 and HEVC sequence parameter sets
// begin with alike, read by the codecs' reader (codecs/bitstream/).
#ifndef MKVMUX_VUI_FIELDS_H
#define MKVMUX_VUI_FIELDS_H

#include "codecs/bitstream/vui_fields.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"

#endif

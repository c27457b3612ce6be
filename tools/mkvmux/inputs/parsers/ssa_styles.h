// The fonts an SSA/ASS script's styles name: the Fontname field of every
// Style line of its [V4+ Styles] (ASS) or [V4 Styles] (SSA) section, found
// by the section's Format line, each name once (compared without case),
// without the '@' that marks a vertical font.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_SSA_STYLES_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_SSA_STYLES_H

#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

std::vector<std::string> ssa_style_fonts(CByteView script_header);

#endif

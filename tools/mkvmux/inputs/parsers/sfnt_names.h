// The names a font file gives its fonts, from the 'name' table of an
// OpenType or TrueType file (or of every font of a collection): family and
// full names (name IDs 1 and 4, those of its own weight and width; the
// typographic family of ID 16 would take in every width and weight of a
// large family) in Unicode or Windows encodings (UTF-16BE) and the ASCII
// ones of Macintosh Roman. Compressed web fonts (WOFF, WOFF2) give none.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_SFNT_NAMES_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_SFNT_NAMES_H

#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// The names, UTF-8, each once; none for a file that is no such font or is
// damaged.
std::vector<std::string> sfnt_font_names(CByteView file);

#endif

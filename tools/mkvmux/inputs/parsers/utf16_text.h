// UTF-16 text (ID3v2 frames, font names) read as UTF-8.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_UTF16_TEXT_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_UTF16_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// Appends a code point as UTF-8.
void put_utf8(std::string &out, uint32_t code);

// The code point of the UTF-16 text at byte `at`, which moves past it: a
// surrogate pair is read whole, a lone surrogate gives U+FFFD. The caller
// keeps at + 1 < text.size().
uint32_t next_utf16_code(CByteView text, size_t &at, bool big_endian);

#endif

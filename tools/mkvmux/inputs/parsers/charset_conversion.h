// Text in another character set converted to UTF-8 (with iconv), for
// subtitle files that are not UTF-8.
#ifndef MKVMUX_CHARSET_CONVERSION_H
#define MKVMUX_CHARSET_CONVERSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// True when iconv converts from charset to UTF-8.
bool is_known_charset(const std::string &charset);
// The text converted; throws CInputError naming the line of a byte that is
// not text in that character set.
std::vector<uint8_t> convert_to_utf8(CByteView text, const std::string &charset);

#endif

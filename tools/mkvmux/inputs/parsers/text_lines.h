// Text inputs (SRT, SSA/ASS, chapter files): UTF-8 checked, split into
// lines without their line ends.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_TEXT_LINES_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_TEXT_LINES_H

#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// True when the bytes are valid UTF-8 without NUL characters.
bool is_utf8_text(CByteView bytes);
// The number (from 1) of the first line that is not such text; 0 when
// every line is.
size_t first_non_utf8_line(CByteView bytes);
// The lines of a UTF-8 text (a leading byte-order mark dropped, LF or CR LF
// line ends removed); throws CInputError naming the first line that is not
// UTF-8.
std::vector<std::string> split_text_lines(CByteView bytes);
// The text without white space at both ends.
std::string trim(const std::string &text);
// True when text begins with prefix, letters compared without case.
bool starts_with_nocase(const std::string &text, const char *prefix);

#endif

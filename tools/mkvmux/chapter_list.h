// Chapters from a chapter file (CHAPTERnn=HH:MM:SS.mmm and
// CHAPTERnnNAME=title lines) or from --chapter TIME=TITLE.
#ifndef MATROSKAENC_TOOLS_MKVMUX_CHAPTER_LIST_H
#define MATROSKAENC_TOOLS_MKVMUX_CHAPTER_LIST_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

struct CChapter {
    int64_t start_ms = 0;
    std::string title;
    std::string source; // the chapter file, or --chapter; for messages
};

// The chapters of a chapter file's text, in chapter-number order; throws
// CInputError naming the line that cannot be read.
std::vector<CChapter> parse_chapter_file(CByteView text);
// Reads "TIME=TITLE"; false when TIME is not a time.
bool parse_chapter_option(const std::string &text, CChapter &chapter);

#endif

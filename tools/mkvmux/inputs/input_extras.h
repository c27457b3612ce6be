// What an input holds besides its tracks: chapters (muxed with the rest),
// and tags and attachments, kept for a writer of them.
#ifndef MKVMUX_INPUT_EXTRAS_H
#define MKVMUX_INPUT_EXTRAS_H

#include <cstdint>
#include <vector>

#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/inputs/matroska_head.h"

struct CInputExtras {
    std::vector<CChapter> chapters;
    std::vector<uint8_t> tags; // Matroska Tags elements, whole
    std::vector<CMatroskaAttachment> attachments;
};

#endif

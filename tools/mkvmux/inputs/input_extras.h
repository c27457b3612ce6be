// What an input holds besides its tracks: chapters, the file's title and
// tags and attachments (muxed with the rest), and the tags as read.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_EXTRAS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_EXTRAS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/matroska_head.h"

struct CInputExtras {
    std::vector<CChapter> chapters;
    std::vector<uint8_t> tags; // Matroska Tags elements, whole
    std::vector<CMatroskaAttachment> attachments;
    std::string title;                // the file's title; empty: none
    std::vector<CTrackTag> file_tags; // the tags of the whole file
};

#endif

// The files a mux attaches (--attach, and the fonts --attach-fonts finds):
// each read whole before the mux, with its name in the file (its path's
// last part) and its media type, given or guessed.
#ifndef MATROSKAENC_TOOLS_MKVMUX_ATTACHMENT_LIST_H
#define MATROSKAENC_TOOLS_MKVMUX_ATTACHMENT_LIST_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/matroska_head.h"

struct CAttachmentFile {
    std::string path;        // as given, for messages and the output check
    std::string name;        // FileName: the path's last part
    std::string media_type;  // FileMediaType
    std::string description; // FileDescription; empty: none
    std::vector<uint8_t> bytes;
    // Which file it is, so that none is attached twice; 0: an input's
    // attachment, no file of its own.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// An attachment holds at most what a host record's 32-bit size can give.
constexpr uint64_t kMostAttachmentBytes = 0x7FFFFFFF;

// Reads the file; `media_type` empty: guessed from its name and content.
// Throws CInputError starting with `shown` (e.g. "--attach font.ttf") for
// a file that is missing, a directory, not a regular file, unreadable or
// too large.
CAttachmentFile load_attachment(const std::string &path, const std::string &media_type,
                                const std::string &shown);

// An attached file of a Matroska input, as it was attached there.
CAttachmentFile input_attachment(const std::string &input, const CMatroskaAttachment &attached);

// Adds the file unless the list holds it already; true when added.
bool add_attachment(std::vector<CAttachmentFile> &list, CAttachmentFile file);

#endif

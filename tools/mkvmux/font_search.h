// The font files that give an SSA/ASS script's styles their fonts, looked
// for in folders in order (the input's own, then each --fonts-dir): files
// with a font's extension (.ttf .otf .ttc .otc .woff .woff2) whose names
// (sfnt_names.h) hold the font's name, or whose name without its extension
// is the font's name; both compared without case, the file's name also
// without spaces, hyphens and underscores ("Open Sans" is
// "open-sans.ttf"). Every such file of the first folder that has one is
// taken: the family's bold and italic faces come with its regular one.
#ifndef MATROSKAENC_TOOLS_MKVMUX_FONT_SEARCH_H
#define MATROSKAENC_TOOLS_MKVMUX_FONT_SEARCH_H

#include <string>
#include <vector>

struct CFontFiles {
    std::string font;               // the name a style gives
    std::vector<std::string> paths; // none: not found
};

// One entry per font, in their order. A folder that cannot be read is
// passed over.
std::vector<CFontFiles> find_font_files(const std::vector<std::string> &fonts,
                                        const std::vector<std::string> &folders);

#endif

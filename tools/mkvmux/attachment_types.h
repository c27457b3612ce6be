// Media types of attached files: a given type checked and written in its
// standard form, or one guessed from the file's name and content. Fonts
// take the types of RFC 8081 (font/ttf, font/otf, font/collection,
// font/sfnt, font/woff, font/woff2); the older names programs used for
// them are taken and written as those (application/x-truetype-font and
// application/x-font-ttf as font/ttf, application/vnd.ms-opentype and
// application/x-font-otf as font/otf, application/font-woff as font/woff,
// application/font-sfnt as font/sfnt).
#ifndef MATROSKAENC_TOOLS_MKVMUX_ATTACHMENT_TYPES_H
#define MATROSKAENC_TOOLS_MKVMUX_ATTACHMENT_TYPES_H

#include <string>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// The media type `given` stands for (lower case, an older font type
// replaced); false when it is not TYPE/SUBTYPE of the characters media
// type names are made of.
bool normalised_media_type(const std::string &given, std::string &type);

// The type of a file: from its content where it shows one (fonts, PNG,
// JPEG, GIF, WebP, PDF), else from its name's extension, else
// "application/octet-stream".
std::string guessed_media_type(const std::string &file_name, CByteView content);

// True when the type is one of a font.
bool is_font_type(const std::string &type);

#endif

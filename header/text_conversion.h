// UTF-8 texts to the wide-character text of libebml's Unicode strings: one
// unit per UTF-8 sequence, every unit a whole code point.
#ifndef MATROSKAENC_HEADER_TEXT_CONVERSION_H
#define MATROSKAENC_HEADER_TEXT_CONVERSION_H

#include <cstddef>

#include <ebml/EbmlUnicodeString.h>

// Decodes length bytes of text; the result ends at the first zero unit.
libebml::UTFstring utf8_to_utfstring(const char *text, size_t length);
// The same for a zero-terminated text (nullptr gives an empty text).
libebml::UTFstring utf8_to_utfstring(const char *text);

#endif

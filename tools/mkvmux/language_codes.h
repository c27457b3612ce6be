// Track languages as Matroska files name them: ISO 639-2 codes.
#ifndef MATROSKAENC_TOOLS_MKVMUX_LANGUAGE_CODES_H
#define MATROSKAENC_TOOLS_MKVMUX_LANGUAGE_CODES_H

#include <string>

// Sets code to the ISO 639-2 code that given names: an ISO 639-2 code
// itself (bibliographic or terminology form, any case) or an ISO 639-1
// code, mapped to the bibliographic form ("de" gives "ger"). False for
// anything else.
bool matroska_language(const std::string &given, std::string &code);

#endif

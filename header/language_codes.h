// Language codes as a track entry holds them: ISO 639-2 codes (Language)
// and BCP 47 language tags (LanguageBCP47).
#ifndef MATROSKAENC_HEADER_LANGUAGE_CODES_H
#define MATROSKAENC_HEADER_LANGUAGE_CODES_H

#include <cstddef>
#include <string_view>

// Three letters and the terminating zero.
constexpr size_t kIso639CodeSize = 4;

// Sets `code` to the ISO 639-2 code that `given` names: an ISO 639-2 code
// itself (bibliographic or terminology form, or a local-use code qaa to
// qtz; any case) or an ISO 639-1 code, mapped to the bibliographic form
// ("de" gives "ger"). False for anything else.
bool iso639_2_code(std::string_view given, char (&code)[kIso639CodeSize]);

// A well-formed BCP 47 language tag (RFC 5646, section 2.1; any case).
bool is_bcp47_tag(std::string_view tag);

// The primary language subtag of a tag: "pt" of "pt-BR".
std::string_view bcp47_language(std::string_view tag);

#endif

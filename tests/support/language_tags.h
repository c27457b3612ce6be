// Language codes as the format's text elements hold them, checked against
// sources of their own: the ISO 639-2 list of the system's iso-codes
// package and the grammar of BCP 47 language tags.
#ifndef MATROSKAENC_TESTS_SUPPORT_LANGUAGE_TAGS_H
#define MATROSKAENC_TESTS_SUPPORT_LANGUAGE_TAGS_H

#include <string>

namespace schema {

// Where the iso-codes package keeps its ISO 639-2 list.
constexpr const char *kIso639_2List = "/usr/share/iso-codes/json/iso_639-2.json";

// An ISO 639-2 code (bibliographic or terminology form, or one of the
// local-use codes qaa to qtz), in lower case as the format writes it.
// Throws std::runtime_error when the list cannot be read.
bool is_iso639_2(const std::string &code);

// A well-formed BCP 47 language tag (RFC 5646, any case).
bool is_bcp47(const std::string &tag);

} // namespace schema

#endif

/*
 * Checks a media type given by the user and guesses one for a file that has none.
 * normalised_media_type lower-cases the text, tests both halves with is_name and swaps old font
 * types for the current ones. guessed_media_type tries the signatures in the content, then the
 * extension, then falls back to a fixed type. Both work from constant tables and keep no state.
 */
#include "tools/mkvmux/attachment_types.h"

#include <cctype>
#include <cstring>

#include "matroskaenc/metadata_keys.h"

namespace {

constexpr const char *kUnknownType = MKV_DEFAULT_MIMETYPE;
constexpr const char *kFontTypePrefix = "font/";
// RFC 6838: a name's first character is a letter or digit, the rest may
// also be one of these.
constexpr const char *kNameMarks = "!#$&-^_.+";
// Holds for each side of the slash by itself.
constexpr size_t kMostNameLength = 127;

struct CTypeAlias {
    const char *older;
    const char *type;
};

// Compared with lower-cased text, so `older` has to be lower case.
constexpr CTypeAlias kFontAliases[] = {
    {"application/x-truetype-font", "font/ttf"}, {"application/x-font-ttf", "font/ttf"},
    {"application/vnd.ms-opentype", "font/otf"}, {"application/x-font-otf", "font/otf"},
    {"application/font-woff", "font/woff"},      {"application/font-sfnt", "font/sfnt"},
    {"application/x-font-woff", "font/woff"},
};

// The size is stored because strlen would stop at a zero byte, as in the first row below.
struct CSignature {
    size_t offset;
    const char *bytes;
    size_t size;
    const char *type;
};

// Content that names its type in its first bytes.
const CSignature kSignatures[] = {
    {0, "\x00\x01\x00\x00", 4, "font/ttf"}, {0, "OTTO", 4, "font/otf"},
    {0, "ttcf", 4, "font/collection"},      {0, "wOFF", 4, "font/woff"},
    {0, "wOF2", 4, "font/woff2"},           {0, "\x89PNG\r\n\x1A\n", 8, "image/png"},
    {0, "\xFF\xD8\xFF", 3, "image/jpeg"},   {0, "GIF8", 4, "image/gif"},
    {8, "WEBP", 4, "image/webp"},           {0, "%PDF-", 5, "application/pdf"},
};

struct CExtension {
    const char *extension;
    const char *type;
};

// Matched against the end of the lower-cased name. Each entry has its dot, so x.woff2 does not
// match .woff and the order of the rows is free.
const CExtension kExtensions[] = {
    {".ttf", "font/ttf"},        {".otf", "font/otf"},        {".ttc", "font/collection"},
    {".otc", "font/collection"}, {".woff", "font/woff"},      {".woff2", "font/woff2"},
    {".png", "image/png"},       {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},       {".webp", "image/webp"},     {".pdf", "application/pdf"},
    {".txt", "text/plain"},      {".xml", "application/xml"}, {".json", "application/json"},
    {".ass", "text/x-ssa"},      {".ssa", "text/x-ssa"},      {".srt", "application/x-subrip"},
    {".vtt", "text/vtt"},        {".nfo", "text/plain"},      {".cue", "application/x-cue"},
};

// The cast keeps tolower from getting a negative number for bytes above 127.
std::string lower_case(std::string text)
{
    for (char &c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool is_name(const std::string &name)
{
    if (name.empty() || name.size() > kMostNameLength ||
        !std::isalnum(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr(kNameMarks, c) == nullptr) {
            return false;
        }
    }
    return true;
}

bool ends_with(const std::string &text, const char *suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

bool normalised_media_type(const std::string &given, std::string &type)
{
    const std::string lower = lower_case(given);
    const size_t slash = lower.find('/');
    // A second slash, as in a/b/c, falls into the right half, where is_name refuses it.
    if (slash == std::string::npos || !is_name(lower.substr(0, slash)) ||
        !is_name(lower.substr(slash + 1))) {
        return false;
    }
    // `type` is untouched when the text is refused.
    type = lower;
    for (const CTypeAlias &alias : kFontAliases) {
        if (lower == alias.older) {
            type = alias.type;
        }
    }
    return true;
}

std::string guessed_media_type(const std::string &file_name, CByteView content)
{
    // Content comes first: a PNG named a.ttf is image/png.
    for (const CSignature &signature : kSignatures) {
        if (content.matches(signature.offset, signature.bytes, signature.size)) {
            return signature.type;
        }
    }
    const std::string name = lower_case(file_name);
    for (const CExtension &extension : kExtensions) {
        if (ends_with(name, extension.extension)) {
            return extension.type;
        }
    }
    return kUnknownType;
}

// Expects lower case, as both functions above give it; application/font-sfnt counts as a font once
// normalised_media_type has made it font/sfnt.
bool is_font_type(const std::string &type)
{
    return type.compare(0, std::strlen(kFontTypePrefix), kFontTypePrefix) == 0;
}

/*
 * Steps through length-prefixed entries with one offset, checking each length against the bytes
 * before reading what it covers. Text entries become tags, pictures are only counted, and a list
 * that ends early keeps the tags read so far and is marked truncated.
 */
#include "tools/mkvmux/inputs/parsers/vorbis_comments.h"

#include <cctype>
#include <string>

namespace {

constexpr size_t kLengthSize = 4;

// Comments that carry a picture, base64-coded, not a text, and the media
// type of the older one.
constexpr const char *kPictureNames[] = {"METADATA_BLOCK_PICTURE", "COVERART"};
constexpr const char *kPictureTypeName = "COVERARTMIME";

// Lets names be compared with the upper-case constants above whatever case the file uses.
std::string upper_case(std::string name)
{
    for (char &c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

bool is_picture(const std::string &name)
{
    for (const char *picture : kPictureNames) {
        if (name == picture) {
            return true;
        }
    }
    return false;
}

} // namespace

CVorbisComments parse_vorbis_comments(CByteView list)
{
    CVorbisComments comments;
    if (!list.has(0, kLengthSize)) {
        comments.truncated = true;
        return comments;
    }
    // A vendor string of 5 bytes puts the count at byte 9 and the first entry at 13.
    size_t at = kLengthSize + list.le32(0);
    if (!list.has(at, kLengthSize)) {
        comments.truncated = true;
        return comments;
    }
    const uint32_t count = list.le32(at);
    at += kLengthSize;
    for (uint32_t i = 0; i < count; ++i) {
        // The order matters: the length may be read only once its own 4 bytes are known to be
        // there. This check also ends the loop early when the count is far too large.
        if (!list.has(at, kLengthSize) || !list.has(at + kLengthSize, list.le32(at))) {
            comments.truncated = true;
            break;
        }
        const size_t length = list.le32(at);
        const auto *text = reinterpret_cast<const char *>(list.data() + at + kLengthSize);
        at += kLengthSize + length;
        const std::string entry(text, length);
        // Only the first '=' splits, so "TITLE=a=b" has the value "a=b".
        const size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        const std::string name = upper_case(entry.substr(0, equals));
        if (is_picture(name)) {
            ++comments.pictures;
            continue;
        }
        // Describes a picture that is counted by its own entry, so it is neither a tag nor another
        // picture.
        if (name == kPictureTypeName) {
            continue;
        }
        comments.tags.push_back({name, entry.substr(equals + 1)});
    }
    return comments;
}

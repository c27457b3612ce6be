/*
 * Reads numbered tag entries until one is missing, splits each at its first separator and converts
 * both halves to UTF-8; it also recognises the statistics names, which read_tags itself does not
 * filter out.
 */
#include "header/tag_list.h"

#include <cstring>

#include "errors/base_exception.h"
#include "header/text_conversion.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"
#include "matroskaenc/metadata_keys.h"

namespace {

constexpr const char *kStatisticsTagNames[] = {
    MKV_TAG_BPS,
    MKV_TAG_DURATION,
    MKV_TAG_NUMBER_OF_FRAMES,
    MKV_TAG_NUMBER_OF_BYTES,
    MKV_TAG_STATISTICS_WRITING_APP,
    MKV_TAG_STATISTICS_WRITING_DATE_UTC,
    MKV_TAG_STATISTICS_TAGS,
};

// The text as the file holds it: UTF-8, whatever the host's bytes were.
std::string written_text(const char *text, size_t length)
{
    return utf8_to_utfstring(text, length).GetUTF8();
}

[[noreturn]] void refuse(const std::string &owner, const std::string &key, const char *value)
{
    const std::string message =
        owner + " \"" + key + "\" must be NAME=VALUE with a name, not \"" + value + "\".";
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}

} // namespace

CTagList read_tags(const HostDictionary *dictionary, const std::string &owner)
{
    CTagList tags;
    if (dictionary == nullptr) {
        return tags;
    }
    // Numbers past MKV_MAX_TAGS are not looked up and bring no report.
    for (int number = 1; number <= MKV_MAX_TAGS; ++number) {
        const std::string key = MKV_TAG_KEY_PREFIX + std::to_string(number);
        const HostMetadataTag *entry = host_metadata_get(dictionary, key.c_str(), nullptr, 0);
        // A gap ends the list: with 1, 2 and 4 present, only 1 and 2 are read.
        if (entry == nullptr || entry->value == nullptr) {
            break;
        }
        const char *value = entry->value;
        const char *end = std::strchr(value, MKV_TAG_NAME_END);
        // A separator at the first character means an empty name, which is refused; an empty value
        // is allowed.
        if (end == nullptr || end == value) {
            refuse(owner, key, value);
        }
        // Splitting at the first separator leaves later ones in the value: "A=B=C" gives the name
        // A and the value B=C.
        tags.push_back({written_text(value, static_cast<size_t>(end - value)),
                        written_text(end + 1, std::strlen(end + 1))});
    }
    return tags;
}

bool is_statistics_tag_name(const std::string &name)
{
    for (const char *statistics_name : kStatisticsTagNames) {
        // The match is exact, case included.
        if (name == statistics_name) {
            return true;
        }
    }
    return false;
}

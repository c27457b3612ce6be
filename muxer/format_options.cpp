/*
 * Turns the host's optional format-level dictionary into a CFormatOptions, starting from the
 * defaults and overwriting a field when its key is present. Numbers and the cue-point choice are
 * checked on the way, and the first bad value raises, so the caller gets either a complete set of
 * options or none. Tags are read last, from the same dictionary.
 */
#include "muxer/format_options.h"

#include <charconv>
#include <cstring>
#include <string>

#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

// Hosts older than the service do not define it: it resolves to null then.
extern "C" const HostDictionary *host_format_options(const HostFormatContext *context)
    __attribute__((weak));

namespace {

constexpr const char *kFormatOptionOwner = "Format option";

const char *option_value(const HostDictionary *options, const char *key)
{
    const HostMetadataTag *tag = host_metadata_get(options, key, nullptr, 0);
    return tag != nullptr ? tag->value : nullptr;
}

[[noreturn]] void refuse(const char *key, const char *value, const char *expected)
{
    const std::string message = std::string("Format option \"") + key + "\" must be " + expected +
                                ", not \"" + value + "\".";
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}

// A decimal count from `low` to `high`.
uint64_t count_option(const char *key, const char *value, uint64_t low, uint64_t high,
                      const char *expected)
{
    uint64_t count = 0;
    const char *end = value + std::strlen(value);
    const auto [stop, error] = std::from_chars(value, end, count);
    // The whole text must be one number in range: from_chars takes no leading space or sign, stop
    // != end rejects a tail, as in "4096k", and a value too large for 64 bits comes back as an
    // error.
    if (error != std::errc() || stop != end || value == end || count < low || count > high) {
        refuse(key, value, expected);
    }
    return count;
}

ECuePoints cue_points_option(const char *value)
{
    if (std::strcmp(value, MKV_CUE_POINTS_KEY_FRAMES) == 0) {
        return ECuePoints::key_frames;
    }
    if (std::strcmp(value, MKV_CUE_POINTS_CLUSTERS) == 0) {
        return ECuePoints::clusters;
    }
    // Matching is exact and case-sensitive; refuse never returns, so no value is needed after it.
    refuse(MKV_OPTION_CUE_POINTS, value,
           "\"" MKV_CUE_POINTS_KEY_FRAMES "\" or \"" MKV_CUE_POINTS_CLUSTERS "\"");
}

} // namespace

CFormatOptions read_format_options(const HostFormatContext &context)
{
    CFormatOptions options;
    // Calling an undefined weak function would jump to address zero, so this test must come before
    // the call.
    if (host_format_options == nullptr) {
        return options;
    }
    const HostDictionary *given = host_format_options(&context);
    if (given == nullptr) {
        return options;
    }
    if (const char *value = option_value(given, MKV_OPTION_RESERVED_SPACE)) {
        options.reserved_space =
            count_option(MKV_OPTION_RESERVED_SPACE, value, MKV_MIN_RESERVED_SPACE,
                         MKV_MAX_RESERVED_SPACE, "a count of bytes from 4096 to 67108864");
    }
    if (const char *value = option_value(given, MKV_OPTION_DATE_UTC)) {
        options.date_utc = static_cast<int64_t>(
            count_option(MKV_OPTION_DATE_UTC, value, 0, MKV_MAX_DATE_UTC,
                         "a count of seconds since 1970 from 0 to 253402300799"));
    }
    if (const char *value = option_value(given, MKV_OPTION_CUE_POINTS)) {
        options.cue_points = cue_points_option(value);
    }
    // An empty title ends up the same as no title.
    if (const char *value = option_value(given, MKV_OPTION_TITLE)) {
        options.title = value;
    }
    options.tags = read_tags(given, kFormatOptionOwner);
    return options;
}

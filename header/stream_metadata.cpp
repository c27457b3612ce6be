/*
 * Looks up a stream's metadata by key and parses the text strictly: a missing entry gives the
 * fallback or nothing, while a malformed one raises an error that names the stream, the key and
 * the value.
 */
#include "header/stream_metadata.h"

#include <charconv>
#include <cstring>
#include <string>

#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

const char *metadata_value(const HostStream &stream, const char *key)
{
    const HostMetadataTag *tag = host_metadata_get(stream.metadata, key, nullptr, 0);
    // An entry with a null value reads like a missing one.
    return tag != nullptr ? tag->value : nullptr;
}

uint64_t metadata_flag(const HostStream &stream, const char *key, uint32_t index, uint64_t fallback)
{
    const char *value = metadata_value(stream, key);
    if (value == nullptr) {
        return fallback;
    }
    // The whole text is compared, so "01", "true" and an empty value all raise.
    if (std::strcmp(value, "0") == 0) {
        return 0;
    }
    if (std::strcmp(value, "1") == 0) {
        return 1;
    }
    const std::string message = "Stream " + std::to_string(index) + ": metadata \"" + key +
                                "\" must be \"0\" or \"1\", not \"" + value + "\".";
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}

std::optional<uint64_t> metadata_nanoseconds(const HostStream &stream, const char *key,
                                             uint32_t index, bool allow_zero)
{
    const char *value = metadata_value(stream, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    uint64_t nanoseconds = 0;
    const char *end = value + std::strlen(value);
    const auto [stop, error] = std::from_chars(value, end, nanoseconds);
    // from_chars skips no spaces and accepts no sign here, and it sets the error for a count past
    // 64 bits. For "12ms" it reads 12 but stops at the m, so stop differs from end and the entry
    // is refused.
    if (error != std::errc() || stop != end || value == end || (nanoseconds == 0 && !allow_zero)) {
        const std::string message = "Stream " + std::to_string(index) + ": metadata \"" + key +
                                    "\" must be a " + (allow_zero ? "" : "positive ") +
                                    "count of nanoseconds, not \"" + value + "\".";
        MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
    }
    return nanoseconds;
}

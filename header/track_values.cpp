/*
 * Checks the host's numbers before they become track elements and reduces a stream's language to
 * what the kind of file can hold. The checks return quietly or raise through refuse; the language
 * functions never refuse a value but fall back to "und".
 */
#include "header/track_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "errors/base_exception.h"
#include "header/stream_metadata.h"
#include "header/track_entries.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr size_t kIso639Length = 3;

[[noreturn]] void refuse(uint32_t index, const std::string &what)
{
    const std::string message = "Stream " + std::to_string(index) + ": " + what;
    MKV_RAISE(MKV_ERROR_UNSUPPORTED, message.c_str());
}

// Six significant digits at most, so the buffer is ample even for an infinite or NaN rate.
std::string rate_text(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

// Copies exactly three bytes, so the code must have at least that many.
void set_code(CTrackLanguage &language, const char *code)
{
    std::memcpy(language.code, code, kIso639Length);
    language.code[kIso639Length] = '\0';
}

} // namespace

void check_video_size(const HostCodecContext &codec, uint32_t index)
{
    if (codec.width < 1 || codec.height < 1) {
        refuse(index, "a video stream needs a width and a height of at least 1 pixel, not " +
                          std::to_string(codec.width) + "x" + std::to_string(codec.height) + ".");
    }
}

void check_display_width(const HostStream &stream, int32_t display_width, uint32_t index)
{
    if (display_width < 1) {
        refuse(index, "the pixel aspect " + std::to_string(stream.pixel_aspect_num) + "/" +
                          std::to_string(stream.pixel_aspect_den) + " gives a display width of " +
                          std::to_string(display_width) + "; it must be at least 1 pixel.");
    }
}

void check_audio_values(double sampling_frequency, int32_t channels, uint32_t index)
{
    if (channels < 1) {
        refuse(index,
               "an audio stream needs at least 1 channel, not " + std::to_string(channels) + ".");
    }
    // Written as a negation so that NaN, which compares false with everything, is refused too;
    // infinity needs the second test.
    if (!(sampling_frequency > 0.0) || !std::isfinite(sampling_frequency)) {
        refuse(index, "an audio stream needs a sampling rate above 0, not " +
                          rate_text(sampling_frequency) + " Hz.");
    }
}

CTrackLanguage track_language(const char *given, EDocKind kind)
{
    CTrackLanguage language{};
    // Set first, so that each early return below leaves a valid code.
    set_code(language, kDefaultLanguage);
    if (given == nullptr) {
        return language;
    }
    const std::string_view text(given);
    if (text.size() == kIso639Length && iso639_2_code(text, language.code)) {
        return language;
    }
    if (!is_bcp47_tag(text)) {
        return language;
    }
    iso639_2_code(bcp47_language(text), language.code);
    // The view points into the given text, which must outlive the result. For "en-US", Matroska
    // keeps the whole tag while WebM keeps only the Language.
    if (kind == EDocKind::matroska) {
        language.bcp47 = text;
    }
    return language;
}

bool languages_need_version_4(const HostFormatContext &context, EDocKind kind)
{
    // A count that write_tracks refuses answers false here, leaving the error to that function.
    if (context.streams == nullptr || context.stream_count > kMaxTrackCount) {
        return false;
    }
    for (uint32_t i = 0; i < context.stream_count; ++i) {
        const HostStream *stream = context.streams[i];
        if (stream == nullptr) {
            continue;
        }
        if (!track_language(metadata_value(*stream, kMetadataLanguage), kind).bcp47.empty()) {
            return true;
        }
    }
    return false;
}

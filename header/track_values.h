// The host's values a track entry carries, held to what the format allows:
// a video size and an audio stream's channels and sampling rate the format
// forbids are refused, naming the stream and the value (MKV_ERROR_UNSUPPORTED,
// what the output cannot carry); a language is written as an ISO 639-2
// code, and a BCP 47 tag is kept whole where the file has room for it.
#ifndef MATROSKAENC_HEADER_TRACK_VALUES_H
#define MATROSKAENC_HEADER_TRACK_VALUES_H

#include <cstdint>
#include <string_view>

#include "header/doc_kind.h"
#include "header/language_codes.h"
#include "matroskaenc/host_records.h"

// PixelWidth and PixelHeight are at least 1.
void check_video_size(const HostCodecContext &codec, uint32_t index);
// DisplayWidth, from the pixel aspect, is at least 1.
void check_display_width(const HostStream &stream, int32_t display_width, uint32_t index);
// SamplingFrequency is above 0, Channels at least 1.
void check_audio_values(double sampling_frequency, int32_t channels, uint32_t index);

// The Language of a track and, in Matroska, its LanguageBCP47.
struct CTrackLanguage {
    char code[kIso639CodeSize]; // ISO 639-2; "und" when the given value names none
    std::string_view bcp47;     // the given tag whole, empty when not written
};

// From the stream's "language" (nullptr: none). An ISO 639-2 code (any
// case, or an ISO 639-1 code) is the Language; a well-formed BCP 47 tag
// gives the Language of its primary subtag ("und" when it has none) and,
// in Matroska, is the LanguageBCP47 as given; anything else is "und".
CTrackLanguage track_language(const char *given, EDocKind kind);

// Some stream's language goes into a LanguageBCP47, an element of
// DocTypeVersion 4.
bool languages_need_version_4(const HostFormatContext &context, EDocKind kind);

#endif

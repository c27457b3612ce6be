// Constants of the track entries.
#ifndef MATROSKAENC_HEADER_TRACK_ENTRIES_H
#define MATROSKAENC_HEADER_TRACK_ENTRIES_H

#include <cstdint>

// Track numbers are coded in the blocks' 2-byte track field: 1..0x3FFF.
constexpr uint32_t kMaxTrackCount = 0x3FFF;

constexpr const char *kDefaultLanguage = "und";
constexpr const char *kDefaultSubtitleLabel = "eng";
constexpr const char *kQuickTimeCodecId = "V_QUICKTIME";
constexpr const char *kVfwCodecId = "V_MS/VFW/FOURCC";
constexpr const char *kAcmCodecId = "A_MS/ACM";
constexpr const char *kMetadataDescription = "description";
constexpr const char *kMetadataLanguage = "language";

constexpr const char *kMediaTypeMessage =
    "Only audio, video, and subtitles are supported for Matroska.";

#endif

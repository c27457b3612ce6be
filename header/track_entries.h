// The Tracks element: one TrackEntry per host stream, in stream order.
#ifndef MATROSKAENC_HEADER_TRACK_ENTRIES_H
#define MATROSKAENC_HEADER_TRACK_ENTRIES_H

#include <cstdint>
#include <optional>

#include <ebml/IOCallback.h>

#include "header/doc_kind.h"
#include "header/track_table.h"
#include "matroskaenc/host_records.h"
#include "matroskaenc/metadata_keys.h"

// Track numbers are coded in the blocks' 2-byte track field: 1..0x3FFF.
constexpr uint32_t kMaxTrackCount = 0x3FFF;

constexpr const char *kDefaultLanguage = "und";
constexpr const char *kDefaultSubtitleLabel = "eng";
constexpr const char *kMetadataDescription = MKV_METADATA_DESCRIPTION;
constexpr const char *kMetadataLanguage = MKV_METADATA_LANGUAGE;
constexpr const char *kMetadataDefault = MKV_METADATA_DEFAULT;
constexpr const char *kMetadataForced = MKV_METADATA_FORCED;
constexpr const char *kMetadataDefaultDuration = MKV_METADATA_DEFAULT_DURATION;
constexpr const char *kMetadataCodecDelay = MKV_METADATA_CODEC_DELAY;

constexpr const char *kMediaTypeMessage =
    "Only audio, video, and subtitles are supported for Matroska.";

// Builds every stream's entry, switches the streams to millisecond time
// stamps and writes the Tracks element at the output's position; `position`
// receives where it starts (an output without streams writes none). Raises
// (writing nothing) when a stream cannot be carried.
CTrackTable write_tracks(libebml::IOCallback &io, HostFormatContext &context, EDocKind kind,
                         std::optional<uint64_t> &position);

#endif

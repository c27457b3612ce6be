// WebVTT tracks: the codec ID and track type each kind of file gives them,
// and the header block Matroska keeps in CodecPrivate (WebM keeps none).
#ifndef MATROSKAENC_HEADER_WEBVTT_TRACK_H
#define MATROSKAENC_HEADER_WEBVTT_TRACK_H

#include <cstdint>

#include "header/doc_kind.h"
#include "matroskaenc/host_records.h"

namespace libmatroska {
class KaxTrackEntry;
}

constexpr const char *kWebvttMatroskaCodecId = "S_TEXT/WEBVTT";
// Stream metadata naming the WebM track's kind (D_WEBVTT/<KIND>).
constexpr const char *kMetadataWebvttKind = "webvtt_kind";
// The BlockAddID of the BlockAdditional a Matroska WebVTT block carries
// (1: defined by the codec).
constexpr uint64_t kWebvttBlockAddId = 1;

// Whether the stream is WebVTT.
bool is_webvtt(const HostCodecContext &codec);

// Fills the entry's TrackType, CodecID, MaxBlockAdditionID and (Matroska)
// CodecPrivate. Raises, naming the stream by `index`, for a stream that is
// not a subtitle stream, an unknown "webvtt_kind" or a header block that
// does not start with the WebVTT signature.
void describe_webvtt_track(libmatroska::KaxTrackEntry &entry, const HostStream &stream,
                           uint32_t index, EDocKind kind);

#endif

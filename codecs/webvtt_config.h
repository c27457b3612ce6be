// WebVTT tracks: the codec ID and track type each kind of file gives them,
// and the header block Matroska keeps in CodecPrivate (WebM keeps none).
#ifndef MATROSKAENC_CODECS_WEBVTT_CONFIG_H
#define MATROSKAENC_CODECS_WEBVTT_CONFIG_H

#include <cstdint>

#include "codecs/codec_private.h"
#include "codecs/track_fields.h"
#include "matroskaenc/host_records.h"
#include "matroskaenc/metadata_keys.h"

constexpr const char *kWebvttMatroskaCodecId = "S_TEXT/WEBVTT";
// Stream metadata naming the WebM track's kind (D_WEBVTT/<KIND>).
constexpr const char *kMetadataWebvttKind = MKV_METADATA_WEBVTT_KIND;
// The BlockAddID of the BlockAdditional a Matroska WebVTT block carries
// (1: defined by the codec).
constexpr uint64_t kWebvttBlockAddId = 1;

// The CodecID, track type and MaxBlockAdditionID of a WebVTT track in WebM
// or Matroska. Refused for a stream that is not a subtitle stream, an
// unknown "webvtt_kind" or a header block that does not start with the
// WebVTT signature.
CTrackIdentity webvtt_identity(const HostStream &stream, bool webm);

// The header block (without a byte order mark; "WEBVTT" without one),
// refused as webvtt_identity refuses it.
void build_webvtt_private(const HostCodecContext &codec, CodecPrivateBytes &out);

#endif

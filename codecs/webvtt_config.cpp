#include "codecs/webvtt_config.h"

#include <cstring>
#include <string>

#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

namespace {

constexpr char kSignature[] = "WEBVTT";
constexpr size_t kSignatureSize = sizeof(kSignature) - 1;
constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
// What may follow the signature on its line: the line's end or a space or
// tab before a description.
constexpr uint8_t kSignatureEnds[] = {' ', '\t', '\r', '\n'};

// The kinds a WebM WebVTT track may have, with the track type the WebM
// guidelines pair each with: subtitles and captions on a subtitle track,
// descriptions and metadata on a metadata track.
struct CWebmKind {
    const char *name;
    const char *codec_id;
    bool metadata_track;
};

constexpr CWebmKind kWebmKinds[] = {
    {"subtitles", "D_WEBVTT/SUBTITLES", false},
    {"captions", "D_WEBVTT/CAPTIONS", false},
    {"descriptions", "D_WEBVTT/DESCRIPTIONS", true},
    {"metadata", "D_WEBVTT/METADATA", true},
};

// The kind the stream's metadata names; subtitles without the entry.
const CWebmKind &webm_kind_of(const HostStream &stream)
{
    const HostMetadataTag *tag =
        host_metadata_get(stream.metadata, kMetadataWebvttKind, nullptr, 0);
    if (tag == nullptr) {
        return kWebmKinds[0];
    }
    const char *name = tag->value;
    for (const CWebmKind &kind : kWebmKinds) {
        if (std::strcmp(kind.name, name) == 0) {
            return kind;
        }
    }
    refuse_codec_bytes(std::string("metadata \"") + kMetadataWebvttKind +
                       "\" must be \"subtitles\", \"captions\", \"descriptions\" or "
                       "\"metadata\", not \"" +
                       name + "\".");
}

// The header block without its byte order mark. It starts with the
// signature, alone on its line or followed by a space or a tab.
void header_block_of(const HostCodecContext &codec, const uint8_t *&bytes, size_t &size)
{
    bytes = codec.codec_config;
    size = codec.codec_config != nullptr && codec.codec_config_size > 0
               ? static_cast<size_t>(codec.codec_config_size)
               : 0;
    if (size >= sizeof kByteOrderMark &&
        std::memcmp(bytes, kByteOrderMark, sizeof kByteOrderMark) == 0) {
        bytes += sizeof kByteOrderMark;
        size -= sizeof kByteOrderMark;
    }
    if (size == 0) {
        bytes = reinterpret_cast<const uint8_t *>(kSignature);
        size = kSignatureSize;
        return;
    }
    const bool signed_block =
        size >= kSignatureSize && std::memcmp(bytes, kSignature, kSignatureSize) == 0 &&
        (size == kSignatureSize ||
         std::memchr(kSignatureEnds, bytes[kSignatureSize], sizeof kSignatureEnds) != nullptr);
    if (!signed_block) {
        refuse_codec_bytes("a WebVTT header block starts with the line \"WEBVTT\".");
    }
}

} // namespace

CTrackIdentity webvtt_identity(const HostStream &stream, bool webm)
{
    const HostCodecContext &codec = *stream.codec;
    if (codec.media_type != HOST_MEDIA_SUBTITLE) {
        refuse_codec_bytes("WebVTT is carried by subtitle streams only (media type 3).");
    }
    const uint8_t *header = nullptr;
    size_t header_size = 0;
    header_block_of(codec, header, header_size);
    // Matroska has one codec ID for every kind; the entry is checked all the
    // same, so that a mistaken one fails in either kind of file.
    const CWebmKind &kind = webm_kind_of(stream);
    if (webm) {
        return {kind.codec_id, kind.metadata_track, 0, false};
    }
    return {kWebvttMatroskaCodecId, false, kWebvttBlockAddId, true};
}

void build_webvtt_private(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const uint8_t *header = nullptr;
    size_t header_size = 0;
    header_block_of(codec, header, header_size);
    out.assign(header, header + header_size);
}

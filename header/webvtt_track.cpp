#include "header/webvtt_track.h"

#include <cstring>
#include <string>

#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "errors/base_exception.h"
#include "header/binary_copy.h"
#include "header/stream_metadata.h"
#include "matroskaenc/host_constants.h"

using namespace libebml;
using namespace libmatroska;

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
    uint64_t track_type;
};

constexpr CWebmKind kWebmKinds[] = {
    {"subtitles", "D_WEBVTT/SUBTITLES", MATROSKA_TRACK_TYPE_SUBTITLE},
    {"captions", "D_WEBVTT/CAPTIONS", MATROSKA_TRACK_TYPE_SUBTITLE},
    {"descriptions", "D_WEBVTT/DESCRIPTIONS", MATROSKA_TRACK_TYPE_METADATA},
    {"metadata", "D_WEBVTT/METADATA", MATROSKA_TRACK_TYPE_METADATA},
};

[[noreturn]] void refuse(uint32_t index, const std::string &what)
{
    const std::string message = "Stream " + std::to_string(index) + ": " + what;
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}

// The kind the stream's metadata names; subtitles without the entry.
const CWebmKind &webm_kind_of(const HostStream &stream, uint32_t index)
{
    const char *name = metadata_value(stream, kMetadataWebvttKind);
    if (name == nullptr)
        return kWebmKinds[0];
    for (const CWebmKind &kind : kWebmKinds) {
        if (std::strcmp(kind.name, name) == 0)
            return kind;
    }
    refuse(index, std::string("metadata \"") + kMetadataWebvttKind +
                      "\" must be \"subtitles\", \"captions\", \"descriptions\" or "
                      "\"metadata\", not \"" +
                      name + "\".");
}

// The header block without its byte order mark. It starts with the
// signature, alone on its line or followed by a space or a tab.
void header_block_of(const HostCodecContext &codec, uint32_t index, const uint8_t *&bytes,
                     size_t &size)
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
    if (!signed_block)
        refuse(index, "a WebVTT header block starts with the line \"WEBVTT\".");
}

} // namespace

bool is_webvtt(const HostCodecContext &codec)
{
    return codec.codec_id == HOST_CODEC_WEBVTT;
}

void describe_webvtt_track(KaxTrackEntry &entry, const HostStream &stream, uint32_t index,
                           EDocKind kind)
{
    const HostCodecContext &codec = *stream.codec;
    if (codec.media_type != HOST_MEDIA_SUBTITLE)
        refuse(index, "WebVTT is carried by subtitle streams only (media type 3).");
    const uint8_t *header = nullptr;
    size_t header_size = 0;
    header_block_of(codec, index, header, header_size);
    // Matroska has one codec ID for every kind; the entry is checked all the
    // same, so that a mistaken one fails in either kind of file.
    const CWebmKind &webm = webm_kind_of(stream, index);

    if (kind == EDocKind::webm) {
        GetChild<KaxTrackType>(entry).SetValue(webm.track_type);
        GetChild<KaxCodecID>(entry).SetValue(webm.codec_id);
        return;
    }
    GetChild<KaxTrackType>(entry).SetValue(MATROSKA_TRACK_TYPE_SUBTITLE);
    GetChild<KaxCodecID>(entry).SetValue(kWebvttMatroskaCodecId);
    GetChild<KaxMaxBlockAdditionID>(entry).SetValue(kWebvttBlockAddId);
    set_binary_copy(GetChild<KaxCodecPrivate>(entry), header, header_size);
}

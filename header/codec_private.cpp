#include "header/codec_private.h"

#include <cstddef>

#include <ebml/EbmlMaster.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "errors/base_exception.h"
#include "header/av1_config.h"
#include "header/codec_tables.h"
#include "header/hevc_config.h"
#include "header/opus_head.h"
#include "header/vp9_features.h"
#include "matroskaenc/host_constants.h"
#include "plugin/handlers.h"

namespace {

constexpr const char *kBadVideoTagsMessage = "bad video tags, write codecprivate.";
constexpr const char *kBadAudioTagsMessage = "bad audio tags, write codecprivate.";

// The configuration bytes as the host gave them, when there are any.
void copy_codec_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    if (codec.codec_config_size > 0)
        out.assign(codec.codec_config, codec.codec_config + codec.codec_config_size);
}

// The configuration's size, 0 when there is none.
size_t config_size(const HostCodecContext &codec)
{
    return codec.codec_config != nullptr && codec.codec_config_size > 0
               ? static_cast<size_t>(codec.codec_config_size)
               : 0;
}

// Fills a zero codec_tag from table; the host keeps the filled tag.
void fill_codec_tag(HostCodecContext &codec, const CodecTagRow *table)
{
    if (codec.codec_tag == 0)
        codec.codec_tag = codec_tag_lookup(table, codec.codec_id);
}

// A stream whose Matroska codec ID came from the codec table.
int32_t build_for_codec_id(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    switch (codec.codec_id) {
    case HOST_CODEC_VORBIS:
    case HOST_CODEC_THEORA:
        return build_xiph_private(codec, out);
    case HOST_CODEC_FLAC:
        return build_flac_private(codec, out);
    case HOST_CODEC_H264:
        return build_avc_config(codec, out);
    case HOST_CODEC_OPUS:
        build_opus_private(codec.codec_config, config_size(codec), codec.channels, out);
        return 0;
    case HOST_CODEC_AV1:
        build_av1_config(codec.codec_config, config_size(codec), out);
        return 0;
    case HOST_CODEC_HEVC:
        build_hevc_config(codec.codec_config, config_size(codec), out);
        return 0;
    case HOST_CODEC_VP9:
        build_vp9_features(codec.codec_config, config_size(codec), out);
        return 0;
    default:
        copy_codec_config(codec, out);
        return 0;
    }
}

// A stream carried as QuickTime or AVI video, or as WAVE audio.
void build_for_media_type(HostCodecContext &codec, bool quicktime, CodecPrivateBytes &out)
{
    switch (codec.media_type) {
    case HOST_MEDIA_VIDEO:
        if (quicktime) {
            fill_codec_tag(codec, qt_video_tags);
            copy_codec_config(codec, out);
            return;
        }
        fill_codec_tag(codec, bmp_video_tags);
        if (codec.codec_tag == 0)
            MKV_RAISE(MKV_ERROR_WRITE, kBadVideoTagsMessage);
        build_bitmap_info(codec, out);
        return;
    case HOST_MEDIA_AUDIO:
        fill_codec_tag(codec, wav_audio_tags);
        if (codec.codec_tag == 0)
            MKV_RAISE(MKV_ERROR_WRITE, kBadAudioTagsMessage);
        build_wave_format(codec, out);
        return;
    default:
        return;
    }
}

} // namespace

int32_t write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                            bool has_codec_id, bool quicktime)
{
    return with_handlers([&]() -> int32_t {
        CodecPrivateBytes bytes;
        int32_t status = 0;
        if (has_codec_id)
            status = build_for_codec_id(codec, bytes);
        else
            build_for_media_type(codec, quicktime, bytes);
        if (!bytes.empty()) {
            libebml::GetChild<libmatroska::KaxCodecPrivate>(entry).CopyBuffer(
                bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        return status;
    });
}

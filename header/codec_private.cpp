#include "header/codec_private.h"

#include <ebml/EbmlMaster.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include <string>

#include "errors/base_exception.h"
#include "header/bad_configuration.h"
#include "header/binary_copy.h"
#include "header/codec_tables.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr const char *kBadVideoTagsMessage = "bad video tags, write codecprivate.";
constexpr const char *kBadAudioTagsMessage = "bad audio tags, write codecprivate.";

// The configuration bytes as the host gave them, when there are any.
void copy_codec_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    if (codec.codec_config_size > 0)
        out.assign(codec.codec_config, codec.codec_config + codec.codec_config_size);
}

// Fills a zero codec_tag from table; the host keeps the filled tag.
void fill_codec_tag(HostCodecContext &codec, const CodecTagRow *table)
{
    if (codec.codec_tag == 0)
        codec.codec_tag = codec_tag_lookup(table, codec.codec_id);
}

// A stream whose Matroska codec ID came from the codec table.
void build_for_codec_id(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    switch (codec.codec_id) {
    case HOST_CODEC_VORBIS:
    case HOST_CODEC_THEORA:
        build_xiph_private(codec, out);
        return;
    case HOST_CODEC_FLAC:
        build_flac_private(codec, out);
        return;
    case HOST_CODEC_H264:
        build_avc_config(codec, out);
        return;
    default:
        copy_codec_config(codec, out);
        return;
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

void write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                         bool has_codec_id, bool quicktime, uint32_t stream_index)
{
    CodecPrivateBytes bytes;
    try {
        if (has_codec_id)
            build_for_codec_id(codec, bytes);
        else
            build_for_media_type(codec, quicktime, bytes);
    } catch (const CBadConfiguration &bad) {
        const std::string message = "Stream " + std::to_string(stream_index) + ": " + bad.what;
        MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
    }
    if (!bytes.empty())
        set_binary_copy(libebml::GetChild<libmatroska::KaxCodecPrivate>(entry), bytes.data(),
                        bytes.size());
}

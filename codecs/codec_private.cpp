/*
 * Provides the plain copy of a configuration and the CodecPrivate for tracks stored under a
 * QuickTime, AVI or WAVE tag. build_tagged_private settles the codec tag first, then copies the
 * configuration or hands over to a header builder.
 */
#include "codecs/codec_private.h"

#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_tags.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr const char *kBadVideoTagsMessage = "bad video tags, write codecprivate.";
constexpr const char *kBadAudioTagsMessage = "bad audio tags, write codecprivate.";

// Fills a zero codec_tag from table; the host keeps the filled tag.
void fill_codec_tag(HostCodecContext &codec, const CCodecTagTable &table)
{
    // A tag the host has set is kept, even if the table has another for this codec.
    if (codec.codec_tag == 0) {
        codec.codec_tag = codec_tag_lookup(table, codec.codec_id);
    }
}

} // namespace

size_t configuration_size(const HostCodecContext &codec)
{
    // A negative size counts as no configuration, which keeps the cast from turning it into a huge
    // length.
    return codec.codec_config != nullptr && codec.codec_config_size > 0
               ? static_cast<size_t>(codec.codec_config_size)
               : 0;
}

void copy_configuration(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    const size_t size = configuration_size(codec);
    // Without a configuration `out` is not touched, not even cleared, so callers pass it in empty.
    if (size > 0) {
        out.assign(codec.codec_config, codec.codec_config + size);
    }
}

void build_tagged_private(HostCodecContext &codec, bool quicktime, CodecPrivateBytes &out)
{
    switch (codec.media_type) {
    case HOST_MEDIA_VIDEO:
        // QuickTime video is not refused when its tag stays 0, unlike the two cases below.
        if (quicktime) {
            fill_codec_tag(codec, qt_video_tags);
            copy_configuration(codec, out);
            return;
        }
        fill_codec_tag(codec, bmp_video_tags);
        if (codec.codec_tag == 0) {
            refuse_codec_bytes(kBadVideoTagsMessage);
        }
        build_bitmap_info(codec, out);
        return;
    case HOST_MEDIA_AUDIO:
        fill_codec_tag(codec, wav_audio_tags);
        if (codec.codec_tag == 0) {
            refuse_codec_bytes(kBadAudioTagsMessage);
        }
        build_wave_format(codec, out);
        return;
    default:
        return;
    }
}

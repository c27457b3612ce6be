/*
 * Turns a stream's codec configuration into CodecPrivate bytes and stores them in its track entry.
 * write_codec_private collects the bytes in a local vector and takes one of two routes: a stream
 * with a Matroska codec ID goes to the builder for its codec, any other goes by media type and may
 * first have its codec_tag filled from a table. The entry is touched last, so a builder that
 * raises leaves it without a CodecPrivate from this call.
 */
#include "header/codec_private.h"

#include <cstddef>

#include <ebml/EbmlMaster.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include <string>

#include "errors/base_exception.h"
#include "header/av1_config.h"
#include "header/bad_configuration.h"
#include "header/binary_copy.h"
#include "header/codec_tables.h"
#include "header/hevc_config.h"
#include "header/opus_head.h"
#include "header/vp9_features.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr const char *kBadVideoTagsMessage = "bad video tags, write codecprivate.";
constexpr const char *kBadAudioTagsMessage = "bad audio tags, write codecprivate.";

// The configuration bytes as the host gave them, when there are any.
void copy_codec_config(const HostCodecContext &codec, CodecPrivateBytes &out)
{
    // A size of 0 or less leaves out empty, and the track then gets no CodecPrivate.
    if (codec.codec_config_size > 0)
        out.assign(codec.codec_config, codec.codec_config + codec.codec_config_size);
}

// The configuration's size, 0 when there is none.
size_t config_size(const HostCodecContext &codec)
{
    // The size is signed in the host's record; testing it before the cast keeps a negative one
    // from becoming a huge size_t.
    return codec.codec_config != nullptr && codec.codec_config_size > 0
               ? static_cast<size_t>(codec.codec_config_size)
               : 0;
}

// Fills a zero codec_tag from table; the host keeps the filled tag.
void fill_codec_tag(HostCodecContext &codec, const CodecTagRow *table)
{
    // A tag the host has set wins over the table. The lookup gives 0 when it finds no row, so the
    // tag can still be 0 afterwards and callers that need one must test it.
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
    case HOST_CODEC_OPUS:
        build_opus_private(codec.codec_config, config_size(codec), codec.channels, out);
        return;
    case HOST_CODEC_AV1:
        build_av1_config(codec.codec_config, config_size(codec), out);
        return;
    case HOST_CODEC_HEVC:
        build_hevc_config(codec.codec_config, config_size(codec), out);
        return;
    case HOST_CODEC_VP9:
        build_vp9_features(codec.codec_config, config_size(codec), out);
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
        // A QuickTime track is accepted with a tag of 0, unlike the two branches below, which
        // raise.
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
    // Other media types leave out empty, which is not an error.
    default:
        return;
    }
}

[[noreturn]] void raise_for_stream(uint32_t stream_index, const char *what)
{
    const std::string message = "Stream " + std::to_string(stream_index) + ": " + what;
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}

// A builder that finds the configuration's bytes wrong says what is wrong;
// the report names the stream too.
void build_naming_the_stream(const HostCodecContext &codec, uint32_t stream_index,
                             CodecPrivateBytes &out)
{
    try {
        build_for_codec_id(codec, out);
    } catch (const CBadConfiguration &bad) {
        // CBadConfiguration carries its text in a field and CBaseException behind a method, hence
        // two handlers with the same outcome.
        raise_for_stream(stream_index, bad.what);
    } catch (CBaseException &error) {
        raise_for_stream(stream_index, error.GetDescription());
    }
}

} // namespace

void write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                         bool has_codec_id, bool quicktime, uint32_t stream_index)
{
    CodecPrivateBytes bytes;
    // Only this route puts the stream's number in the message; the media type route raises its
    // fixed texts as they are.
    if (has_codec_id)
        build_naming_the_stream(codec, stream_index, bytes);
    else
        build_for_media_type(codec, quicktime, bytes);
    // GetChild creates the element when the entry has none, so the test must come first or an
    // empty CodecPrivate would be written.
    if (!bytes.empty())
        set_binary_copy(libebml::GetChild<libmatroska::KaxCodecPrivate>(entry), bytes.data(),
                        bytes.size());
}

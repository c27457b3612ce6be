#include "header/track_entries.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "errors/base_exception.h"
#include "header/annex_b.h"
#include "header/codec_private.h"
#include "header/codec_tables.h"
#include "header/opus_head.h"
#include "header/stream_metadata.h"
#include "header/text_conversion.h"
#include "header/track_values.h"
#include "header/webvtt_track.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

using namespace libebml;
using namespace libmatroska;

namespace {

constexpr uint32_t kAacMinConfigSize = 2;
constexpr int32_t kAacExplicitOutputConfigSize = 5;
constexpr uint32_t kAacMaxRateIndex = 12;
constexpr int32_t kBitDepthUnknown = -1;
constexpr uint32_t kInterlacedFlags =
    HOST_CODING_FLAG_INTERLACED_DCT | HOST_CODING_FLAG_INTERLACED_ME;

// Unsigned elements take the host's signed 32-bit values widened with sign.
uint64_t widened(int32_t value)
{
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

// Removes the children the library creates by default, so that a master
// holds exactly the children added to it, in the order they are added.
void clear_children(EbmlMaster &master)
{
    for (EbmlElement *child : master.GetElementList())
        delete child;
    master.RemoveAll();
}

int32_t bit_depth_of(const HostCodecContext &codec)
{
    const int32_t bits = host_codec_bits_per_sample(codec.codec_id);
    return bits != 0 ? bits : host_sample_format_bits(codec.sample_format);
}

struct SamplingRates {
    double rate;
    double output_rate; // 0 when none
};

// AAC carries its real rates in the AudioSpecificConfig; Opus always
// decodes at 48 kHz, whatever rate its input had.
SamplingRates sampling_rates_of(const HostCodecContext &codec)
{
    if (codec.codec_id == HOST_CODEC_OPUS)
        return {kOpusSamplingFrequency, 0.0};
    SamplingRates rates{static_cast<double>(codec.sample_rate), 0.0};
    if (codec.codec_id != HOST_CODEC_AAC || codec.codec_config == nullptr ||
        codec.codec_config_size < static_cast<int32_t>(kAacMinConfigSize))
        return rates;
    const uint8_t *config = codec.codec_config;
    const uint32_t index = (config[0] & 0x07u) * 2u + (config[1] >> 7);
    if (index > kAacMaxRateIndex)
        return rates;
    rates.rate = aac_sample_rates[index];
    if (codec.codec_config_size == kAacExplicitOutputConfigSize) {
        const uint32_t output_index = (config[4] >> 3) & 0x0Fu;
        if (output_index <= kAacMaxRateIndex)
            rates.output_rate = aac_sample_rates[output_index];
    }
    return rates;
}

// pixel_aspect_num / pixel_aspect_den * width, truncated toward zero.
bool display_width_of(const HostStream &stream, const HostCodecContext &codec, int32_t &width)
{
    if (stream.pixel_aspect_num == 0 || stream.pixel_aspect_den == 0)
        return false;
    const double exact = static_cast<double>(stream.pixel_aspect_num) /
                         static_cast<double>(stream.pixel_aspect_den) *
                         static_cast<double>(codec.width);
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    width = static_cast<int32_t>(std::trunc(std::fmin(std::fmax(exact, kMin), kMax)));
    return true;
}

bool uses_quicktime(uint32_t codec_id)
{
    if (codec_tag_lookup(qt_video_tags, codec_id) == 0)
        return false;
    return codec_tag_lookup(bmp_video_tags, codec_id) == 0 || codec_id == HOST_CODEC_SVQ1 ||
           codec_id == HOST_CODEC_SVQ3 || codec_id == HOST_CODEC_CINEPAK;
}

void add_video(KaxTrackEntry &entry, const HostStream &stream, const HostCodecContext &codec,
               uint32_t index)
{
    check_video_size(codec, index);
    KaxTrackVideo &video = AddNewChild<KaxTrackVideo>(entry);
    clear_children(video);
    AddNewChild<KaxVideoPixelWidth>(video).SetValue(widened(codec.width));
    AddNewChild<KaxVideoPixelHeight>(video).SetValue(widened(codec.height));
    AddNewChild<KaxVideoFlagInterlaced>(video).SetValue(
        (codec.coding_flags & kInterlacedFlags) != 0 ? 1 : 0);
    int32_t display_width = 0;
    if (display_width_of(stream, codec, display_width)) {
        check_display_width(stream, display_width, index);
        AddNewChild<KaxVideoDisplayWidth>(video).SetValue(widened(display_width));
        AddNewChild<KaxVideoDisplayHeight>(video).SetValue(widened(codec.height));
    }
}

// The samples an Opus decoder discards at the start (its OpusHead's
// pre-skip) and the time it needs to converge after a seek. A malformed
// OpusHead raises.
uint64_t add_opus_timing(KaxTrackEntry &entry, const HostCodecContext &codec)
{
    const size_t size = codec.codec_config != nullptr && codec.codec_config_size > 0
                            ? static_cast<size_t>(codec.codec_config_size)
                            : 0;
    const OpusHead head = parse_opus_head(codec.codec_config, size);
    const uint64_t delay = opus_codec_delay_ns(head.pre_skip);
    AddNewChild<KaxCodecDelay>(entry).SetValue(delay);
    AddNewChild<KaxSeekPreRoll>(entry).SetValue(kOpusSeekPreRollNs);
    return delay;
}

// The delay a decoder of any other codec discards at the start, as the
// host states it ("codec_delay"); Opus derives its own from the pre-skip.
uint64_t add_codec_delay(KaxTrackEntry &entry, const HostStream &stream, uint32_t index)
{
    const uint64_t delay =
        metadata_nanoseconds(stream, kMetadataCodecDelay, index, true).value_or(0);
    if (delay > 0)
        AddNewChild<KaxCodecDelay>(entry).SetValue(delay);
    return delay;
}

void add_audio(KaxTrackEntry &entry, const HostCodecContext &codec, uint32_t index)
{
    const SamplingRates rates = sampling_rates_of(codec);
    check_audio_values(rates.rate, codec.channels, index);
    const int32_t bit_depth = bit_depth_of(codec);
    KaxTrackAudio &audio = AddNewChild<KaxTrackAudio>(entry);
    clear_children(audio);
    AddNewChild<KaxAudioSamplingFreq>(audio).SetValue(rates.rate);
    AddNewChild<KaxAudioChannels>(audio).SetValue(widened(codec.channels));
    if (rates.output_rate != 0.0)
        AddNewChild<KaxAudioOutputSamplingFreq>(audio).SetValue(rates.output_rate);
    if (bit_depth != kBitDepthUnknown)
        AddNewChild<KaxAudioBitDepth>(audio).SetValue(widened(bit_depth));
}

void copy_subtitle_label(const HostStream &stream, HostCodecContext &codec)
{
    const char *language = metadata_value(stream, kMetadataLanguage);
    if (language == nullptr)
        language = kDefaultSubtitleLabel;
    std::strncpy(codec.label, language, HOST_LABEL_SIZE - 1);
    codec.label[HOST_LABEL_SIZE - 1] = '\0';
}

// WebM carries VP8, VP9 and AV1 video, Vorbis and Opus audio and WebVTT
// subtitles.
bool webm_carries(uint32_t codec_id)
{
    switch (codec_id) {
    case HOST_CODEC_VP8:
    case HOST_CODEC_VP9:
    case HOST_CODEC_AV1:
    case HOST_CODEC_VORBIS:
    case HOST_CODEC_OPUS:
    case HOST_CODEC_WEBVTT:
        return true;
    default:
        return false;
    }
}

std::string webm_codecs_message(uint32_t stream_index)
{
    return "Stream " + std::to_string(stream_index) +
           ": only VP8, VP9 and AV1 video, Vorbis and Opus audio and WebVTT subtitles are "
           "supported for WebM.\n";
}

std::string too_many_streams_message(uint32_t count)
{
    return "A file can carry at most " + std::to_string(kMaxTrackCount) +
           " streams; this output has " + std::to_string(count) + ".";
}

// How the stream's packets are stored.
EPayloadForm payload_form_of(const HostCodecContext &codec, EDocKind kind)
{
    if (is_webvtt(codec))
        return kind == EDocKind::webm ? EPayloadForm::webvtt_block : EPayloadForm::webvtt_cue_text;
    if (codec.codec_id == HOST_CODEC_AV1)
        return EPayloadForm::av1_temporal_unit;
    if ((codec.codec_id == HOST_CODEC_H264 || codec.codec_id == HOST_CODEC_HEVC) &&
        starts_with_start_code(codec.codec_config, codec.codec_config_size))
        return EPayloadForm::annex_b;
    return EPayloadForm::as_given;
}

// One stream's entry, appended to `tracks`; returns what packets need of it.
CTrack add_entry(KaxTracks &tracks, HostStream &stream, uint32_t index, EDocKind kind)
{
    HostCodecContext &codec = *stream.codec;
    KaxTrackEntry &entry = AddNewChild<KaxTrackEntry>(tracks);
    clear_children(entry);

    const uint64_t number = uint64_t{index} + 1;
    AddNewChild<KaxTrackNumber>(entry).SetValue(number);
    AddNewChild<KaxTrackUID>(entry).SetValue(number);
    KaxTrackType &type_element = AddNewChild<KaxTrackType>(entry);
    AddNewChild<KaxTrackFlagDefault>(entry).SetValue(
        metadata_flag(stream, kMetadataDefault, index, 1));
    const bool enabled =
        stream.track_flags == 0 || (stream.track_flags & HOST_TRACK_FLAG_ENABLED) != 0;
    AddNewChild<KaxTrackFlagEnabled>(entry).SetValue(enabled ? 1 : 0);
    AddNewChild<KaxTrackFlagForced>(entry).SetValue(
        metadata_flag(stream, kMetadataForced, index, 0));
    AddNewChild<KaxTrackFlagLacing>(entry).SetValue(0);
    // MinCache is in no version of the format, MaxBlockAdditionID not in WebM.
    if (kind == EDocKind::matroska)
        AddNewChild<KaxMaxBlockAdditionID>(entry).SetValue(0);
    KaxCodecID &codec_id_element = AddNewChild<KaxCodecID>(entry);
    codec_id_element.SetValue("");
    if (const char *name = metadata_value(stream, kMetadataDescription))
        AddNewChild<KaxTrackName>(entry).SetValue(utf8_to_utfstring(name));
    const CTrackLanguage language = track_language(metadata_value(stream, kMetadataLanguage), kind);
    AddNewChild<KaxTrackLanguage>(entry).SetValue(language.code);
    if (!language.bcp47.empty())
        AddNewChild<KaxLanguageIETF>(entry).SetValue(std::string(language.bcp47));

    const char *mkv_codec_id = mkv_codec_id_lookup(codec.codec_id);
    const bool has_codec_id = mkv_codec_id != nullptr;
    if (has_codec_id)
        codec_id_element.SetValue(mkv_codec_id);

    if (kind == EDocKind::webm && !webm_carries(codec.codec_id))
        MKV_RAISE(MKV_ERROR_UNSUPPORTED, webm_codecs_message(index).c_str());

    bool quicktime = false;
    uint64_t codec_delay =
        codec.codec_id == HOST_CODEC_OPUS ? 0 : add_codec_delay(entry, stream, index);
    const bool webvtt = is_webvtt(codec);
    if (webvtt)
        describe_webvtt_track(entry, stream, index, kind);
    switch (codec.media_type) {
    case HOST_MEDIA_VIDEO:
        type_element.SetValue(MATROSKA_TRACK_TYPE_VIDEO);
        if (!has_codec_id) {
            quicktime = uses_quicktime(codec.codec_id);
            codec_id_element.SetValue(quicktime ? kQuickTimeCodecId : kVfwCodecId);
        }
        add_video(entry, stream, codec, index);
        break;
    case HOST_MEDIA_AUDIO:
        type_element.SetValue(MATROSKA_TRACK_TYPE_AUDIO);
        if (!has_codec_id)
            codec_id_element.SetValue(kAcmCodecId);
        if (codec.codec_id == HOST_CODEC_OPUS)
            codec_delay = add_opus_timing(entry, codec);
        add_audio(entry, codec, index);
        break;
    case HOST_MEDIA_SUBTITLE:
        if (!webvtt)
            type_element.SetValue(MATROSKA_TRACK_TYPE_SUBTITLE);
        if (codec.codec_id == HOST_CODEC_TEXT)
            copy_subtitle_label(stream, codec);
        break;
    default:
        MKV_RAISE(MKV_ERROR_UNSUPPORTED, kMediaTypeMessage);
    }

    if (!webvtt)
        write_codec_private(codec, entry, has_codec_id, quicktime, index);
    if (const auto duration = metadata_nanoseconds(stream, kMetadataDefaultDuration, index, false))
        AddNewChild<KaxTrackDefaultDuration>(entry).SetValue(*duration);
    host_set_stream_time_base(&stream, HOST_TIME_BASE_BITS, HOST_TIME_BASE_NUM, HOST_TIME_BASE_DEN);
    CTrack track{number, codec.media_type, codec.codec_id, payload_form_of(codec, kind),
                 codec_delay};
    track.indexes_every_block = webvtt;
    return track;
}

} // namespace

CTrackTable write_tracks(IOCallback &io, HostFormatContext &context, EDocKind kind,
                         std::optional<uint64_t> &position)
{
    const uint32_t count = context.stream_count;
    if (count > kMaxTrackCount)
        MKV_RAISE(MKV_ERROR_UNSUPPORTED, too_many_streams_message(count).c_str());

    KaxTracks tracks;
    CTrackTable table;
    table.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        table.push_back(add_entry(tracks, *context.streams[i], i, kind));

    // Tracks must hold an entry: an output without streams has none.
    if (count == 0)
        return table;
    tracks.Render(io, true, false, false);
    position = tracks.GetElementPosition();
    return table;
}

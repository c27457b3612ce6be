/*
 * Turns the host's streams into one Tracks element and a table of what later packets need.
 * write_tracks walks the streams in order and has add_entry build each entry in memory; the
 * codec's row, where there is one, decides which optional readers run and whether the fallback
 * CodecIDs are used. The element is rendered once, after the loop, so a stream that raises leaves
 * the output untouched. Building an entry also changes the host's data: the stream's time base is
 * set, and some subtitle codecs get a label.
 */
#include "header/track_entries.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_table.h"
#include "codecs/codec_tags.h"
#include "codecs/webm_codecs.h"
#include "errors/base_exception.h"
#include "header/codec_private_element.h"
#include "header/colour_element.h"
#include "header/master_children.h"
#include "header/stream_metadata.h"
#include "header/text_conversion.h"
#include "header/track_values.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

using namespace libebml;
using namespace libmatroska;

namespace {

constexpr int32_t kBitDepthUnknown = -1;
constexpr uint32_t kInterlacedFlags =
    HOST_CODING_FLAG_INTERLACED_DCT | HOST_CODING_FLAG_INTERLACED_ME;

// Unsigned elements take the host's signed 32-bit values widened with sign.
uint64_t widened(int32_t value)
{
    // The step through int64_t spells out the sign extension: -1 becomes 0xFFFFFFFFFFFFFFFF, not
    // 0xFFFFFFFF. Values that must be positive therefore have to be checked before they come here.
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

// The depth tied to the codec identifier wins; 0 means the codec fixes none, and the sample format
// decides.
int32_t bit_depth_of(const HostCodecContext &codec)
{
    const int32_t bits = host_codec_bits_per_sample(codec.codec_id);
    return bits != 0 ? bits : host_sample_format_bits(codec.sample_format);
}

// The Audio element's rates: the codec's own where its row reads them.
CAudioRates audio_rates_of(const CCodecRow *row, const HostCodecContext &codec)
{
    if (row != nullptr && row->read_rates != nullptr) {
        return row->read_rates(codec);
    }
    return {static_cast<double>(codec.sample_rate), 0.0};
}

// pixel_aspect_num / pixel_aspect_den * width, truncated toward zero.
bool display_width_of(const HostStream &stream, const HostCodecContext &codec, int32_t &width)
{
    // A zero on either side means the aspect is unknown: the caller then writes no display size,
    // and the division below never sees a zero denominator.
    if (stream.pixel_aspect_num == 0 || stream.pixel_aspect_den == 0) {
        return false;
    }
    const double exact = static_cast<double>(stream.pixel_aspect_num) /
                         static_cast<double>(stream.pixel_aspect_den) *
                         static_cast<double>(codec.width);
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // Converting a double outside the range of int32_t is undefined, so the value is clamped
    // first. An aspect of 3/2 on a width of 721 gives 1081.5 and is written as 1081; one of 1/1000
    // on 640 gives 0, which check_display_width refuses.
    width = static_cast<int32_t>(std::trunc(std::fmin(std::fmax(exact, kMin), kMax)));
    return true;
}

void add_video(KaxTrackEntry &entry, const HostStream &stream, const HostCodecContext &codec,
               uint32_t index, const std::optional<CVideoColour> &colour)
{
    // Has to come before widened(), which would turn a negative size into a huge unsigned one.
    check_video_size(codec, index);
    KaxTrackVideo &video = AddNewChild<KaxTrackVideo>(entry);
    // libebml creates a master together with its mandatory children, and AddNewChild appends
    // without looking for an existing one. Emptying the master first keeps those elements from
    // appearing twice.
    clear_children(video);
    AddNewChild<KaxVideoPixelWidth>(video).SetValue(widened(codec.width));
    AddNewChild<KaxVideoPixelHeight>(video).SetValue(widened(codec.height));
    AddNewChild<KaxVideoFlagInterlaced>(video).SetValue(
        (codec.coding_flags & kInterlacedFlags) != 0 ? 1 : 0);
    int32_t display_width = 0;
    if (display_width_of(stream, codec, display_width)) {
        check_display_width(stream, display_width, index);
        AddNewChild<KaxVideoDisplayWidth>(video).SetValue(widened(display_width));
        // The aspect is applied to the width alone, so the display height is the coded height.
        AddNewChild<KaxVideoDisplayHeight>(video).SetValue(widened(codec.height));
    }
    if (colour) {
        add_colour(video, *colour);
    }
}

// CodecDelay and SeekPreRoll of a codec that states them (Opus, from its
// OpusHead's pre-skip); returns the delay.
uint64_t add_codec_timing(KaxTrackEntry &entry, const CCodecRow &row, const HostCodecContext &codec)
{
    const CCodecTiming timing = row.read_timing(codec);
    AddNewChild<KaxCodecDelay>(entry).SetValue(timing.codec_delay_ns);
    AddNewChild<KaxSeekPreRoll>(entry).SetValue(timing.seek_pre_roll_ns);
    return timing.codec_delay_ns;
}

// The delay a decoder of any other codec discards at the start, as the
// host states it ("codec_delay").
uint64_t add_codec_delay(KaxTrackEntry &entry, const HostStream &stream, uint32_t index)
{
    const uint64_t delay =
        metadata_nanoseconds(stream, kMetadataCodecDelay, index, true).value_or(0);
    if (delay > 0) {
        AddNewChild<KaxCodecDelay>(entry).SetValue(delay);
    }
    return delay;
}

void add_audio(KaxTrackEntry &entry, const CCodecRow *row, const HostCodecContext &codec,
               uint32_t index)
{
    const CAudioRates rates = audio_rates_of(row, codec);
    check_audio_values(rates.sampling_frequency, codec.channels, index);
    const int32_t bit_depth = bit_depth_of(codec);
    KaxTrackAudio &audio = AddNewChild<KaxTrackAudio>(entry);
    clear_children(audio);
    AddNewChild<KaxAudioSamplingFreq>(audio).SetValue(rates.sampling_frequency);
    AddNewChild<KaxAudioChannels>(audio).SetValue(widened(codec.channels));
    // 0.0 stands for no separate output rate, which is also what audio_rates_of gives for a codec
    // without its own reader.
    if (rates.output_sampling_frequency != 0.0) {
        AddNewChild<KaxAudioOutputSamplingFreq>(audio).SetValue(rates.output_sampling_frequency);
    }
    // An unknown depth leaves the element out; passed through widened(), -1 would be written as
    // the largest 64-bit value.
    if (bit_depth != kBitDepthUnknown) {
        AddNewChild<KaxAudioBitDepth>(audio).SetValue(widened(bit_depth));
    }
}

// Writes into the host's codec context, not into the entry. A language longer than the label is
// cut to HOST_LABEL_SIZE - 1 bytes; strncpy adds no terminator in that case, so the last byte is
// set by hand.
void copy_subtitle_label(const HostStream &stream, HostCodecContext &codec)
{
    const char *language = metadata_value(stream, kMetadataLanguage);
    if (language == nullptr) {
        language = kDefaultSubtitleLabel;
    }
    std::strncpy(codec.label, language, HOST_LABEL_SIZE - 1);
    codec.label[HOST_LABEL_SIZE - 1] = '\0';
}

// "H.264 video"; a codec without a row by its host identifier.
std::string codec_described(const CCodecRow *row, const HostCodecContext &codec)
{
    std::string text = row != nullptr ? row->name : "codec " + std::to_string(codec.codec_id);
    switch (codec.media_type) {
    case HOST_MEDIA_VIDEO:
        return text + " video";
    case HOST_MEDIA_AUDIO:
        return text + " audio";
    case HOST_MEDIA_SUBTITLE:
        return text + " subtitles";
    default:
        return text;
    }
}

std::string webm_refusal_message(uint32_t stream_index, const CCodecRow *row,
                                 const HostCodecContext &codec)
{
    return "Stream " + std::to_string(stream_index) + ": " + kWebmRefusalStart +
           codec_described(row, codec) + kWebmRefusalOnly + kWebmCodecList + kWebmRefusalEnd + "\n";
}

// The CodecID, track type and MaxBlockAdditionID a codec names itself (in
// WebM and Matroska alike); returns whether the track has a CodecPrivate.
bool add_identity(KaxTrackEntry &entry, const CCodecRow &row, const HostStream &stream,
                  EDocKind kind)
{
    const CTrackIdentity identity = row.identify(stream, kind == EDocKind::webm);
    if (identity.metadata_track) {
        // GetChild returns the child add_entry has already placed, so this sets the same element
        // that type_element refers to and adds no second one.
        GetChild<KaxTrackType>(entry).SetValue(MATROSKA_TRACK_TYPE_METADATA);
    } else {
        GetChild<KaxTrackType>(entry).SetValue(MATROSKA_TRACK_TYPE_SUBTITLE);
    }
    GetChild<KaxCodecID>(entry).SetValue(identity.codec_id);
    // MaxBlockAdditionID is not an element WebM keeps.
    if (kind == EDocKind::matroska) {
        GetChild<KaxMaxBlockAdditionID>(entry).SetValue(identity.max_block_addition_id);
    }
    return identity.codec_private;
}

std::string too_many_streams_message(uint32_t count)
{
    return "A file can carry at most " + std::to_string(kMaxTrackCount) +
           " streams; this output has " + std::to_string(count) + ".";
}

// One stream's entry, appended to `tracks`; returns what packets need of it.
CTrack add_entry(KaxTracks &tracks, HostStream &stream, uint32_t index, EDocKind kind,
                 const std::optional<CVideoColour> &colour)
{
    HostCodecContext &codec = *stream.codec;
    KaxTrackEntry &entry = AddNewChild<KaxTrackEntry>(tracks);
    clear_children(entry);

    // Numbers start at 1 because 0 is not a valid track number. The index counts attachments too,
    // and the stream limit keeps the largest number at 0x3FFF.
    const uint64_t number = uint64_t{index} + 1;
    AddNewChild<KaxTrackNumber>(entry).SetValue(number);
    AddNewChild<KaxTrackUID>(entry).SetValue(number);
    // The type and the CodecID are placed now, to fix their position among the children, and get
    // their values further down through these references.
    KaxTrackType &type_element = AddNewChild<KaxTrackType>(entry);
    AddNewChild<KaxTrackFlagDefault>(entry).SetValue(
        metadata_flag(stream, kMetadataDefault, index, 1));
    // Flags of 0 mean the host stated nothing, which counts as enabled. A track is disabled only
    // when other flags are set and the enabled bit is not.
    const bool enabled =
        stream.track_flags == 0 || (stream.track_flags & HOST_TRACK_FLAG_ENABLED) != 0;
    AddNewChild<KaxTrackFlagEnabled>(entry).SetValue(enabled ? 1 : 0);
    AddNewChild<KaxTrackFlagForced>(entry).SetValue(
        metadata_flag(stream, kMetadataForced, index, 0));
    AddNewChild<KaxTrackFlagLacing>(entry).SetValue(0);
    // MinCache is in no version of the format, MaxBlockAdditionID not in WebM.
    if (kind == EDocKind::matroska) {
        AddNewChild<KaxMaxBlockAdditionID>(entry).SetValue(0);
    }
    KaxCodecID &codec_id_element = AddNewChild<KaxCodecID>(entry);
    codec_id_element.SetValue("");
    if (const char *name = metadata_value(stream, kMetadataDescription)) {
        AddNewChild<KaxTrackName>(entry).SetValue(utf8_to_utfstring(name));
    }
    const CTrackLanguage language = track_language(metadata_value(stream, kMetadataLanguage), kind);
    AddNewChild<KaxTrackLanguage>(entry).SetValue(language.code);
    // The tag is a view into the stream's metadata text, hence the copy into a string for the
    // element. It is empty in WebM, so no LanguageIETF is added there.
    if (!language.bcp47.empty()) {
        AddNewChild<KaxLanguageIETF>(entry).SetValue(std::string(language.bcp47));
    }

    const CCodecRow *row = find_codec(codec.codec_id);
    if (row != nullptr) {
        codec_id_element.SetValue(row->codec_id);
    }

    // WebM takes only codecs whose row allows it, so the fallback CodecIDs for codecs without a
    // row, set in the switch below, are reached in Matroska alone.
    if (kind == EDocKind::webm && (row == nullptr || !row->webm)) {
        MKV_RAISE(MKV_ERROR_UNSUPPORTED, webm_refusal_message(index, row, codec).c_str());
    }

    bool quicktime = false;
    const bool own_timing = row != nullptr && row->read_timing != nullptr;
    // A codec with its own timing reader ignores the "codec_delay" entry. Its delay stays 0 until
    // the audio case reads it, so the track never gets two CodecDelay elements.
    uint64_t codec_delay = own_timing ? 0 : add_codec_delay(entry, stream, index);
    // A codec that names its own CodecID and track type.
    const bool identified = row != nullptr && row->identify != nullptr;
    // A CodecPrivate is attempted for every track unless the codec's own identity says it has
    // none.
    bool codec_private = true;
    if (identified) {
        codec_private = add_identity(entry, *row, stream, kind);
    }
    switch (codec.media_type) {
    case HOST_MEDIA_VIDEO:
        type_element.SetValue(MATROSKA_TRACK_TYPE_VIDEO);
        if (row == nullptr) {
            // The choice is kept because write_codec_private needs it too: the private data has to
            // match the CodecID set here.
            quicktime = uses_quicktime(codec.codec_id);
            codec_id_element.SetValue(quicktime ? kQuickTimeCodecId : kVfwCodecId);
        }
        add_video(entry, stream, codec, index, colour);
        break;
    case HOST_MEDIA_AUDIO:
        type_element.SetValue(MATROSKA_TRACK_TYPE_AUDIO);
        if (row == nullptr) {
            codec_id_element.SetValue(kAcmCodecId);
        }
        if (own_timing) {
            codec_delay = add_codec_timing(entry, *row, codec);
        }
        add_audio(entry, row, codec, index);
        break;
    case HOST_MEDIA_SUBTITLE:
        // An identified codec has already chosen between the subtitle and the metadata type;
        // setting it again would undo the latter.
        if (!identified) {
            type_element.SetValue(MATROSKA_TRACK_TYPE_SUBTITLE);
        }
        if (row != nullptr && row->language_as_label) {
            copy_subtitle_label(stream, codec);
        }
        break;
    default:
        // Attachments do not get this far, since write_tracks skips them before calling add_entry.
        MKV_RAISE(MKV_ERROR_UNSUPPORTED, kMediaTypeMessage);
    }

    if (codec_private) {
        write_codec_private(codec, entry, row != nullptr, quicktime, index);
    }
    if (const auto duration =
            metadata_nanoseconds(stream, kMetadataDefaultDuration, index, false)) {
        AddNewChild<KaxTrackDefaultDuration>(entry).SetValue(*duration);
    }
    host_set_stream_time_base(&stream, HOST_TIME_BASE_BITS, HOST_TIME_BASE_NUM, HOST_TIME_BASE_DEN);
    // Filled by position, so the values must follow the order of CTrack's members. The members
    // after codec_delay_ns are set by name, indexes_every_block here and uid in write_tracks.
    CTrack track{number,
                 codec.media_type,
                 codec.codec_id,
                 row,
                 payload_form_of(row, codec, kind == EDocKind::webm),
                 codec_delay};
    track.indexes_every_block = row != nullptr && row->indexes_every_block;
    return track;
}

} // namespace

CTrackTable write_tracks(IOCallback &io, HostFormatContext &context, EDocKind kind,
                         const CStreamColours &colours, std::optional<uint64_t> &position)
{
    const uint32_t count = context.stream_count;
    if (count > kMaxTrackCount) {
        MKV_RAISE(MKV_ERROR_UNSUPPORTED, too_many_streams_message(count).c_str());
    }

    KaxTracks tracks;
    CTrackTable table;
    table.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        HostStream &stream = *context.streams[i];
        // An attachment is no track; the tracks after it keep their numbers.
        if (stream.codec->media_type == HOST_MEDIA_ATTACHMENT) {
            // Number and uid stay 0 to mark a stream without a track. Video, attachment and audio,
            // in this order, give the numbers 1, 0 and 3.
            CTrack attachment;
            attachment.media_type = HOST_MEDIA_ATTACHMENT;
            attachment.codec_id = HOST_CODEC_NONE;
            table.push_back(attachment);
            continue;
        }
        try {
            // The colour list may be shorter than the stream list; streams beyond its end have no
            // colour.
            const std::optional<CVideoColour> colour =
                i < colours.size() ? colours[i] : std::nullopt;
            CTrack track = add_entry(tracks, stream, i, kind, colour);
            track.uid = track.number; // the entry's TrackUID is its number
            table.push_back(track);
        } catch (const CCodecError &error) {
            // What the codec found wrong with the stream's configuration.
            raise_for_stream(i, error);
        }
    }

    // Tracks must hold an entry: an output without tracks (no streams, or
    // attachments alone) has none.
    if (tracks.ListSize() == 0) {
        // The position is left as the caller passed it, since nothing was written.
        return table;
    }
    // The first flag makes libebml write elements that hold their default value as well, such as a
    // FlagForced of 0. The element's position is known only once it has been rendered.
    tracks.Render(io, true, false, false);
    position = tracks.GetElementPosition();
    return table;
}

/*
 * Describes a set of written files as one JSON text. manifest_json writes the picture layout once
 * and then an object for each file, combining what the plan asked for (tracks, chapters) with what
 * came out of muxing (duration, size, clusters, declared version). All functions append to the
 * same CJsonWriter, so the order of calls is the order in the text, and each function closes the
 * containers it opens. The plans are reached through pointers and must outlive the call.
 */
#include "tests/conformance/generator/manifest.h"

#include <algorithm>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>

#include "tests/conformance/generator/json_writer.h"
#include "tests/support/ebml_reader.h"
#include "matroskaenc/host_constants.h"
#include "tools/synthetic_media/synthetic_picture.h"

namespace conformance {
namespace {

using synthetic_media::CRgb;
using synthetic_media::picture_bar_colours;
using synthetic_media::picture_code_bits;

// Written for a track whose plan names no language; it is the ISO 639-2 code for an undetermined
// one.
constexpr const char *default_language = "und";
// CodecDelay and SeekPreRoll, which an Opus track carries, came in version 4.
constexpr int doc_type_version_with_codec_delay = 4;
// Where an OpusHead holds its pre-skip (16 bits, little-endian), and the
// rate it counts in.
constexpr size_t opus_head_pre_skip_at = 10;
constexpr double opus_pre_skip_rate = 48000;

// The decoder delay a reader drops at the track's start, in ms (Opus: the
// pre-skip); 0 for other codecs.
double codec_delay_ms(const CTrackPlan &t)
{
    const std::vector<uint8_t> &head = t.stream.config;
    // A configuration shorter than 12 bytes counts as having no delay, which keeps the two byte
    // reads below within bounds.
    if (t.codec_id != HOST_CODEC_OPUS || head.size() < opus_head_pre_skip_at + 2) {
        return 0;
    }
    // The shift binds tighter than the OR, so the second byte becomes the high one: 0x38 0x01
    // gives 56 + 256 = 312 samples, which is 6.5 ms. The rate is a double, so the fraction
    // survives the division.
    const int pre_skip = head[opus_head_pre_skip_at] | head[opus_head_pre_skip_at + 1] << 8;
    return pre_skip * 1000 / opus_pre_skip_rate;
}

const char *track_type(int32_t media_type)
{
    switch (media_type) {
    case HOST_MEDIA_VIDEO:
        return "Video";
    case HOST_MEDIA_AUDIO:
        return "Audio";
    // Covers subtitles, and any other media type as well.
    default:
        return "Text";
    }
}

void write_picture(CJsonWriter &w)
{
    w.key("picture").begin_object();
    w.key("bar_colours").begin_array();
    for (const CRgb &c : picture_bar_colours) {
        w.begin_array();
        w.value(static_cast<int>(c.r));
        w.value(static_cast<int>(c.g));
        w.value(static_cast<int>(c.b));
        w.end_array();
    }
    w.end_array();
    // Row fractions of the bars' end and the code band's start.
    w.key("bars_end").value(0.5);
    w.key("code_begin").value(0.75);
    w.key("code_bits").value(picture_code_bits);
    w.end_object();
}

// Most optional properties are left out when the plan holds 0 or an empty string. The packet count
// is always written, but the time keys appear only when packets were muxed.
void write_track(CJsonWriter &w, const CTrackPlan &t, bool with_packets)
{
    w.begin_object();
    w.key("type").value(track_type(t.media_type));
    w.key("codec_id").value(t.matroska_codec_id);
    w.key("language").value(t.language.empty() ? default_language : t.language);
    // Unlike the optional keys below, the name is always present, and null states that the track
    // has none.
    if (t.name.empty()) {
        w.key("name").null();
    } else {
        w.key("name").value(t.name);
    }
    if (!t.profile.empty()) {
        w.key("profile").value(t.profile);
    }
    if (t.media_type == HOST_MEDIA_VIDEO) {
        w.key("width").value(t.width);
        w.key("height").value(t.height);
        w.key("fps").value(t.fps);
    }
    if (t.media_type == HOST_MEDIA_AUDIO) {
        w.key("sampling_rate").value(t.sample_rate);
        w.key("channels").value(t.channels);
        if (t.bit_depth != 0) {
            w.key("bit_depth").value(t.bit_depth);
        }
        if (t.wave_format_tag != 0) {
            w.key("wave_format_tag").value(t.wave_format_tag);
        }
        if (t.aac_object_type != 0) {
            w.key("aac_object_type").value(t.aac_object_type);
        }
        if (!t.speaker_pitches_hz.empty()) {
            w.key("speaker_pitches_hz").begin_array();
            for (double pitch : t.speaker_pitches_hz) {
                // A null keeps the place of an unchecked speaker, so later pitches stay at their
                // speaker's position: 440, 0, 330 is written as 440, null, 330.
                if (pitch == 0) {
                    w.null();
                } else {
                    w.value(pitch);
                }
            }
            w.end_array();
        }
    }
    const auto &packets = t.stream.packets;
    // The plan's streams may hold packets even when the file was written without them, so the
    // count follows the flag. A count of 0 also keeps front() below from being called on an empty
    // list.
    const size_t count = with_packets ? packets.size() : 0;
    w.key("packets").value(static_cast<int64_t>(count));
    if (count > 0) {
        int64_t end = 0;
        int32_t longest = 0;
        for (const synthetic_media::CEncodedPacket &p : packets) {
            // The end is the latest over all packets, not that of the last one: packets at 0 ms
            // lasting 1000 and at 500 ms lasting 100 give 1000.
            end = std::max(end, p.pts_ms + p.duration_ms);
            longest = std::max(longest, p.duration_ms);
        }
        // This is the first packet in stream order, not a searched minimum.
        w.key("first_ms").value(packets.front().pts_ms);
        if (t.media_type == HOST_MEDIA_VIDEO) {
            w.key("key_frames_ms").begin_array();
            for (const synthetic_media::CEncodedPacket &p : packets) {
                if (p.key) {
                    w.value(p.pts_ms);
                }
            }
            w.end_array();
        }
        w.key("end_ms").value(end);
        w.key("frame_ms").value(static_cast<int64_t>(longest));
        if (codec_delay_ms(t) != 0) {
            w.key("codec_delay_ms").value(codec_delay_ms(t));
        }
    }
    w.end_object();
}

// The version the file's EBML head declares, as the read-back parser finds
// it: at least 4 with Opus (CodecDelay and SeekPreRoll), and 4 where the
// Cues point into clusters (CueRelativePosition).
int64_t declared_doc_type_version(const CFilePlan &plan, const CMuxedFile &muxed)
{
    const readback::CFile file = readback::parse(muxed.bytes);
    const readback::CElement *head = file.ebml_head();
    const readback::CElement *version =
        head != nullptr ? head->child(readback::id_of<libebml::EDocTypeVersion>()) : nullptr;
    const bool opus = std::any_of(plan.tracks.begin(), plan.tracks.end(), [](const CTrackPlan &t) {
        return t.codec_id == HOST_CODEC_OPUS;
    });
    if (version == nullptr) {
        return 0;
    }
    const auto declared = static_cast<int64_t>(version->uint_value());
    // The condition covers both tests, so 0 stands for a version that is too low for Opus as well
    // as for a missing one. A declared 2 is reported as 0 with an Opus track and as 2 without.
    return opus && declared < doc_type_version_with_codec_delay ? 0 : declared;
}

void write_file(CJsonWriter &w, const CWrittenFile &f)
{
    const CFilePlan &plan = *f.plan;
    w.begin_object();
    w.key("name").value(plan.name);
    w.key("container").value(plan.webm ? "WebM" : "Matroska");
    w.key("doc_type_version").value(declared_doc_type_version(plan, f.muxed));
    w.key("duration_ms").value(f.muxed.duration_ms);
    // The source length is kept apart from duration_ms, which is the latest packet end, because
    // the two can differ.
    if (plan.source_ms != 0) {
        w.key("source_ms").value(plan.source_ms);
    }
    // The cast is needed because an unsigned 64-bit size converts equally well to several value()
    // overloads, and the call would be ambiguous.
    w.key("size").value(static_cast<int64_t>(f.muxed.bytes.size()));
    w.key("clusters").begin_array();
    for (const CClusterPlace &c : f.muxed.clusters) {
        w.begin_object();
        w.key("position").value(static_cast<int64_t>(c.position));
        w.key("timecode_ms").value(static_cast<int64_t>(c.timecode_ms));
        w.end_object();
    }
    w.end_array();
    w.key("tracks").begin_array();
    for (const CTrackPlan &t : plan.tracks) {
        write_track(w, t, plan.with_packets);
    }
    w.end_array();
    w.key("chapters").begin_array();
    for (const CChapterPlan &c : plan.chapters) {
        w.begin_object();
        w.key("start_ms").value(c.start_ms);
        w.key("title").value(c.title);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

} // namespace

// Files appear in the order given, and an empty list still yields the picture and an empty "files"
// array.
std::string manifest_json(const std::vector<CWrittenFile> &files)
{
    CJsonWriter w;
    w.begin_object();
    write_picture(w);
    w.key("files").begin_array();
    for (const CWrittenFile &f : files) {
        write_file(w, f);
    }
    w.end_array();
    w.end_object();
    return w.text() + "\n";
}

} // namespace conformance

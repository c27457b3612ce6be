// WebVTT through the plug-in: the track entry (codec ID by kind of file and
// track kind, the header block in Matroska's CodecPrivate), one BlockGroup
// per cue with its duration (Matroska: the cue text with relative
// timestamps and a BlockAdditional of settings, identifier and NOTE blocks;
// WebM: identifier, settings and text), a cue point with CueDuration for
// every cue, DocTypeVersion 4, and the packets and headers it refuses.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "tests/support/codec_fixtures.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

using readback::CElement;
using readback::id_of;
using namespace libmatroska;

constexpr const char *kHeader = "WEBVTT - a test\n\nSTYLE\n::cue { color: yellow }\n\n"
                                "REGION\nid:top\n\nNOTE the header's own comment\n";

std::vector<uint8_t> bytes_of(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string text_of(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// One WebVTT block as a reader finds it.
struct CReadCue {
    int64_t time = 0;
    uint64_t track = 0;
    std::string data;
    std::optional<uint64_t> duration;
    std::optional<std::string> addition; // BlockAdditional of BlockAddID 1
    size_t block_mores = 0;
};

std::vector<CReadCue> cues_of_track(const readback::CFile &file, uint64_t track)
{
    std::vector<CReadCue> out;
    for (const CElement *cluster : file.segment()->children_with(id_of<KaxCluster>())) {
        const int64_t timecode =
            static_cast<int64_t>(cluster->child(id_of<KaxClusterTimecode>())->uint_value());
        for (const CElement *group : cluster->children_with(id_of<KaxBlockGroup>())) {
            const readback::CBlockView view =
                readback::decode_block(*group->child(id_of<KaxBlock>()));
            if (view.track != track) {
                continue;
            }
            CReadCue cue;
            cue.time = timecode + view.timecode;
            cue.track = view.track;
            cue.data = text_of(view.frame);
            if (const CElement *duration = group->child(id_of<KaxBlockDuration>())) {
                cue.duration = duration->uint_value();
            }
            if (const CElement *additions = group->child(id_of<KaxBlockAdditions>())) {
                const std::vector<const CElement *> mores =
                    additions->children_with(id_of<KaxBlockMore>());
                cue.block_mores = mores.size();
                for (const CElement *more : mores) {
                    const CElement *id = more->child(id_of<KaxBlockAddID>());
                    if (id != nullptr && id->uint_value() == 1) {
                        cue.addition = text_of(more->child(id_of<KaxBlockAdditional>())->data);
                    }
                }
            }
            out.push_back(cue);
        }
    }
    return out;
}

struct CReadCuePoint {
    uint64_t time = 0;
    uint64_t track = 0;
    uint64_t cluster = 0;
    std::optional<uint64_t> relative;
    std::optional<uint64_t> duration;
};

std::vector<CReadCuePoint> cue_points_of(const readback::CFile &file)
{
    std::vector<CReadCuePoint> out;
    const CElement *cues = file.segment()->child(id_of<KaxCues>());
    if (cues == nullptr) {
        return out;
    }
    for (const CElement *point : cues->children_with(id_of<KaxCuePoint>())) {
        const CElement *positions = point->child(id_of<KaxCueTrackPositions>());
        CReadCuePoint read;
        read.time = point->child(id_of<KaxCueTime>())->uint_value();
        read.track = positions->child(id_of<KaxCueTrack>())->uint_value();
        read.cluster = positions->child(id_of<KaxCueClusterPosition>())->uint_value();
        if (const CElement *relative = positions->child(id_of<KaxCueRelativePosition>())) {
            read.relative = relative->uint_value();
        }
        if (const CElement *duration = positions->child(id_of<KaxCueDuration>())) {
            read.duration = duration->uint_value();
        }
        out.push_back(read);
    }
    return out;
}

std::vector<const CElement *> track_entries(const readback::CFile &file)
{
    return file.segment()->child(id_of<KaxTracks>())->children_with(id_of<KaxTrackEntry>());
}

uint64_t doc_type_version(const readback::CFile &file)
{
    return file.ebml_head()->child(id_of<libebml::EDocTypeVersion>())->uint_value();
}

int32_t cue(harness::COutput &output, int32_t stream, int64_t pts, int64_t duration,
            const std::string &data)
{
    harness::CPacketSpec packet;
    packet.stream = stream;
    packet.pts = pts;
    packet.subtitle_duration = duration;
    packet.flags = HOST_PACKET_FLAG_KEY;
    packet.data = bytes_of(data);
    return output.packet(packet);
}

struct CCueRow {
    const char *label;
    std::string packet;
    int64_t pts;
    std::string matroska_block;
    std::optional<std::string> matroska_addition;
    std::string webm_block;
};

// Each row one cue, the packet as host_constants.h gives its form.
const std::vector<CCueRow> &cue_rows()
{
    static const std::vector<CCueRow> rows = {
        {"text only", "\n\nHello", 1000, "Hello", std::nullopt, "\n\nHello"},
        {"identifier and settings", "intro\nline:0 align:start\nHello\nworld", 2000, "Hello\nworld",
         "line:0 align:start\nintro\n", "intro\nline:0 align:start\nHello\nworld"},
        {"settings only", "\nposition:10%\nHi", 3000, "Hi", "position:10%\n\n",
         "\nposition:10%\nHi"},
        {"identifier only", "7\n\nHi", 4000, "Hi", "\n7\n", "7\n\nHi"},
        {"NOTE blocks in front", "NOTE first\ntwo lines\n\nNOTE\nsecond\n\n\n\nHi", 5000, "Hi",
         "\n\nNOTE first\ntwo lines\n\nNOTE\nsecond\n", "\n\nHi"},
        {"line ends after the text dropped", "\n\nHi\n\n", 6000, "Hi", std::nullopt, "\n\nHi"},
        {"empty text", "x\n\n", 7000, "", "\nx\n", "x\n\n"},
        // Timestamps in the text become relative to the block's time in
        // Matroska (none before 0), and stay as they are in WebM; other
        // tags and malformed timestamps stay.
        {"timestamps", "\n\n<v Bob>Hi <00:08.500>there <01:00:00.250>you <00:07.000>x", 8000,
         "<v Bob>Hi <00:00.500>there <59:52.250>you <00:00.000>x", std::nullopt,
         "\n\n<v Bob>Hi <00:08.500>there <01:00:00.250>you <00:07.000>x"},
        {"timestamps past an hour", "\n\n<02:00:09.001>a", 9000, "<02:00:00.001>a", std::nullopt,
         "\n\n<02:00:09.001>a"},
        {"not timestamps", "\n\n<1:00.000>a <00:60.000>b <00:10.00>c <c.x>d <00:10.000", 10000,
         "<1:00.000>a <00:60.000>b <00:10.00>c <c.x>d <00:10.000", std::nullopt,
         "\n\n<1:00.000>a <00:60.000>b <00:10.00>c <c.x>d <00:10.000"},
    };
    return rows;
}

// An output with a VP9 video track and a WebVTT track, every row's cue
// after a key frame.
readback::CFile mux_rows(bool webm)
{
    harness::COutput output(webm ? harness::webm() : harness::matroska());
    output.add_video(HOST_CODEC_VP9);
    HostStream &text = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
    output.set_config(text, bytes_of(kHeader));
    EXPECT_EQ(output.header(), 0) << harness::sink_state().description;
    for (const CCueRow &row : cue_rows()) {
        EXPECT_EQ(output.packet(0, row.pts - 500, {0x82, 0x49, 0x83}, HOST_PACKET_FLAG_KEY, 40), 0);
        EXPECT_EQ(cue(output, 1, row.pts, 750, row.packet), 0)
            << row.label << ": " << harness::sink_state().description;
    }
    EXPECT_EQ(output.trailer(), 0);
    readback::CFile file = readback::parse(output.bytes());
    EXPECT_TRUE(file.complete) << file.problem;
    return file;
}

TEST(WebvttTrack, MatroskaEntryKeepsTheHeaderBlockInCodecPrivate)
{
    const readback::CFile file = mux_rows(false);
    const std::vector<const CElement *> entries = track_entries(file);
    ASSERT_EQ(entries.size(), 2u);
    const CElement &entry = *entries[1];
    EXPECT_EQ(entry.child(id_of<KaxCodecID>())->string_value(), "S_TEXT/WEBVTT");
    EXPECT_EQ(entry.child(id_of<KaxTrackType>())->uint_value(), 0x11u);
    EXPECT_EQ(text_of(entry.child(id_of<KaxCodecPrivate>())->data), kHeader);
    EXPECT_EQ(entry.child(id_of<KaxMaxBlockAdditionID>())->uint_value(), 1u);
    EXPECT_EQ(entries[0]->child(id_of<KaxMaxBlockAdditionID>())->uint_value(), 0u);
    EXPECT_EQ(doc_type_version(file), 4u);
}

TEST(WebvttTrack, WebmEntryHasNoCodecPrivate)
{
    const readback::CFile file = mux_rows(true);
    const CElement &entry = *track_entries(file)[1];
    EXPECT_EQ(entry.child(id_of<KaxCodecID>())->string_value(), "D_WEBVTT/SUBTITLES");
    EXPECT_EQ(entry.child(id_of<KaxTrackType>())->uint_value(), 0x11u);
    EXPECT_EQ(entry.child(id_of<KaxCodecPrivate>()), nullptr);
    // MaxBlockAdditionID is not an element WebM keeps.
    EXPECT_EQ(entry.child(id_of<KaxMaxBlockAdditionID>()), nullptr);
    EXPECT_EQ(doc_type_version(file), 4u);
}

TEST(WebvttBlocks, EachCueIsABlockGroupInTheFormsMapping)
{
    for (const bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        const readback::CFile file = mux_rows(webm);
        const std::vector<CReadCue> cues = cues_of_track(file, 2);
        ASSERT_EQ(cues.size(), cue_rows().size()) << readback::dump(file);
        for (size_t i = 0; i < cues.size(); ++i) {
            const CCueRow &row = cue_rows()[i];
            SCOPED_TRACE(row.label);
            EXPECT_EQ(cues[i].time, row.pts);
            EXPECT_EQ(cues[i].duration, 750u);
            EXPECT_EQ(cues[i].data, webm ? row.webm_block : row.matroska_block);
            EXPECT_EQ(cues[i].addition, webm ? std::nullopt : row.matroska_addition);
            EXPECT_EQ(cues[i].block_mores, !webm && row.matroska_addition ? 1u : 0u);
        }
    }
}

// Every cue has a cue point carrying its duration; the video key frames
// keep theirs.
TEST(WebvttCues, EveryCueIsIndexedWithItsDuration)
{
    for (const bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        const readback::CFile file = mux_rows(webm);
        const uint64_t data_start = file.segment_data_start();
        std::vector<uint64_t> cluster_positions;
        for (const CElement *cluster : file.segment()->children_with(id_of<KaxCluster>())) {
            cluster_positions.push_back(cluster->position - data_start);
        }
        size_t subtitle_points = 0;
        size_t video_points = 0;
        for (const CReadCuePoint &point : cue_points_of(file)) {
            if (point.track == 1) {
                ++video_points;
                EXPECT_EQ(point.duration, std::nullopt);
                continue;
            }
            const CCueRow &row = cue_rows()[subtitle_points++];
            SCOPED_TRACE(row.label);
            EXPECT_EQ(point.track, 2u);
            EXPECT_EQ(point.time, static_cast<uint64_t>(row.pts));
            EXPECT_EQ(point.duration, 750u);
            // The cue follows a key frame in its cluster.
            EXPECT_TRUE(point.relative.has_value());
            EXPECT_NE(std::find(cluster_positions.begin(), cluster_positions.end(), point.cluster),
                      cluster_positions.end());
        }
        EXPECT_EQ(subtitle_points, cue_rows().size());
        EXPECT_EQ(video_points, cue_rows().size());
    }
}

// The relative position a WebVTT cue point gives is where its BlockGroup
// starts in its cluster's data.
TEST(WebvttCues, RelativePositionPointsAtTheCuesBlockGroup)
{
    const readback::CFile file = mux_rows(false);
    const uint64_t data_start = file.segment_data_start();
    size_t checked = 0;
    for (const CReadCuePoint &point : cue_points_of(file)) {
        if (point.track != 2) {
            continue;
        }
        const CElement *cluster = nullptr;
        for (const CElement *c : file.segment()->children_with(id_of<KaxCluster>())) {
            if (c->position - data_start == point.cluster) {
                cluster = c;
            }
        }
        ASSERT_NE(cluster, nullptr);
        const uint64_t at = cluster->data_start() + *point.relative;
        bool found = false;
        for (const CElement *group : cluster->children_with(id_of<KaxBlockGroup>())) {
            if (group->position != at) {
                continue;
            }
            found = true;
            EXPECT_EQ(readback::decode_block(*group->child(id_of<KaxBlock>())).track, 2u);
        }
        EXPECT_TRUE(found) << "no BlockGroup at " << at;
        ++checked;
    }
    EXPECT_EQ(checked, cue_rows().size());
}

// In an output without video the first audio block of each cluster stays
// indexed when a cue comes first in it; the cues are indexed as well.
TEST(WebvttCues, AudioClustersStayIndexedBesideCues)
{
    harness::COutput output(harness::webm());
    output.set_config(output.add_audio(HOST_CODEC_OPUS), codec_fixtures::kOpusStereoHead);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    ASSERT_EQ(cue(output, 1, 0, 900, "\n\nfirst"), 0);
    for (int64_t pts = 0; pts < 12000; pts += 20) {
        ASSERT_EQ(output.packet(0, pts, {31 << 3, 0xAA}, HOST_PACKET_FLAG_KEY, 20), 0);
    }
    ASSERT_EQ(output.trailer(), 0);
    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const size_t clusters = file.segment()->children_with(id_of<KaxCluster>()).size();
    ASSERT_GT(clusters, 1u);
    size_t audio_points = 0;
    size_t cue_points = 0;
    for (const CReadCuePoint &point : cue_points_of(file)) {
        (point.track == 1 ? audio_points : cue_points) += 1;
    }
    EXPECT_EQ(audio_points, clusters);
    EXPECT_EQ(cue_points, 1u);
}

// One cue point per cluster, as adaptive streaming asks: no cue's.
TEST(WebvttCues, NoneWhereEachClusterHasOneCuePoint)
{
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_VP9);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
    output.set_format_option(MKV_OPTION_CUE_POINTS, MKV_CUE_POINTS_CLUSTERS);
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    ASSERT_EQ(output.packet(0, 0, {0x82, 0x49, 0x83}, HOST_PACKET_FLAG_KEY, 40), 0);
    ASSERT_EQ(cue(output, 1, 10, 900, "\n\nfirst"), 0);
    ASSERT_EQ(output.trailer(), 0);
    const readback::CFile file = readback::parse(output.bytes());
    const std::vector<CReadCuePoint> points = cue_points_of(file);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].track, 1u);
}

// A live output keeps no Cues, and its head declares version 4 from the
// start, as it cannot go back to raise it.
TEST(WebvttTrack, LiveOutputDeclaresVersion4)
{
    harness::COutput output(harness::webm());
    output.use_output(host_output_open_memory_stream());
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(cue(output, 0, 0, 900, "a\n\nfirst"), 0);
    ASSERT_EQ(output.trailer(), 0);
    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    EXPECT_EQ(doc_type_version(file), 4u);
    EXPECT_EQ(file.segment()->child(id_of<KaxCues>()), nullptr);
    ASSERT_EQ(cues_of_track(file, 1).size(), 1u);
}

TEST(WebvttTrack, WebmCodecIdFollowsTheTracksKind)
{
    struct CRow {
        const char *kind; // nullptr: no entry
        const char *codec_id;
        uint64_t track_type;
    };
    const CRow rows[] = {
        {nullptr, "D_WEBVTT/SUBTITLES", 0x11},   {"subtitles", "D_WEBVTT/SUBTITLES", 0x11},
        {"captions", "D_WEBVTT/CAPTIONS", 0x11}, {"descriptions", "D_WEBVTT/DESCRIPTIONS", 0x21},
        {"metadata", "D_WEBVTT/METADATA", 0x21},
    };
    for (const CRow &row : rows) {
        for (const bool webm : {true, false}) {
            SCOPED_TRACE(std::string(row.kind ? row.kind : "none") +
                         (webm ? " WebM" : " Matroska"));
            harness::COutput output(webm ? harness::webm() : harness::matroska());
            HostStream &stream = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
            if (row.kind != nullptr) {
                output.set_metadata(stream, "webvtt_kind", row.kind);
            }
            ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
            ASSERT_EQ(output.trailer(), 0);
            const readback::CFile file = readback::parse(output.bytes());
            const CElement &entry = *track_entries(file)[0];
            EXPECT_EQ(entry.child(id_of<KaxCodecID>())->string_value(),
                      webm ? row.codec_id : "S_TEXT/WEBVTT");
            EXPECT_EQ(entry.child(id_of<KaxTrackType>())->uint_value(),
                      webm ? row.track_type : 0x11u);
        }
    }
}

// The header block a host gives: a byte order mark is dropped; without
// one, the signature alone stands for it.
TEST(WebvttTrack, CodecPrivateIsTheHeaderBlockWithoutByteOrderMark)
{
    struct CRow {
        const char *label;
        std::string config;
        std::string codec_private;
    };
    const CRow rows[] = {
        {"none", "", "WEBVTT"},
        {"byte order mark", "\xEF\xBB\xBFWEBVTT\n", "WEBVTT\n"},
        {"signature alone", "WEBVTT", "WEBVTT"},
        {"tab and a description", "WEBVTT\tfile\n", "WEBVTT\tfile\n"},
        {"CR LF", "WEBVTT\r\n\r\nNOTE x\r\n", "WEBVTT\r\n\r\nNOTE x\r\n"},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        HostStream &stream = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
        if (!row.config.empty()) {
            output.set_config(stream, bytes_of(row.config));
        }
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        ASSERT_EQ(output.trailer(), 0);
        const readback::CFile file = readback::parse(output.bytes());
        EXPECT_EQ(text_of(track_entries(file)[0]->child(id_of<KaxCodecPrivate>())->data),
                  row.codec_private);
    }
}

TEST(WebvttTrack, RefusedStreamsAreNamed)
{
    struct CRow {
        const char *label;
        bool webm;
        int32_t media_type;
        std::string config;
        const char *kind;
        std::string message;
    };
    const std::string no_signature =
        "Stream 1: a WebVTT header block starts with the line \"WEBVTT\".";
    const CRow rows[] = {
        {"no signature", false, HOST_MEDIA_SUBTITLE, "WEBVT\n", nullptr, no_signature},
        {"signature run on", true, HOST_MEDIA_SUBTITLE, "WEBVTTX\n", nullptr, no_signature},
        {"other text", false, HOST_MEDIA_SUBTITLE, "1\n00:00:01,000 --> 00:00:02,000\n", nullptr,
         no_signature},
        {"zero byte after the signature", false, HOST_MEDIA_SUBTITLE, std::string("WEBVTT\0", 7),
         nullptr, no_signature},
        {"unknown kind", true, HOST_MEDIA_SUBTITLE, "", "chapters",
         "Stream 1: metadata \"webvtt_kind\" must be \"subtitles\", \"captions\", "
         "\"descriptions\" or \"metadata\", not \"chapters\"."},
        {"unknown kind in Matroska", false, HOST_MEDIA_SUBTITLE, "", "Subtitles",
         "Stream 1: metadata \"webvtt_kind\" must be \"subtitles\", \"captions\", "
         "\"descriptions\" or \"metadata\", not \"Subtitles\"."},
        {"video stream", false, HOST_MEDIA_VIDEO, "", nullptr,
         "Stream 1: WebVTT is carried by subtitle streams only (media type 3)."},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output(row.webm ? harness::webm() : harness::matroska());
        output.add_video(HOST_CODEC_VP8);
        HostStream &stream = output.add_stream(row.media_type, HOST_CODEC_WEBVTT);
        if (!row.config.empty()) {
            output.set_config(stream, bytes_of(row.config));
        }
        if (row.kind != nullptr) {
            output.set_metadata(stream, "webvtt_kind", row.kind);
        }
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
        EXPECT_EQ(sink.description, row.message);
        EXPECT_EQ(sink.reports, 1);
        output.trailer();
    }
}

// A packet not of the form host_constants.h gives is refused with a report
// naming its stream, and the output is as it was: the next cue is written
// as if the refused one had never come.
TEST(WebvttBlocks, MalformedPacketsAreRefusedLeavingTheOutputAsItWas)
{
    struct CRow {
        const char *label;
        std::string packet;
        int64_t pts;
        std::string problem;
    };
    const std::string lines = "a WebVTT packet holds the cue identifier line, the settings line "
                              "and the cue text, each line ending in LF.";
    const std::string arrow =
        "a WebVTT cue identifier, its settings and NOTE blocks cannot hold \"-->\".";
    const std::string blank = "a WebVTT cue text cannot hold a blank line.";
    const CRow rows[] = {
        {"a line end alone", "\n", 3000, lines},
        {"text alone", "Hello", 3000, lines},
        {"no settings line", "id\nHello", 3000, lines},
        {"NOTE block without a blank line", "NOTE x\n\nNOTE y\nHello", 3000,
         "a NOTE block in a WebVTT packet ends with a blank line."},
        {"NOTE block and nothing else", "NOTE x\n\n", 3000, lines},
        {"arrow in the identifier", "a-->b\n\nHello", 3000, arrow},
        {"arrow in the settings", "\nline:0 --> x\nHello", 3000, arrow},
        {"arrow in a NOTE block", "NOTE a --> b\n\n\n\nHello", 3000, arrow},
        {"blank line in the text", "\n\nHello\n\nWorld", 3000, blank},
        {"blank line before the text", "\n\n\nHello", 3000, blank},
        {"before the previous cue", "\n\nlate", 999,
         "WebVTT cue at 999 ms starts before the stream's previous cue (1000 ms); cues come "
         "in start order."},
    };
    for (const bool webm : {false, true}) {
        for (const CRow &row : rows) {
            SCOPED_TRACE(std::string(row.label) + (webm ? " WebM" : " Matroska"));
            harness::COutput output(webm ? harness::webm() : harness::matroska());
            output.add_video(HOST_CODEC_VP9);
            output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
            ASSERT_EQ(output.header(), 0);
            ASSERT_EQ(output.packet(0, 0, {0x82, 0x49, 0x83}, HOST_PACKET_FLAG_KEY, 40), 0);
            ASSERT_EQ(cue(output, 1, 1000, 500, "\n\nfirst"), 0);
            const size_t before = output.bytes().size();
            harness::reset_sink();
            EXPECT_EQ(cue(output, 1, row.pts, 500, row.packet), -1);
            const harness::CSinkState sink = harness::sink_state();
            EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
            EXPECT_EQ(sink.description, "Stream 1: " + row.problem);
            EXPECT_EQ(sink.reports, 1);
            EXPECT_EQ(output.bytes().size(), before);
            ASSERT_EQ(cue(output, 1, 4000, 500, "\n\nnext"), 0);
            ASSERT_EQ(output.trailer(), 0);
            const readback::CFile file = readback::parse(output.bytes());
            ASSERT_TRUE(file.complete) << file.problem;
            const std::vector<CReadCue> cues = cues_of_track(file, 2);
            ASSERT_EQ(cues.size(), 2u);
            EXPECT_EQ(cues[1].time, 4000);
            // The refused cue opened no cluster.
            EXPECT_EQ(file.segment()->children_with(id_of<KaxCluster>()).size(), 1u);
        }
    }
}

} // namespace

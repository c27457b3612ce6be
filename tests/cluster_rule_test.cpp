// The cluster rule as players meet it: in an output with video, a key frame
// of the first video track opens a cluster (at most one a second), a
// cluster never starts while a frame of the previous one still plays, no
// block lies before its cluster's timecode, and every video key frame has a
// cue point naming its cluster and, inside it, its block.
#include <cstdint>
#include <optional>
#include <ostream>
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

constexpr int32_t kVideo = 0;
constexpr int32_t kAudio = 1;

// A block as a reader finds it.
struct CFoundBlock {
    uint64_t track = 0;
    int64_t time = 0;
    int16_t offset = 0;    // relative to the cluster's timecode
    bool key = false;      // SimpleBlock key flag, or a BlockGroup without ReferenceBlock
    int64_t end = 0;       // time + BlockDuration (SimpleBlocks: the packet's duration)
    uint64_t relative = 0; // position from the first byte of the cluster's data
};

struct CFoundCluster {
    uint64_t position = 0; // segment-relative
    int64_t timecode = 0;
    std::vector<CFoundBlock> blocks;
};

struct CFoundCue {
    uint64_t time = 0;
    uint64_t track = 0;
    uint64_t cluster_position = 0;
    std::optional<uint64_t> relative_position;
};

struct CFoundFile {
    readback::CFile file;
    std::vector<CFoundCluster> clusters;
    std::vector<CFoundCue> cues;
    uint64_t doc_type_version = 0;
};

// Audio blocks are SimpleBlocks without a duration of their own: the test
// knows each track's packet length.
CFoundFile read_file(const std::vector<uint8_t> &bytes, int64_t audio_ms)
{
    CFoundFile out;
    out.file = readback::parse(bytes);
    const CElement *segment = out.file.segment();
    if (segment == nullptr) {
        return out;
    }
    out.doc_type_version =
        out.file.ebml_head()->child(id_of<libebml::EDocTypeVersion>())->uint_value();
    const uint64_t data_start = out.file.segment_data_start();
    for (const CElement *cluster : segment->children_with(id_of<KaxCluster>())) {
        CFoundCluster found;
        found.position = cluster->position - data_start;
        found.timecode =
            static_cast<int64_t>(cluster->child(id_of<KaxClusterTimecode>())->uint_value());
        for (const CElement &child : cluster->children) {
            const CElement *block = &child;
            if (child.id == id_of<KaxBlockGroup>()) {
                block = child.child(id_of<KaxBlock>());
            } else if (child.id != id_of<KaxSimpleBlock>()) {
                continue;
            }
            const readback::CBlockView view = readback::decode_block(*block);
            CFoundBlock one;
            one.track = view.track;
            one.offset = view.timecode;
            one.time = found.timecode + view.timecode;
            one.relative = child.position - cluster->data_start();
            if (child.id == id_of<KaxSimpleBlock>()) {
                one.key = view.keyframe;
                one.end = one.time + audio_ms;
            } else {
                one.key = child.child(id_of<KaxReferenceBlock>()) == nullptr;
                const CElement *duration = child.child(id_of<KaxBlockDuration>());
                one.end = one.time + (duration ? static_cast<int64_t>(duration->uint_value()) : 0);
            }
            found.blocks.push_back(one);
        }
        out.clusters.push_back(found);
    }
    if (const CElement *cues = segment->child(id_of<KaxCues>())) {
        for (const CElement *point : cues->children_with(id_of<KaxCuePoint>())) {
            const CElement *positions = point->child(id_of<KaxCueTrackPositions>());
            CFoundCue cue;
            cue.time = point->child(id_of<KaxCueTime>())->uint_value();
            cue.track = positions->child(id_of<KaxCueTrack>())->uint_value();
            cue.cluster_position = positions->child(id_of<KaxCueClusterPosition>())->uint_value();
            if (const CElement *relative = positions->child(id_of<KaxCueRelativePosition>())) {
                cue.relative_position = relative->uint_value();
            }
            out.cues.push_back(cue);
        }
    }
    return out;
}

// One packet the host hands over.
struct CSent {
    int32_t stream;
    int64_t pts;
    bool key;
    int32_t duration;
};

// Video of `frame_ms` frames with a key frame every `gop` frames, and audio
// packets of `audio_ms`, `length_ms` long, ordered by time (video first on
// a tie). Audio handed over `audio_lag_ms` late, as a host interleaving by
// decode time hands it over after a B-frame stream's key frame.
std::vector<CSent> interleaved(double frame_ms, int gop, int32_t audio_ms, int64_t length_ms,
                               int64_t audio_lag_ms = 0)
{
    struct CTimed {
        int64_t order;
        CSent sent;
    };
    std::vector<CTimed> all;
    for (int i = 0; i * frame_ms < length_ms; ++i) {
        const auto pts = static_cast<int64_t>(i * frame_ms + 0.5);
        const auto next = static_cast<int64_t>((i + 1) * frame_ms + 0.5);
        all.push_back({2 * pts, {kVideo, pts, i % gop == 0, static_cast<int32_t>(next - pts)}});
    }
    for (int64_t pts = 0; pts < length_ms; pts += audio_ms) {
        all.push_back({2 * (pts + audio_lag_ms) + 1, {kAudio, pts, true, audio_ms}});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const CTimed &a, const CTimed &b) { return a.order < b.order; });
    std::vector<CSent> sent;
    for (const CTimed &timed : all) {
        sent.push_back(timed.sent);
    }
    return sent;
}

// VP8 and PCM audio in Matroska; WebM, which carries no PCM, gets the
// video alone.
std::vector<uint8_t> mux(const std::vector<CSent> &packets, bool webm = false,
                         const char *cue_points = nullptr)
{
    harness::COutput output(webm ? harness::webm() : harness::matroska());
    output.add_video(HOST_CODEC_VP8);
    if (!webm) {
        output.add_audio(HOST_CODEC_PCM_S16LE);
    }
    if (cue_points != nullptr) {
        output.set_format_option(MKV_OPTION_CUE_POINTS, cue_points);
    }
    EXPECT_EQ(output.header(), 0) << harness::sink_state().description;
    for (const CSent &sent : packets) {
        if (webm && sent.stream == kAudio) {
            continue;
        }
        EXPECT_EQ(output.packet(sent.stream, sent.pts, std::vector<uint8_t>(64, 0x11),
                                sent.key ? HOST_PACKET_FLAG_KEY : 0, sent.duration),
                  0);
    }
    EXPECT_EQ(output.trailer(), 0);
    return output.bytes();
}

struct CRuleCase {
    const char *name;
    std::vector<CSent> packets;
    int32_t audio_ms;
    // Every cluster after the first starts with a key frame of the video.
    bool key_frame_clusters;
};

void PrintTo(const CRuleCase &row, std::ostream *out)
{
    *out << row.name;
}

std::vector<CRuleCase> rule_cases()
{
    return {
        {"Fps25KeyEvery2sAudio20ms", interleaved(40, 50, 20, 12000), 20, true},
        {"Fps30KeyEvery128FramesAudio20ms", interleaved(1000.0 / 30, 128, 20, 15000), 20, true},
        {"AacLengthAudioAgainst24Fps", interleaved(1000.0 / 24, 48, 21, 12000), 21, true},
        {"AudioLate80msAsBehindBFrames", interleaved(40, 50, 20, 12000, 80), 20, true},
        {"AudioLate300ms", interleaved(40, 25, 20, 8000, 300), 20, true},
        {"KeyFramesCloserThanASecond", interleaved(40, 10, 20, 8000), 20, true},
        // Only the fallback limits cut a 12 s group of pictures.
        {"LongGroupOfPictures", interleaved(40, 300, 20, 24000), 20, false},
    };
}

class ClusterRule : public testing::TestWithParam<CRuleCase> {};

TEST_P(ClusterRule, ClustersStartWhereNothingPlaysAndKeyFramesAreIndexed)
{
    const CRuleCase &row = GetParam();
    const CFoundFile found = read_file(mux(row.packets), row.audio_ms);
    ASSERT_TRUE(found.file.complete) << found.file.problem;
    ASSERT_GE(found.clusters.size(), 3u);

    int64_t previous_timecode = -1;
    int64_t video_end = 0;
    std::optional<int64_t> key_cluster_time;
    for (size_t c = 0; c < found.clusters.size(); ++c) {
        SCOPED_TRACE("cluster " + std::to_string(c));
        const CFoundCluster &cluster = found.clusters[c];
        ASSERT_FALSE(cluster.blocks.empty());
        EXPECT_GE(cluster.timecode, previous_timecode);
        previous_timecode = cluster.timecode;
        const CFoundBlock &first = cluster.blocks.front();
        if (c > 0 && row.key_frame_clusters) {
            EXPECT_EQ(first.track, 1u) << "at " << first.time;
            EXPECT_TRUE(first.key) << "at " << first.time;
        }
        // The video of the previous clusters has ended where this one's
        // first frame starts.
        if (c > 0) {
            EXPECT_GE(first.time, video_end);
        }
        for (const CFoundBlock &block : cluster.blocks) {
            EXPECT_GE(block.offset, 0) << "track " << block.track << " at " << block.time;
            if (block.track == 1) {
                video_end = std::max(video_end, block.end);
            }
        }
        // A cluster a key frame opened spans a second at least.
        if (c > 0 && first.track == 1 && first.key) {
            if (key_cluster_time) {
                EXPECT_GE(first.time - *key_cluster_time, 1000);
            }
            key_cluster_time = first.time;
        }
    }

    // Every video key frame has its cue point: its cluster, and its block
    // inside it unless it is the cluster's first.
    std::vector<CFoundCue> expected;
    for (const CFoundCluster &cluster : found.clusters) {
        for (size_t b = 0; b < cluster.blocks.size(); ++b) {
            const CFoundBlock &block = cluster.blocks[b];
            if (block.track != 1 || !block.key) {
                continue;
            }
            CFoundCue cue{static_cast<uint64_t>(block.time), 1, cluster.position, std::nullopt};
            if (b > 0) {
                cue.relative_position = block.relative;
            }
            expected.push_back(cue);
        }
    }
    ASSERT_EQ(found.cues.size(), expected.size());
    bool relative = false;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("cue " + std::to_string(i));
        EXPECT_EQ(found.cues[i].time, expected[i].time);
        EXPECT_EQ(found.cues[i].cluster_position, expected[i].cluster_position);
        EXPECT_EQ(found.cues[i].relative_position, expected[i].relative_position);
        relative = relative || expected[i].relative_position.has_value();
    }
    // CueRelativePosition is an element of DocTypeVersion 4.
    EXPECT_EQ(found.doc_type_version, relative ? 4u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Interleavings, ClusterRule, testing::ValuesIn(rule_cases()),
                         [](const testing::TestParamInfo<CRuleCase> &row) {
                             return std::string(row.param.name);
                         });

// Behind a B-frame stream's key frame come the audio packets before it: the
// key frame's cluster starts where the audio had got to, so that they lie
// inside it, after its timecode.
TEST(ClusterRule, KeyFrameClusterWaitsForAudioThatLags)
{
    const CFoundFile found = read_file(mux(interleaved(40, 50, 20, 6000, 80)), 20);
    ASSERT_TRUE(found.file.complete) << found.file.problem;
    ASSERT_GE(found.clusters.size(), 3u);
    const CFoundCluster &second = found.clusters[1];
    EXPECT_EQ(second.blocks.front().time, 2000);
    EXPECT_EQ(second.timecode, 1920);
    EXPECT_EQ(second.blocks[1].track, 2u);
    EXPECT_EQ(second.blocks[1].time, 1920);
}

// Audio handed over before the video at the same time stays in the first
// cluster with the first key frame: a cluster of one audio block would end
// after the next one starts.
TEST(ClusterRule, FirstClusterKeepsTheAudioBeforeTheFirstKeyFrame)
{
    std::vector<CSent> packets = {{kAudio, 0, true, 20}, {kVideo, 0, true, 40}};
    for (int64_t pts = 20; pts < 3000; pts += 20) {
        if (pts % 40 == 0) {
            packets.push_back({kVideo, pts, pts % 2000 == 0, 40});
        }
        packets.push_back({kAudio, pts, true, 20});
    }
    const CFoundFile found = read_file(mux(packets), 20);
    ASSERT_TRUE(found.file.complete) << found.file.problem;
    ASSERT_EQ(found.clusters.size(), 2u);
    EXPECT_EQ(found.clusters[0].blocks.front().track, 2u);
    EXPECT_EQ(found.clusters[1].timecode, 2000);
    EXPECT_TRUE(found.clusters[1].blocks.front().key);
}

// One cue point per cluster, asked for: the key frames that open clusters.
TEST(ClusterRule, OneCuePointPerClusterWhenAskedFor)
{
    for (bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        const CFoundFile found =
            read_file(mux(interleaved(40, 10, 20, 8000), webm, MKV_CUE_POINTS_CLUSTERS), 20);
        ASSERT_TRUE(found.file.complete) << found.file.problem;
        ASSERT_EQ(found.cues.size(), found.clusters.size());
        for (size_t i = 0; i < found.cues.size(); ++i) {
            EXPECT_EQ(found.cues[i].cluster_position, found.clusters[i].position);
            EXPECT_EQ(found.cues[i].time,
                      static_cast<uint64_t>(found.clusters[i].blocks.front().time));
            EXPECT_FALSE(found.cues[i].relative_position.has_value());
        }
        EXPECT_EQ(found.doc_type_version, 2u);
    }
}

// Renditions of one stream at other bit rates get the same clusters and
// cue points: a cluster the 5 MiB limit opens at a key frame of the large
// one does not move where the key-frame rule opens the next.
TEST(ClusterRule, RenditionsAtOtherBitRatesKeepTheirCuePointsAligned)
{
    std::vector<std::vector<uint64_t>> cue_times;
    for (const size_t key_frame_size : {size_t{3} << 20, size_t{10} << 10}) {
        harness::COutput output(harness::webm());
        output.add_video(HOST_CODEC_VP8);
        output.set_format_option(MKV_OPTION_CUE_POINTS, MKV_CUE_POINTS_CLUSTERS);
        ASSERT_EQ(output.header(), 0);
        for (int frame = 0; frame < 100; ++frame) {
            const bool key = frame % 12 == 0; // every 0.48 s
            ASSERT_EQ(output.packet(0, frame * 40, std::vector<uint8_t>(key ? key_frame_size : 500),
                                    key ? HOST_PACKET_FLAG_KEY : 0, 40),
                      0);
        }
        ASSERT_EQ(output.trailer(), 0);
        const CFoundFile found = read_file(output.bytes(), 0);
        ASSERT_TRUE(found.file.complete) << found.file.problem;
        std::vector<uint64_t> times;
        for (const CFoundCue &cue : found.cues) {
            times.push_back(cue.time);
        }
        cue_times.push_back(times);
    }
    const std::vector<uint64_t> expected = {0, 1440, 2880};
    EXPECT_EQ(cue_times[0], expected);
    EXPECT_EQ(cue_times[1], expected);
}

// A packet refused after it opened a cluster (an AV1 unit whose OBUs do not
// fit, found when its payload is read) leaves that cluster open: the
// clusters after it are cut as they are when the packet is written.
TEST(ClusterRule, PacketRefusedAfterOpeningAClusterLeavesTheNextCutsAsTheyWere)
{
    // One key frame, then 40 ms frames: the 5 s span cuts the clusters, and
    // the frame at 5040 ms opens the second one.
    constexpr int64_t kRefusedAt = 5040;
    const std::vector<uint8_t> frame = {0x32, 0x03, 0x10, 0x20, 0x30};
    const std::vector<uint8_t> unfit = {0x12, 0x00, 0x32, 0x09, 0x10};
    const auto cluster_timecodes = [&](bool refuse) {
        harness::COutput output;
        HostStream &video = output.add_video(HOST_CODEC_AV1);
        output.set_config(video, codec_fixtures::kAv1MainRecord);
        EXPECT_EQ(output.header(), 0);
        for (int64_t pts = 0; pts < 16000; pts += 40) {
            const bool refused = refuse && pts == kRefusedAt;
            EXPECT_EQ(output.packet(0, pts, refused ? unfit : frame,
                                    pts == 0 ? HOST_PACKET_FLAG_KEY : 0, 40),
                      refused ? -1 : 0)
                << pts;
        }
        EXPECT_EQ(output.trailer(), 0);
        const CFoundFile found = read_file(output.bytes(), 0);
        EXPECT_TRUE(found.file.complete) << found.file.problem;
        std::vector<int64_t> timecodes;
        for (const CFoundCluster &cluster : found.clusters) {
            timecodes.push_back(cluster.timecode);
        }
        return timecodes;
    };
    const std::vector<int64_t> written = cluster_timecodes(false);
    EXPECT_EQ(written, (std::vector<int64_t>{0, 5040, 10080, 15120}));
    EXPECT_EQ(cluster_timecodes(true), written);
}

} // namespace

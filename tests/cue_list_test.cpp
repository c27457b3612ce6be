// The cue points as the Cues hold them, read back from whole files: every
// value exact however far apart the points lie (long gaps of time, blocks
// of megabytes, clusters beyond 4 GiB, a first point far from zero), in the
// order they are written (by time, then track, then the block's place in
// the file) whatever order the packets came in, and as many as a long
// recording has.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish in memory is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

using readback::CElement;
using readback::id_of;
using namespace libmatroska;

struct CReadCuePoint {
    uint64_t time = 0;
    uint64_t track = 0;
    uint64_t cluster = 0;  // CueClusterPosition
    uint64_t relative = 0; // CueRelativePosition; 0: none
    uint64_t duration = 0; // CueDuration; 0: none

    auto key() const { return std::tie(time, track, cluster, relative, duration); }
    bool operator==(const CReadCuePoint &other) const { return key() == other.key(); }
    bool operator<(const CReadCuePoint &other) const { return key() < other.key(); }
};

std::ostream &operator<<(std::ostream &out, const CReadCuePoint &point)
{
    return out << "{" << point.time << " ms, track " << point.track << ", cluster @"
               << point.cluster << ", block @" << point.relative << ", duration " << point.duration
               << "}";
}

uint64_t uint_child(const CElement &parent, uint32_t id)
{
    const CElement *child = parent.child(id);
    return child != nullptr ? child->uint_value() : 0;
}

// The points of a Cues element, in file order.
std::vector<CReadCuePoint> cue_points_of(const CElement &cues)
{
    std::vector<CReadCuePoint> points;
    for (const CElement *point : cues.children_with(id_of<KaxCuePoint>())) {
        const std::vector<const CElement *> positions =
            point->children_with(id_of<KaxCueTrackPositions>());
        EXPECT_EQ(positions.size(), 1u);
        if (positions.empty()) {
            continue;
        }
        const CElement &where = *positions[0];
        EXPECT_NE(where.child(id_of<KaxCueClusterPosition>()), nullptr);
        points.push_back({uint_child(*point, id_of<KaxCueTime>()),
                          uint_child(where, id_of<KaxCueTrack>()),
                          uint_child(where, id_of<KaxCueClusterPosition>()),
                          uint_child(where, id_of<KaxCueRelativePosition>()),
                          uint_child(where, id_of<KaxCueDuration>())});
    }
    return points;
}

// What a track's blocks make cue points of.
enum class EIndexed {
    key_frames,       // video: every key frame
    every_block,      // WebVTT: every block, with its duration
    first_in_cluster, // the audio track of a file without video
    none,
};

// Every block the file holds, with where it is.
struct CPlacedBlock {
    uint64_t track = 0;
    uint64_t time = 0;
    bool key = false;
    uint64_t duration = 0;
    uint64_t cluster = 0;  // segment-relative
    uint64_t relative = 0; // from the cluster's data
    bool first = false;    // the cluster's first block
};

std::vector<CPlacedBlock> blocks_in(const readback::CFile &file)
{
    std::vector<CPlacedBlock> blocks;
    const CElement *segment = file.segment();
    if (segment == nullptr) {
        return blocks;
    }
    const uint64_t data_start = file.segment_data_start();
    for (const CElement *cluster : segment->children_with(id_of<KaxCluster>())) {
        const uint64_t timecode = uint_child(*cluster, id_of<KaxClusterTimecode>());
        bool first = true;
        for (const CElement &child : cluster->children) {
            const bool simple = child.id == id_of<KaxSimpleBlock>();
            if (!simple && child.id != id_of<KaxBlockGroup>()) {
                continue;
            }
            const CElement *block = simple ? &child : child.child(id_of<KaxBlock>());
            if (block == nullptr) {
                continue;
            }
            const readback::CBlockView view = readback::decode_block(*block);
            blocks.push_back(
                {view.track, timecode + static_cast<uint64_t>(view.timecode),
                 simple ? view.keyframe : child.child(id_of<KaxReferenceBlock>()) == nullptr,
                 simple ? 0 : uint_child(child, id_of<KaxBlockDuration>()),
                 cluster->position - data_start, child.position - cluster->data_start(), first});
            first = false;
        }
    }
    return blocks;
}

// The cue points the blocks make, in the order the Cues hold them. `tracks`
// says, by track number - 1, how each track is indexed.
std::vector<CReadCuePoint> points_of(const std::vector<CPlacedBlock> &blocks,
                                     const std::vector<EIndexed> &tracks)
{
    std::vector<CReadCuePoint> points;
    uint64_t last_audio_cluster = UINT64_MAX;
    for (const CPlacedBlock &block : blocks) {
        const EIndexed indexed = tracks.at(block.track - 1);
        const CReadCuePoint point{block.time, block.track, block.cluster,
                                  block.first ? 0 : block.relative, 0};
        if (indexed == EIndexed::key_frames && block.key) {
            points.push_back(point);
        } else if (indexed == EIndexed::every_block) {
            points.push_back(point);
            points.back().duration = block.duration;
        } else if (indexed == EIndexed::first_in_cluster && block.cluster != last_audio_cluster) {
            points.push_back(point);
            last_audio_cluster = block.cluster;
        }
    }
    std::sort(points.begin(), points.end());
    return points;
}

// Where two lists of points part, for a failure's message.
std::string first_difference(const std::vector<CReadCuePoint> &got,
                             const std::vector<CReadCuePoint> &wanted)
{
    std::ostringstream out;
    size_t i = 0;
    while (i < got.size() && i < wanted.size() && got[i] == wanted[i]) {
        ++i;
    }
    out << got.size() << " points, " << wanted.size() << " wanted; from point " << i << ":";
    for (size_t k = i; k < i + 3; ++k) {
        out << "\n  ";
        if (k < got.size()) {
            out << got[k];
        }
        out << " / ";
        if (k < wanted.size()) {
            out << wanted[k];
        }
    }
    return out.str();
}

std::vector<uint8_t> frame(size_t size, uint8_t fill)
{
    return std::vector<uint8_t>(size, fill);
}

// A WebVTT cue without identifier and settings.
harness::CPacketSpec text_cue(int32_t stream, int64_t pts, int64_t duration,
                              const std::string &text)
{
    harness::CPacketSpec cue;
    cue.stream = stream;
    cue.pts = pts;
    const std::string packet = "\n\n" + text;
    cue.data.assign(packet.begin(), packet.end());
    cue.subtitle_duration = duration;
    return cue;
}

// One file: its streams, its packets, and how its tracks are indexed.
struct CFileCase {
    const char *name;
    std::vector<EIndexed> tracks;
    void (*mux)(harness::COutput &output);
};

void PrintTo(const CFileCase &row, std::ostream *out)
{
    *out << row.name;
}

constexpr int64_t kFrameMs = 40;

// Every frame a key frame, 25 a second for 20 minutes: 30,000 cue points,
// most of them inside their cluster.
void thousands_of_key_frames(harness::COutput &output)
{
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    for (int64_t i = 0; i < 30000; ++i) {
        ASSERT_EQ(
            output.packet(0, i * kFrameMs, frame(20 + i % 7, 1), HOST_PACKET_FLAG_KEY, kFrameMs),
            0);
    }
}

// Key frames after gaps of every length up to 2^62 ms, each opening a
// cluster of its own, with frames between them.
void gaps_of_every_length(harness::COutput &output)
{
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    const int64_t times[] = {0,
                             1,
                             127,
                             128,
                             16511,
                             (int64_t{1} << 21) + 3,
                             (int64_t{1} << 28) + 1,
                             int64_t{1} << 35,
                             (int64_t{1} << 42) + 7,
                             int64_t{1} << 49,
                             (int64_t{1} << 56) + 9,
                             int64_t{1} << 62,
                             (int64_t{1} << 62) + (int64_t{1} << 61)};
    for (const int64_t time : times) {
        ASSERT_EQ(output.packet(0, time, frame(30, 2), HOST_PACKET_FLAG_KEY, kFrameMs), 0) << time;
        ASSERT_EQ(output.packet(0, time + kFrameMs, frame(10, 3), 0, kFrameMs), 0) << time;
    }
}

// The first key frame 150 years in, then one a second.
void first_point_far_from_zero(harness::COutput &output)
{
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    const int64_t start = int64_t{150} * 365 * 24 * 3600 * 1000;
    for (int64_t i = 0; i < 100; ++i) {
        ASSERT_EQ(output.packet(0, start + i * kFrameMs, frame(50, 4),
                                i % 25 == 0 ? HOST_PACKET_FLAG_KEY : 0, kFrameMs),
                  0);
    }
}

// Frames of up to 1.5 MiB: clusters megabytes apart and key frames
// megabytes into theirs.
void blocks_of_megabytes(harness::COutput &output)
{
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    for (int64_t i = 0; i < 60; ++i) {
        const size_t size = static_cast<size_t>((i * 7919 % 61) * 25000 + 1);
        ASSERT_EQ(output.packet(0, i * kFrameMs, frame(size, 5),
                                i % 3 == 0 ? HOST_PACKET_FLAG_KEY : 0, kFrameMs),
                  0);
    }
}

// Two video tracks whose key frames of one time come in either order, a
// key frame now and then before the last one of its track, and pairs of
// WebVTT cues at one time in one cluster.
void tracks_out_of_step(harness::COutput &output)
{
    output.add_video(HOST_CODEC_VP8);
    output.add_video(HOST_CODEC_VP9);
    HostStream &text = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
    output.set_config(text, {'W', 'E', 'B', 'V', 'T', 'T'});
    ASSERT_EQ(output.header(), 0);
    for (int64_t i = 0; i < 200; ++i) {
        const int64_t pts = i * kFrameMs;
        const uint32_t key = i % 10 == 0 ? HOST_PACKET_FLAG_KEY : 0;
        const int32_t first = i % 20 == 0 ? 1 : 0;
        ASSERT_EQ(output.packet(first, pts, frame(100, 6), key, kFrameMs), 0);
        ASSERT_EQ(output.packet(1 - first, pts, frame(90, 7), key, kFrameMs), 0);
        if (i % 30 == 10) {
            ASSERT_EQ(output.packet(0, pts - 100, frame(80, 8), HOST_PACKET_FLAG_KEY, kFrameMs), 0)
                << harness::sink_state().description;
        }
        if (i % 8 == 4) {
            ASSERT_EQ(output.packet(text_cue(2, pts, 900, "top")), 0)
                << harness::sink_state().description;
            ASSERT_EQ(output.packet(text_cue(2, pts, 500, "bottom")), 0);
        }
    }
}

// Audio alone: the first block of the first audio track in every cluster.
void audio_alone(harness::COutput &output)
{
    output.add_audio(HOST_CODEC_MP3);
    output.add_audio(HOST_CODEC_PCM_S16LE);
    ASSERT_EQ(output.header(), 0);
    for (int64_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(
            output.packet(i % 2 == 0 ? 1 : 0, i * 24, frame(400, 8), HOST_PACKET_FLAG_KEY, 24), 0);
    }
}

class CueListFile : public testing::TestWithParam<CFileCase> {};

TEST_P(CueListFile, EveryCuePointComesBackExactInTheWrittenOrder)
{
    const CFileCase &row = GetParam();
    harness::COutput output;
    row.mux(output);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(output.trailer(), 0) << harness::sink_state().description;
    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *cues = file.segment()->child(id_of<KaxCues>());
    ASSERT_NE(cues, nullptr);
    const std::vector<CReadCuePoint> expected = points_of(blocks_in(file), row.tracks);
    ASSERT_FALSE(expected.empty());
    const std::vector<CReadCuePoint> points = cue_points_of(*cues);
    EXPECT_TRUE(points == expected) << first_difference(points, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CueListFile,
    testing::Values(
        CFileCase{"ThousandsOfKeyFrames", {EIndexed::key_frames}, thousands_of_key_frames},
        CFileCase{"GapsOfEveryLength", {EIndexed::key_frames}, gaps_of_every_length},
        CFileCase{"FirstPointFarFromZero", {EIndexed::key_frames}, first_point_far_from_zero},
        CFileCase{"BlocksOfMegabytes", {EIndexed::key_frames}, blocks_of_megabytes},
        CFileCase{"TracksOutOfStep",
                  {EIndexed::key_frames, EIndexed::key_frames, EIndexed::every_block},
                  tracks_out_of_step},
        CFileCase{"AudioAlone", {EIndexed::first_in_cluster, EIndexed::none}, audio_alone}),
    [](const testing::TestParamInfo<CFileCase> &row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// The bytes as before
// ---------------------------------------------------------------------------

harness::CPacketSpec video_frame(int32_t stream, int64_t pts, size_t size, uint8_t fill,
                                 uint32_t flags)
{
    harness::CPacketSpec packet;
    packet.stream = stream;
    packet.pts = pts;
    packet.data = frame(size, fill);
    packet.flags = flags;
    packet.duration = static_cast<int32_t>(kFrameMs);
    return packet;
}

// Points of two video tracks whose key frames of one time come in either
// order, a key frame before the last of its track, a pair of WebVTT cues
// at one time, and a gap of 2^33 ms.
std::vector<uint8_t> mixed_points_file(const MuxerDescriptor *descriptor)
{
    harness::COutput output(descriptor);
    output.set_format_option(MKV_OPTION_DATE_UTC, "1000000000");
    output.add_video(HOST_CODEC_VP8);
    output.add_video(HOST_CODEC_VP9);
    HostStream &text = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT);
    output.set_config(text, {'W', 'E', 'B', 'V', 'T', 'T'});
    EXPECT_EQ(output.header(), 0);
    const int64_t gap = int64_t{1} << 33;
    const uint32_t key = HOST_PACKET_FLAG_KEY;
    const harness::CPacketSpec packets[] = {
        video_frame(0, 0, 30, 1, key),        video_frame(1, 0, 31, 2, key),
        video_frame(1, 1000, 32, 3, key),     video_frame(0, 1000, 33, 4, key),
        video_frame(0, 960, 34, 5, key),      text_cue(2, 1500, 700, "top"),
        text_cue(2, 1500, 300, "bottom"),     video_frame(0, 2000, 35, 6, 0),
        video_frame(1, 2000, 36, 7, 0),       video_frame(0, gap, 37, 8, key),
        video_frame(1, gap + 40, 38, 9, key), text_cue(2, gap + 100, int64_t{1} << 20, "later"),
    };
    for (const harness::CPacketSpec &packet : packets) {
        EXPECT_EQ(output.packet(packet), 0) << harness::sink_state().description;
    }
    EXPECT_EQ(output.trailer(), 0);
    return output.bytes();
}

std::string element_hex(const std::vector<uint8_t> &bytes, const CElement *element)
{
    if (element == nullptr) {
        return "";
    }
    return readback::hex(bytes.data() + element->position,
                         static_cast<size_t>(element->end() - element->position));
}

// The Cues and the cluster seek head of that file, byte for byte as an
// earlier build, which kept every point whole, wrote them.
const char *const kMixedPointsCues =
    "1C 53 BB 6B 40 BF BB 8C B3 81 00 B7 87 F7 81 01 F1 82 15 42 BB 8F B3 81 "
    "00 B7 8A F7 81 02 F1 82 15 42 F0 81 2C BB 90 B3 82 03 C0 B7 8A F7 81 01 "
    "F1 82 15 CF F0 81 30 BB 8D B3 82 03 E8 B7 87 F7 81 01 F1 82 15 CF BB 90 "
    "B3 82 03 E8 B7 8A F7 81 02 F1 82 15 42 F0 81 56 BB 94 B3 82 05 DC B7 8E "
    "F7 81 03 F1 82 15 CF F0 81 5D B2 82 02 BC BB 94 B3 82 05 DC B7 8E F7 81 "
    "03 F1 82 15 CF F0 81 6C B2 82 01 2C BB 90 B3 85 02 00 00 00 00 B7 87 F7 "
    "81 01 F1 82 16 BE BB 93 B3 85 02 00 00 00 28 B7 8A F7 81 02 F1 82 16 BE "
    "F0 81 37 BB 98 B3 85 02 00 00 00 64 B7 8F F7 81 03 F1 82 16 BE F0 81 68 "
    "B2 83 10 00 00";
const char *const kMixedPointsClusterSeekHead =
    "11 4D 9B 74 AD 4D BB 8C 53 AB 84 1F 43 B6 75 53 AC 82 15 42 4D BB 8C 53 "
    "AB 84 1F 43 B6 75 53 AC 82 15 CF 4D BB 8C 53 AB 84 1F 43 B6 75 53 AC 82 "
    "16 BE";

TEST(CueList, MixedPointsAreWrittenAsBefore)
{
    const std::vector<uint8_t> bytes = mixed_points_file(harness::matroska());
    const readback::CFile file = readback::parse(bytes);
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *segment = file.segment();
    EXPECT_EQ(element_hex(bytes, segment->child(id_of<KaxCues>())), kMixedPointsCues);
    const std::vector<const CElement *> seek_heads = segment->children_with(id_of<KaxSeekHead>());
    ASSERT_EQ(seek_heads.size(), 2u);
    EXPECT_EQ(element_hex(bytes, seek_heads.back()), kMixedPointsClusterSeekHead);
}

// ---------------------------------------------------------------------------
// Clusters beyond 4 GiB
// ---------------------------------------------------------------------------

constexpr int64_t kLongSeconds = 160;
constexpr size_t kLargeFrame = size_t{32} << 20; // 160 of them: 5 GiB
constexpr int kKeyFramesASecond = 9;

// The segment's data start and its first cluster, as a file of the same
// streams lays them out.
std::pair<uint64_t, uint64_t> layout_of_one_vp8_stream()
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    EXPECT_EQ(output.header(), 0);
    EXPECT_EQ(output.packet(0, 0, frame(100, 1), HOST_PACKET_FLAG_KEY, kFrameMs), 0);
    EXPECT_EQ(output.trailer(), 0);
    const readback::CFile file = readback::parse(output.bytes());
    const CElement *cluster = file.segment()->child(id_of<KaxCluster>());
    return {file.segment_data_start(), cluster != nullptr ? cluster->position : 0};
}

// A Segment of unknown size around `bytes`, so that the reader takes the
// elements of the end of a file as a segment's.
readback::CFile parse_as_segment(const uint8_t *bytes, int64_t size)
{
    const uint8_t head[] = {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> segment(sizeof head + static_cast<size_t>(size));
    std::copy(head, head + sizeof head, segment.begin());
    std::copy(bytes, bytes + size, segment.begin() + sizeof head);
    return readback::parse(segment);
}

// Five gigabytes into a discarding output that keeps only what follows the
// last cluster's start: the Cues and the cluster seek head after it give
// every cluster's position and every key frame's place in its cluster
// exactly where the host saw the output stand when it handed the packet
// over.
TEST(CueList, PositionsBeyondFourGiBComeBackExact)
{
    const auto [data_start, first_cluster] = layout_of_one_vp8_stream();
    ASSERT_NE(first_cluster, 0u);
    const std::vector<uint8_t> large(kLargeFrame, 0x11);
    const std::vector<uint8_t> small(100, 0x22);
    harness::COutput output;
    output.use_output(host_output_open_discard());
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    HostByteOutput *bytes = output.output();

    // Absolute positions first: the cluster of every point, and the block.
    std::vector<CReadCuePoint> wanted;
    std::vector<uint64_t> clusters;
    uint64_t cluster = 0;
    for (int64_t second = 0; second < kLongSeconds; ++second) {
        const bool last = second + 1 == kLongSeconds;
        for (int k = 0; k <= kKeyFramesASecond; ++k) {
            const auto at = static_cast<uint64_t>(host_output_size(bytes));
            if (k == 0) {
                cluster = second == 0 ? first_cluster : at;
                clusters.push_back(cluster);
                if (last) {
                    ASSERT_EQ(host_output_keep_from(bytes, static_cast<int64_t>(at)), 0);
                }
            }
            // Nine small key frames, then a large frame that is not one (and,
            // larger than a cluster's bytes may be, opens one of its own).
            const bool key = k < kKeyFramesASecond;
            const std::vector<uint8_t> &payload = key || last ? small : large;
            if (&payload == &large) {
                clusters.push_back(at);
            }
            HostPacket packet{};
            packet.pts = second * 1000 + k * 100;
            packet.data = payload.data();
            packet.size = static_cast<int32_t>(payload.size());
            packet.flags = key ? HOST_PACKET_FLAG_KEY : 0;
            packet.duration = 100;
            ASSERT_EQ(output.descriptor()->write_packet(&output.context(), &packet), 0)
                << harness::sink_state().description;
            if (key) {
                wanted.push_back(
                    {static_cast<uint64_t>(packet.pts), 1, cluster, k == 0 ? 0 : at, 0});
            }
        }
    }
    // Not through the harness's trailer: what the output kept is not a
    // whole file for the schema check.
    ASSERT_EQ(output.descriptor()->write_trailer(&output.context()), 0);
    ASSERT_EQ(host_output_error(bytes), 0);
    int64_t kept_size = 0;
    const uint8_t *kept = host_output_memory_data(bytes, &kept_size);
    ASSERT_NE(kept, nullptr);
    const readback::CFile end = parse_as_segment(kept, kept_size);
    const CElement *segment = end.segment();
    ASSERT_NE(segment, nullptr);
    const CElement *last_cluster = segment->child(id_of<KaxCluster>());
    const CElement *cues = segment->child(id_of<KaxCues>());
    const CElement *cluster_seek_head = segment->child(id_of<KaxSeekHead>());
    ASSERT_NE(last_cluster, nullptr);
    ASSERT_NE(cues, nullptr) << readback::dump(end);
    ASSERT_NE(cluster_seek_head, nullptr) << readback::dump(end);

    // Then segment-relative, and the blocks' from their cluster's data.
    for (CReadCuePoint &point : wanted) {
        if (point.relative != 0) {
            point.relative -= point.cluster + last_cluster->head_size;
        }
        point.cluster -= data_start;
    }
    ASSERT_GT(wanted.back().cluster, uint64_t{1} << 32);
    const std::vector<CReadCuePoint> points = cue_points_of(*cues);
    EXPECT_TRUE(points == wanted) << first_difference(points, wanted);

    std::vector<std::pair<uint32_t, uint64_t>> wanted_entries;
    for (const uint64_t position : clusters) {
        wanted_entries.emplace_back(id_of<KaxCluster>(), position - data_start);
    }
    EXPECT_EQ(readback::seek_entries(*cluster_seek_head), wanted_entries);
}

} // namespace

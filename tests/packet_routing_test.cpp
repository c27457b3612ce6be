// Packet routing: which block each packet becomes, the cluster rule at its
// boundaries, the Duration and the packets that are refused.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

using harness::CPacketSpec;
using readback::CElement;
using readback::id_of;
using namespace libmatroska;

// Five times 1048576. A cluster may reach exactly this many counted payload bytes; the packet that
// would pass it opens the next cluster.
constexpr int64_t kByteLimit = 5242880;

// Names each parameterised case after its row.
struct CRowName {
    // Works for any row type with a name member. GoogleTest needs these names to be unique within
    // a suite and made of letters, digits or underscores.
    template <class TRow> std::string operator()(const testing::TestParamInfo<TRow> &row) const
    {
        return row.param.name;
    }
};
// Duration in milliseconds expected for a subtitle whose own duration is zero, negative or cannot
// be read from its payload.
constexpr int32_t kFallbackMs = 21;

// One block as the file holds it.
struct CWrittenBlock {
    // Index into CWrittenFile::clusters, in file order.
    size_t cluster = 0;
    int64_t time = 0; // cluster timecode + relative timecode
    bool simple = false;
    readback::CBlockView view;
    // Empty when the element is absent, which the tests keep apart from a written duration of 0.
    std::optional<uint64_t> duration; // BlockDuration of a BlockGroup
    bool has_reference = false;
};

// The parts of a written file these tests look at.
struct CWrittenFile {
    // Holds the parsed tree that the element pointers below lead into. They are valid only while
    // this tree lives unchanged, and a copy of the struct would still point into the original.
    readback::CFile file;
    // Seek head positions count from this offset, not from the start of the file, so it has to be
    // subtracted before comparing.
    uint64_t data_start = 0;
    std::vector<const CElement *> clusters;
    std::vector<int64_t> cluster_timecodes;
    std::vector<CWrittenBlock> blocks;
    std::vector<const CElement *> seek_heads; // main first
    // Stays null when the file has no Cues element.
    const CElement *cues = nullptr;
    // Stays -1 when the file has no Duration element, so a missing one cannot pass for a duration
    // of 0.
    double duration = -1;
};

// Flattens the element tree into clusters and blocks, both in file order, which lets the tests
// match block i with packet i. Without a segment it returns the defaults; callers check
// file.complete before they look at the rest.
CWrittenFile read_back(const std::vector<uint8_t> &bytes)
{
    CWrittenFile out;
    out.file = readback::parse(bytes);
    const CElement *segment = out.file.segment();
    if (segment == nullptr) {
        return out;
    }
    out.data_start = out.file.segment_data_start();
    if (const CElement *duration = segment->find({id_of<KaxInfo>(), id_of<KaxDuration>()})) {
        out.duration = duration->float_value();
    }
    out.seek_heads = segment->children_with(id_of<KaxSeekHead>());
    out.cues = segment->child(id_of<KaxCues>());
    for (const CElement *cluster : segment->children_with(id_of<KaxCluster>())) {
        // Taken before the push_back, so it is the index this cluster is about to get.
        const size_t index = out.clusters.size();
        const CElement *timecode = cluster->child(id_of<KaxClusterTimecode>());
        // A cluster without a timecode is recorded as -1, a value no row expects, so the
        // comparison of timecodes fails instead of reading it as 0.
        const int64_t base =
            timecode != nullptr ? static_cast<int64_t>(timecode->uint_value()) : -1;
        out.clusters.push_back(cluster);
        out.cluster_timecodes.push_back(base);
        for (const CElement &child : cluster->children) {
            CWrittenBlock block;
            block.cluster = index;
            if (child.id == id_of<KaxSimpleBlock>()) {
                block.simple = true;
                block.view = readback::decode_block(child);
            } else if (child.id == id_of<KaxBlockGroup>()) {
                const CElement *inner = child.child(id_of<KaxBlock>());
                if (inner == nullptr) {
                    // A group without a Block inside is left out and shows up as a missing block
                    // in the tests' counts.
                    continue;
                }
                block.view = readback::decode_block(*inner);
                if (const CElement *duration = child.child(id_of<KaxBlockDuration>())) {
                    block.duration = duration->uint_value();
                }
                block.has_reference = child.child(id_of<KaxReferenceBlock>()) != nullptr;
            } else {
                // Other children, such as the cluster's timecode, are not blocks.
                continue;
            }
            // The block stores its time relative to the cluster as a signed 16-bit number. A
            // packet at 7232 in a cluster at 40000 is held as -32768 and adds up to 7232 again.
            block.time = base + block.view.timecode;
            out.blocks.push_back(block);
        }
    }
    return out;
}

using readback::seek_entries;

std::vector<uint8_t> bytes_of(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Leaves size and null_data at the defaults of CPacketSpec; tests that need a size or pointer at
// odds with the data set them afterwards. The two durations are separate inputs: audio and video
// rows use the first, text rows the second.
CPacketSpec packet_of(int32_t stream, int64_t pts, std::vector<uint8_t> data, uint32_t flags = 0,
                      int32_t duration = 0, int64_t subtitle_duration = 0)
{
    CPacketSpec packet;
    packet.stream = stream;
    packet.pts = pts;
    packet.data = std::move(data);
    packet.flags = flags;
    packet.duration = duration;
    packet.subtitle_duration = subtitle_duration;
    return packet;
}

// DVD subpicture units: 16-bit offsets, four pixel bytes, then control
// sequences with a 720 x 480 area and its pixel offsets.
// Shown from date 0 to date 450: 450 * 1024 / 90 = 5120 ms.
const char *const kDvdShown5120 = "00 20 00 08  00 00 00 00"
                                  "00 00 00 1A  01 05 00 02 CF 00 01 DF 06 00 04 00 06 FF"
                                  "01 C2 00 1A  02 FF";
// Started at date 100 and never stopped: -1137 ms.
const char *const kDvdNegative = "00 1A 00 08  00 00 00 00"
                                 "00 64 00 08  01 05 00 02 CF 00 01 DF 06 00 04 00 06 FF";

// Codec configuration for the SSA row. Its Format line gives the field order in which that row's
// Dialogue line is written.
const char *const kSsaScript = "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[Events]\r\n"
                               "Format: Layer, Start, End, Style, Name, MarginL, MarginR, "
                               "MarginV, Effect, Text\r\n";

// ---------------------------------------------------------------------------
// The routing table, one packet per row.

struct CRouteCase {
    const char *name;
    int32_t media_type;
    uint32_t codec_id;
    std::string config;
    CPacketSpec packet;
    bool simple;                            // SimpleBlock, else BlockGroup
    // Compared only when simple is true, since the key flag belongs to SimpleBlock; BlockGroup
    // rows leave it false even for key frames.
    bool keyframe;                          // the SimpleBlock's key flag
    // An empty value demands that the element be absent, whereas 0 demands that it be written with
    // the value 0.
    std::optional<uint64_t> block_duration; // the BlockGroup's BlockDuration
    int64_t end;                            // the Duration the file ends up with
    // Zero also means that the whole Cues element has to be missing.
    size_t cue_points;
    std::optional<std::string> frame; // the block's bytes when not the packet's
};

void PrintTo(const CRouteCase &row, std::ostream *out)
{
    *out << row.name;
}

// Not zero, so an end computed without the packet's start differs from the expected one.
constexpr int64_t kPts = 1000;
// Also serves as the DVD subtitle payload that cannot be parsed and takes the fallback duration.
const std::vector<uint8_t> kPayload = {0xDE, 0xAD, 0xBE, 0xEF};

// The ordinary duration is left at 0, so a positive expected duration has to come from the
// subtitle duration or the fallback.
CPacketSpec text_packet(int64_t subtitle_duration, uint32_t flags = 0)
{
    return packet_of(0, kPts, kPayload, flags, 0, subtitle_duration);
}

CPacketSpec zero_size_with_data()
{
    // One byte of data keeps the pointer non-null while the size says 0. The block is then written
    // with an empty frame, which is why its row names an empty string instead of relying on the
    // packet's data.
    CPacketSpec packet = packet_of(0, kPts, {0x55});
    packet.size = 0;
    return packet;
}

std::vector<CRouteCase> route_cases()
{
    const int32_t audio = HOST_MEDIA_AUDIO;
    const int32_t video = HOST_MEDIA_VIDEO;
    const int32_t subtitle = HOST_MEDIA_SUBTITLE;
    // Start and End are taken out of the line and give the duration: 4.00 s - 1.50 s = 2500 ms.
    // The frame becomes a leading 0, the layer 3 and the remaining fields. The block still starts
    // at the packet's pts of 1000, not at the 1500 written in the text.
    const std::string line = "Dialogue: 3,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello";
    // The flags 0xFFFFFFFE set every bit but bit zero and so mark no key frame. Text durations are
    // read from the low 32 bits as a signed number: 5 | 1 << 32 gives 5, and 0xFFFFFFFF gives -1,
    // which falls back to 21. The DVD and SSA rows pass a subtitle duration of 9 that must not
    // show up, as theirs comes from the payload. Negative audio and video durations count as 0, so
    // the file ends at 1000.
    return {
        // Without video, the first audio block of a cluster is its cue point.
        {"AudioKeyIsAKeySimpleBlock", audio, HOST_CODEC_MP3, "",
         packet_of(0, kPts, kPayload, 1, 20), true, true, std::nullopt, kPts + 20, 1, std::nullopt},
        {"AudioWithoutKeyMarkIsANonKeySimpleBlock", audio, HOST_CODEC_MP3, "",
         packet_of(0, kPts, kPayload, 0, 20), true, false, std::nullopt, kPts + 20, 1,
         std::nullopt},
        {"AudioKeyMarkIsBitZeroOnly", audio, HOST_CODEC_MP3, "",
         packet_of(0, kPts, kPayload, 0xFFFFFFFEu, 20), true, false, std::nullopt, kPts + 20, 1,
         std::nullopt},
        {"AudioNegativeDurationEndsAtItsPts", audio, HOST_CODEC_MP3, "",
         packet_of(0, kPts, kPayload, 1, -20), true, true, std::nullopt, kPts, 1, std::nullopt},
        {"VideoKeyIsABlockGroupAndACue", video, HOST_CODEC_VP8, "",
         packet_of(0, kPts, kPayload, 1, 40), false, false, 40, kPts + 40, 1, std::nullopt},
        {"VideoNonKeyIsABlockGroupWithoutCue", video, HOST_CODEC_VP8, "",
         packet_of(0, kPts, kPayload, 0, 40), false, false, 40, kPts + 40, 0, std::nullopt},
        {"VideoZeroDurationIsStillWritten", video, HOST_CODEC_VP8, "",
         packet_of(0, kPts, kPayload, 1, 0), false, false, 0, kPts, 1, std::nullopt},
        {"VideoNegativeDurationBecomesZero", video, HOST_CODEC_VP8, "",
         packet_of(0, kPts, kPayload, 0, -40), false, false, 0, kPts, 0, std::nullopt},
        {"TextDurationIsTheLowThirtyTwoBits", subtitle, HOST_CODEC_TEXT, "",
         text_packet(5 | (int64_t{1} << 32)), false, false, 5, kPts + 5, 0, std::nullopt},
        {"TextZeroDurationFallsBack", subtitle, HOST_CODEC_TEXT, "", text_packet(0), false, false,
         kFallbackMs, kPts + kFallbackMs, 0, std::nullopt},
        {"TextNegativeDurationFallsBack", subtitle, HOST_CODEC_TEXT, "", text_packet(0xFFFFFFFF),
         false, false, kFallbackMs, kPts + kFallbackMs, 0, std::nullopt},
        {"TextKeyMarkMakesNoCue", subtitle, HOST_CODEC_TEXT, "", text_packet(700, 1), false, false,
         700, kPts + 700, 0, std::nullopt},
        {"TextOfSizeZeroWithDataIsRouted", subtitle, HOST_CODEC_TEXT, "", zero_size_with_data(),
         false, false, kFallbackMs, kPts + kFallbackMs, 0, std::string()},
        {"DvdDurationComesFromItsControlSequences", subtitle, HOST_CODEC_DVD_SUBTITLE, "",
         packet_of(0, kPts, readback::unhex(kDvdShown5120), 1, 0, 9), false, false, 5120,
         kPts + 5120, 0, std::nullopt},
        {"DvdUnparsableFallsBack", subtitle, HOST_CODEC_DVD_SUBTITLE, "",
         packet_of(0, kPts, kPayload, 0, 0, 9), false, false, kFallbackMs, kPts + kFallbackMs, 0,
         std::nullopt},
        {"DvdNegativeFallsBack", subtitle, HOST_CODEC_DVD_SUBTITLE, "",
         packet_of(0, kPts, readback::unhex(kDvdNegative), 0, 0, 9), false, false, kFallbackMs,
         kPts + kFallbackMs, 0, std::nullopt},
        {"SsaLineIsABlockGroupWithItsTiming", subtitle, HOST_CODEC_SSA, kSsaScript,
         packet_of(0, kPts, bytes_of(line), 1, 0, 9), false, false, 2500, kPts + 2500, 0,
         std::string("0,3,Default,,0,0,0,,Hello")},
    };
}

class PacketRouting : public testing::TestWithParam<CRouteCase> {};

TEST_P(PacketRouting, WritesTheBlockItsRowNames)
{
    const CRouteCase &row = GetParam();
    harness::COutput output;
    HostStream &stream = output.add_stream(row.media_type, row.codec_id);
    // Picture and sound fields are both filled in whatever the media type, so one test body serves
    // all rows.
    stream.codec->width = 320;
    stream.codec->height = 240;
    stream.codec->sample_rate = 48000;
    stream.codec->channels = 2;
    output.set_config(stream, bytes_of(row.config));
    ASSERT_EQ(output.header(), 0);
    // Cleared after the header, so the report count checked below belongs to this packet alone.
    harness::reset_sink();
    ASSERT_EQ(output.packet(row.packet), 0);
    EXPECT_EQ(harness::sink_state().reports, 0);
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.clusters.size(), 1u);
    ASSERT_EQ(file.blocks.size(), 1u) << readback::dump(file.file);
    const CWrittenBlock &block = file.blocks[0];
    EXPECT_EQ(block.simple, row.simple);
    EXPECT_EQ(block.view.track, 1u);
    EXPECT_EQ(block.time, row.packet.pts);
    EXPECT_FALSE(block.view.invisible);
    EXPECT_FALSE(block.view.discardable);
    EXPECT_EQ(block.view.lacing, 0);
    // A Block inside a BlockGroup has no key flag; there a missing reference marks the key frame,
    // which is checked further down.
    if (row.simple) {
        EXPECT_EQ(block.view.keyframe, row.keyframe);
    }
    // Compares optionals, so a SimpleBlock row also proves that no duration was recorded.
    EXPECT_EQ(block.duration, row.block_duration);
    // Only a video frame that is not a key frame references another.
    EXPECT_EQ(block.has_reference,
              row.media_type == HOST_MEDIA_VIDEO && (row.packet.flags & HOST_PACKET_FLAG_KEY) == 0);
    const std::vector<uint8_t> frame = row.frame ? bytes_of(*row.frame) : row.packet.data;
    EXPECT_EQ(readback::hex(block.view.frame), readback::hex(frame));
    // Whole milliseconds of this size are exact in floating point, so plain equality is enough.
    EXPECT_EQ(file.duration, static_cast<double>(row.end));
    // A file without cue points has no Cues element.
    EXPECT_EQ(file.cues != nullptr, row.cue_points > 0);
    if (file.cues != nullptr) {
        EXPECT_EQ(file.cues->children_with(id_of<KaxCuePoint>()).size(), row.cue_points);
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, PacketRouting, testing::ValuesIn(route_cases()), CRowName());

// ---------------------------------------------------------------------------
// Empty subtitle packets

struct CEmptySubtitleCase {
    const char *name;
    // Decides between the two outcomes: a null pointer with size 0 is dropped without an error, a
    // real pointer with size 0 makes an empty block.
    bool null_data;
    size_t blocks;
    size_t clusters;
    double duration;
};

void PrintTo(const CEmptySubtitleCase &row, std::ostream *out)
{
    *out << row.name;
}

class EmptySubtitle : public testing::TestWithParam<CEmptySubtitleCase> {};

// A size-0 subtitle at 7000 ms between two video frames ending at 1040 ms:
// without data it must leave no trace; with a data pointer it is routed.
TEST_P(EmptySubtitle, IsDroppedOnlyWithoutData)
{
    const CEmptySubtitleCase &row = GetParam();
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.packet(packet_of(0, 0, kPayload, 1, 40)), 0);
    // If routed, it lies more than 5000 ms after the first cluster, so it opens a second one and
    // moves the end to 7000 + 500 = 7500. If dropped, the file keeps one cluster and ends at 1000
    // + 40 = 1040.
    CPacketSpec empty = packet_of(1, 7000, {0x55}, 0, 0, 500);
    empty.size = 0;
    empty.null_data = row.null_data;
    ASSERT_EQ(output.packet(empty), 0);
    // Sent after the empty packet to show what state it left behind. With the pointer, this frame
    // lies 6000 ms before the current cluster, still within block range, and joins it.
    ASSERT_EQ(output.packet(packet_of(0, 1000, kPayload, 0, 40)), 0);
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.blocks.size(), row.blocks);
    EXPECT_EQ(file.clusters.size(), row.clusters);
    EXPECT_EQ(file.duration, row.duration);
}

INSTANTIATE_TEST_SUITE_P(Packets, EmptySubtitle,
                         testing::Values(CEmptySubtitleCase{"NullData", true, 2, 1, 1040},
                                         CEmptySubtitleCase{"DataPointer", false, 3, 2, 7500}),
                         CRowName());

// ---------------------------------------------------------------------------
// The time rule and the rule for packets far before their cluster

struct CTimeRuleCase {
    const char *name;
    std::vector<int64_t> pts;               // one audio packet each, in this order
    std::vector<int64_t> cluster_timecodes; // clusters of the file, in order
    std::vector<size_t> cluster_of_packet;  // index into cluster_timecodes
};

void PrintTo(const CTimeRuleCase &row, std::ostream *out)
{
    *out << row.name;
}

// Each row gives packet times, the cluster timecodes they must lead to, and the cluster each
// packet lands in. Cluster 0 at timecode 0 is there before any packet comes, so a row whose first
// packet is late still lists it, empty.
std::vector<CTimeRuleCase> time_rule_cases()
{
    // A packet more than 5000 ms after the cluster's timecode opens a new one: after 5001, time
    // 10001 stays and 10002 switches. A packet up to 32768 ms earlier stays, as its offset still
    // fits 16 signed bits; one at 7231 against 40000 needs a cluster of its own. Cluster timecodes
    // cannot be negative, so -32768 gets a cluster at 0 and the offset -32768, and the packet at
    // 5000 then stays in it.
    return {
        {"FiveThousandAfterStays", {0, 5000}, {0}, {0, 0}},
        {"FiveThousandOneAfterSwitches", {0, 5001}, {0, 5001}, {0, 1}},
        {"FirstPacketAfterFiveSecondsClosesTheEmptyFirstCluster", {6000}, {0, 6000}, {1}},
        {"EarlierPacketNeverFiresTheTimeRule",
         {0, 5001, 100, 10001, 10002},
         {0, 5001, 10002},
         {0, 1, 1, 1, 2}},
        {"ExactlyThirtyTwoSecondsBeforeStays", {40000, 40000 - 32768}, {0, 40000}, {1, 1}},
        {"FurtherBackOpensAClusterAtItsOwnPts",
         {40000, 40000 - 32769, 40001},
         {0, 40000, 40000 - 32769, 40001},
         {1, 2, 3}},
        {"SlightlyNegativePtsStaysInTheFirstCluster", {-100, 0, 4900}, {0}, {0, 0, 0}},
        {"NegativePtsFarBackOpensAClusterAtZero", {40000, -32768, 5000}, {0, 40000, 0}, {1, 2, 2}},
    };
}

class ClusterTimeRule : public testing::TestWithParam<CTimeRuleCase> {};

TEST_P(ClusterTimeRule, PlacesEveryBlockInTheClusterItsTimeNames)
{
    const CTimeRuleCase &row = GetParam();
    harness::COutput output;
    output.add_audio(HOST_CODEC_MP3);
    ASSERT_EQ(output.header(), 0);
    for (size_t i = 0; i < row.pts.size(); ++i) {
        // The one-byte payload is the packet's index, which lets the check below tell blocks apart
        // and catch a change of order.
        ASSERT_EQ(output.packet(packet_of(0, row.pts[i], {static_cast<uint8_t>(i)}, 1)), 0) << i;
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.cluster_timecodes, row.cluster_timecodes);
    ASSERT_EQ(file.blocks.size(), row.pts.size());
    for (size_t i = 0; i < row.pts.size(); ++i) {
        const CWrittenBlock &block = file.blocks[i];
        EXPECT_EQ(block.view.frame, std::vector<uint8_t>{static_cast<uint8_t>(i)}) << i;
        EXPECT_EQ(block.cluster, row.cluster_of_packet[i]) << i;
        EXPECT_EQ(block.time, row.pts[i]) << i;
    }

    // Every cluster is in the cluster seek head; the main one names the first.
    ASSERT_EQ(file.seek_heads.size(), 2u);
    // Expected entries are built from where the clusters really lie, relative to the start of the
    // segment's data. The comparison covers number, order and position, and includes an empty
    // first cluster.
    std::vector<std::pair<uint32_t, uint64_t>> listed;
    for (const CElement *cluster : file.clusters) {
        listed.emplace_back(id_of<KaxCluster>(), cluster->position - file.data_start);
    }
    EXPECT_EQ(seek_entries(*file.seek_heads[1]), listed);
    // The main seek head may list other elements too, so entries are filtered by id and just those
    // for clusters are counted.
    size_t main_cluster_entries = 0;
    for (const auto &entry : seek_entries(*file.seek_heads[0])) {
        if (entry.first != id_of<KaxCluster>()) {
            continue;
        }
        ++main_cluster_entries;
        EXPECT_EQ(entry.second, listed.front().second);
    }
    EXPECT_EQ(main_cluster_entries, 1u);
}

INSTANTIATE_TEST_SUITE_P(Packets, ClusterTimeRule, testing::ValuesIn(time_rule_cases()),
                         CRowName());

// A plain TEST may share this suite name, because the parameterised cases are registered under the
// prefixed name Packets/ClusterTimeRule.
TEST(ClusterTimeRule, EmptyFirstClusterHoldsOnlyItsTimecode)
{
    harness::COutput output;
    output.add_audio(HOST_CODEC_MP3);
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.packet(packet_of(0, 6000, kPayload, 1)), 0);
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.clusters.size(), 2u);
    const CElement &first = *file.clusters[0];
    // One child means no block and no other element. The assertion also guards the index used
    // next.
    ASSERT_EQ(first.children.size(), 1u);
    EXPECT_EQ(first.children[0].id, id_of<KaxClusterTimecode>());
    EXPECT_EQ(first.children[0].uint_value(), 0u);
}

// ---------------------------------------------------------------------------
// The byte rule

struct CSizedPacket {
    int32_t stream; // 0 audio, 1 video, 2 text
    int32_t size;
    // Index of the cluster the packet has to land in, counted from the empty or filled cluster 0.
    size_t cluster; // expected cluster index
};

struct CByteRuleCase {
    const char *name;
    std::vector<CSizedPacket> packets;
    std::vector<int64_t> cluster_timecodes;
};

void PrintTo(const CByteRuleCase &row, std::ostream *out)
{
    *out << row.name;
}

constexpr int32_t kMiB = 1048576;
// The same limit in the 32-bit type of a packet's size.
constexpr int32_t kLimit = static_cast<int32_t>(kByteLimit);

std::vector<CByteRuleCase> byte_rule_cases()
{
    // In the first row 2 + 2 + 1 MiB reach the limit exactly, and a size-0 packet changes nothing.
    // One more byte opens the cluster at time 4 uncounted, so a payload of the full limit still
    // fits behind it; the next byte opens the cluster at 7. In the second row the opening packet
    // has time 0, hence two clusters with timecode 0.
    return {
        // The header opened the first cluster, so every packet of it counts;
        // a later cluster's opening packet does not.
        {"ExactlyTheLimitStaysAndTheOpeningPacketIsNotCounted",
         {{1, 2 * kMiB, 0},
          {0, 2 * kMiB, 0},
          {2, kMiB, 0},
          {0, 0, 0},
          {0, 1, 1},
          {1, kLimit, 1},
          {2, 0, 1},
          {0, 1, 2}},
         {0, 4, 7}},
        {"FirstPacketOverTheLimitClosesTheEmptyFirstCluster",
         {{1, kLimit + 1, 1}, {0, 1, 1}},
         {0, 0}},
    };
}

class ClusterByteRule : public testing::TestWithParam<CByteRuleCase> {};

TEST_P(ClusterByteRule, CountsEveryPayloadButTheOpeningOne)
{
    const CByteRuleCase &row = GetParam();
    harness::COutput output;
    output.add_audio(HOST_CODEC_MP3);
    output.add_video(HOST_CODEC_VP8);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    ASSERT_EQ(output.header(), 0);
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = 0; i < row.packets.size(); ++i) {
        const CSizedPacket &packet = row.packets[i];
        // Every payload starts with its index; a size-0 packet keeps a data
        // pointer so that it is routed like any other.
        std::vector<uint8_t> data(std::max<int32_t>(packet.size, 1), 0xA5);
        data[0] = static_cast<uint8_t>(i);
        // The index doubles as the time in milliseconds. Times of 0 to 7 stay far inside the 5000
        // ms span, so only the byte count can switch clusters.
        CPacketSpec one = packet_of(packet.stream, static_cast<int64_t>(i), data, 1, 0, 1);
        one.size = packet.size;
        ASSERT_EQ(output.packet(one), 0) << i;
        // Cuts the copy to what the file should hold, which removes the filler byte of a size-0
        // packet.
        data.resize(static_cast<size_t>(packet.size));
        sent.push_back(std::move(data));
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.cluster_timecodes, row.cluster_timecodes);
    ASSERT_EQ(file.blocks.size(), row.packets.size());
    for (size_t i = 0; i < row.packets.size(); ++i) {
        const CWrittenBlock &block = file.blocks[i];
        // Track numbers start at 1 and stream indexes at 0.
        EXPECT_EQ(block.view.track, static_cast<uint64_t>(row.packets[i].stream) + 1) << i;
        EXPECT_EQ(block.cluster, row.packets[i].cluster) << i;
        EXPECT_EQ(block.time, static_cast<int64_t>(i)) << i;
        // A mismatch reports the packet's index and not the payloads, which run to several
        // megabytes.
        EXPECT_TRUE(block.view.frame == sent[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, ClusterByteRule, testing::ValuesIn(byte_rule_cases()),
                         CRowName());

// ---------------------------------------------------------------------------
// Duration

struct CTimedPacket {
    int32_t stream; // 0 video, 1 audio
    int64_t pts;
    int32_t duration;
};

struct CDurationCase {
    const char *name;
    std::vector<CTimedPacket> packets;
    double duration;
};

void PrintTo(const CDurationCase &row, std::ostream *out)
{
    *out << row.name;
}

class SegmentDuration : public testing::TestWithParam<CDurationCase> {};

// The end is the largest pts + duration over both streams, with a negative duration taken as 0. It
// must not depend on which packet came last.
TEST_P(SegmentDuration, IsTheLargestPacketEnd)
{
    const CDurationCase &row = GetParam();
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    output.add_audio(HOST_CODEC_MP3);
    ASSERT_EQ(output.header(), 0);
    for (const CTimedPacket &packet : row.packets) {
        ASSERT_EQ(output.packet(packet_of(packet.stream, packet.pts, kPayload, 1, packet.duration)),
                  0);
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.duration, row.duration);
    EXPECT_EQ(file.blocks.size(), row.packets.size());
}

// A packet at 9000 lasting 2000 ends at 11000 and beats the earlier end of 10040, though its start
// is before 10000. One ending at 200 + 20 = 220 changes nothing. A duration of -5000 at 10000
// leaves the end at 10000 rather than pulling it back to 5000.
INSTANTIATE_TEST_SUITE_P(
    Packets, SegmentDuration,
    testing::Values(
        CDurationCase{"LastPacketEnd", {{0, 0, 40}, {0, 5000, 40}, {0, 10000, 40}}, 10040},
        CDurationCase{"LatePacketWithALargerEndExtendsIt",
                      {{0, 0, 40}, {0, 10000, 40}, {1, 9000, 2000}},
                      11000},
        CDurationCase{"EarlierPacketNeverShortensIt", {{0, 10000, 40}, {1, 200, 20}}, 10040},
        CDurationCase{"NegativeDurationCountsAsZero", {{0, 0, 40}, {0, 10000, -5000}}, 10000}),
    CRowName());

// ---------------------------------------------------------------------------
// Refused packets

struct CRefusedCase {
    const char *name;
    CPacketSpec packet;
};

void PrintTo(const CRefusedCase &row, std::ostream *out)
{
    *out << row.name;
}

// Works on its own copy, so the shared packet it is given keeps its size for the other rows.
CPacketSpec with_size(CPacketSpec packet, int32_t size)
{
    packet.size = size;
    return packet;
}

// Sets the pointer to null and leaves the size alone. That pairing is refused even on a subtitle
// stream, unlike a null pointer with size 0, which is dropped quietly.
CPacketSpec without_data(CPacketSpec packet)
{
    packet.null_data = true;
    return packet;
}

// Each would switch clusters and stretch the Duration if it were taken.
std::vector<CRefusedCase> refused_cases()
{
    // Valid as it stands; each row built from it spoils one property. Accepted at 60000 ms, it
    // would open a second cluster and move the end to 60040.
    const CPacketSpec late = packet_of(0, 60000, kPayload, 1, 40);
    CPacketSpec early = late;
    // One below -32768, the lowest offset a block can hold against a cluster at 0, and no cluster
    // can start earlier than that.
    early.pts = -32769;
    CPacketSpec beyond = late;
    // The test adds two streams, so the valid indexes are 0 and 1 and this is the first one past
    // them.
    beyond.stream = 2;
    CPacketSpec negative = late;
    negative.stream = -1;
    return {
        {"StreamIndexAtTheStreamCount", beyond},
        {"NegativeStreamIndex", negative},
        {"NegativeSize", with_size(late, -1)},
        {"NullDataWithASize", without_data(late)},
        {"NullDataOnASubtitleStream", without_data(packet_of(1, 60000, kPayload, 0, 0, 40))},
        {"PtsBeforeTheEarliestBlockTime", early},
    };
}

class RefusedPacket : public testing::TestWithParam<CRefusedCase> {};

TEST_P(RefusedPacket, FailsOnceWritesNothingAndTheFileStillEnds)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.packet(packet_of(0, 0, {1}, 1, 40)), 0);

    harness::reset_sink();
    // Refusal shows in two ways that have to agree: the return value -1 and exactly one report
    // carrying the write error and some description.
    EXPECT_EQ(output.packet(GetParam().packet), -1);
    const harness::CSinkState sink = harness::sink_state();
    EXPECT_EQ(sink.reports, 1);
    EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
    EXPECT_FALSE(sink.description.empty());

    harness::reset_sink();
    // A good packet after the refused one shows that the muxer can still be used and that its
    // cluster and end time did not move.
    ASSERT_EQ(output.packet(packet_of(0, 1000, {2}, 0, 40)), 0);
    ASSERT_EQ(output.trailer(), 0);
    EXPECT_EQ(harness::sink_state().reports, 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.clusters.size(), 1u);
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[0].view.frame, std::vector<uint8_t>{1});
    EXPECT_EQ(file.blocks[1].view.frame, std::vector<uint8_t>{2});
    // The last good packet ends at 1000 + 40; a trace of the refused one at 60000 would show here.
    EXPECT_EQ(file.duration, 1040.0);
}

INSTANTIATE_TEST_SUITE_P(Packets, RefusedPacket, testing::ValuesIn(refused_cases()), CRowName());

TEST(RefusedPacket, AfterAFailedHeaderNothingIsWritten)
{
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_H264); // WebM carries no H.264
    ASSERT_LT(output.header(), 0);
    // Snapshot of whatever the failed header left in the output, be it empty or not. The packet
    // and the trailer must not change it.
    const std::vector<uint8_t> before = output.bytes();

    harness::reset_sink();
    EXPECT_EQ(output.packet(packet_of(0, 0, kPayload, 1, 40)), -1);
    EXPECT_EQ(harness::sink_state().reports, 1);
    EXPECT_EQ(harness::sink_state().code, MKV_ERROR_WRITE);
    EXPECT_EQ(output.bytes(), before);

    // The trailer only releases the context: the host keeps the report it has.
    harness::reset_sink();
    EXPECT_EQ(output.trailer(), -1);
    EXPECT_EQ(harness::sink_state().reports, 0);
    EXPECT_EQ(output.bytes(), before);
    // The trailer also clears the slot, so the host is not left with a pointer to the released
    // context.
    EXPECT_EQ(output.slot_value(), nullptr);
}

// The header is never called here, so there is no muxer to find. The packet call has to cope with
// that by returning -1 and writing nothing.
TEST(RefusedPacket, WithoutAMuxerInThePrivateArea)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    EXPECT_EQ(output.packet(packet_of(0, 0, kPayload, 1, 40)), -1);
    EXPECT_TRUE(output.bytes().empty());
}

// A block that cannot be made (here: an Annex-B stream's payload holds no
// start code, so it cannot be converted) is a lost packet.
TEST(LostBlock, FailsOnceAndTheRestOfTheFileIsKept)
{
    harness::COutput output;
    HostStream &video = output.add_video(HOST_CODEC_H264);
    // Both parameter sets come with a 00 00 00 01 start code, which makes this an Annex-B stream;
    // its packets then need start codes as well in order to be converted.
    output.set_config(video, readback::unhex("00 00 00 01 67 64 00 1F AC D9 40"
                                             "00 00 00 01 68 EE 3C 80"));
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.packet(packet_of(0, 0, readback::unhex("00 00 00 01 65 01"), 1, 40)), 0);

    harness::reset_sink();
    // Marked as a key frame, so a cue point or an end time left behind by the failed packet could
    // be noticed in the finished file.
    EXPECT_EQ(output.packet(packet_of(0, 40, readback::unhex("65 88 84"), 1, 40)), -1);
    EXPECT_EQ(harness::sink_state().reports, 1);

    harness::reset_sink();
    // Uses the three-byte start code, which is accepted like the four-byte one in the first
    // packet.
    ASSERT_EQ(output.packet(packet_of(0, 80, readback::unhex("00 00 01 41 02"), 0, 40)), 0);
    ASSERT_EQ(output.trailer(), 0);
    EXPECT_EQ(harness::sink_state().reports, 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[0].time, 0);
    EXPECT_EQ(file.blocks[1].time, 80);
    ASSERT_NE(file.cues, nullptr);
    // The one cue belongs to the key frame at 0: the frame at 40 was lost and the one at 80 is not
    // a key frame.
    EXPECT_EQ(file.cues->children_with(id_of<KaxCuePoint>()).size(), 1u);
    EXPECT_EQ(file.duration, 120.0);
}

} // namespace

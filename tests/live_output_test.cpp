// Blocks reach the output as their packets arrive. An output that can seek
// gets every cluster's size written into its head when the cluster closes;
// one that cannot (a pipe) gets a valid live file: unknown sizes, no
// Duration placeholder, nothing after the last cluster.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlVoid.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

using readback::CElement;
using readback::id_of;
using namespace libmatroska;

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

constexpr int64_t kFrameMs = 40;
constexpr int64_t kLengthMs = 16000; // a key frame every 2 s opens a cluster: eight
// The length of the whole Void element, its head included.
constexpr uint64_t kReservedSpace = 4099;

// Three laced Vorbis headers of 30, 5 and 3 bytes behind a 3-byte prefix. Only the first two sizes
// are written; the third follows from the total of 41 bytes.
std::vector<uint8_t> vorbis_config()
{
    std::vector<uint8_t> config = {0x02, 30, 5};
    config.resize(config.size() + 30 + 5 + 3, 0x01);
    return config;
}

// The blocks of every cluster, as (track, absolute time).
std::vector<std::pair<uint64_t, int64_t>> block_keys(const readback::CFile &file)
{
    std::vector<std::pair<uint64_t, int64_t>> blocks;
    for (const readback::CFileBlock &block : readback::blocks_of(file)) {
        blocks.emplace_back(block.track, block.time);
    }
    return blocks;
}

void add_streams(harness::COutput &output)
{
    output.add_video(HOST_CODEC_VP8, 320, 240);
    output.set_config(output.add_audio(HOST_CODEC_VORBIS), vorbis_config());
}

// The parameter says whether the output can seek. GoogleTest names the parameterised suite
// Outputs/LiveOutput, so the plain TESTs below, named LiveOutput, form a separate suite.
class LiveOutput : public testing::TestWithParam<bool> {};

// After every write_packet the output holds that packet's block, whole.
TEST_P(LiveOutput, EveryBlockIsInTheOutputWhenItsPacketReturns)
{
    const bool seekable = GetParam();
    harness::COutput output(harness::webm());
    if (!seekable) {
        output.use_output(host_output_open_memory_stream());
    }
    add_streams(output);
    ASSERT_EQ(output.header(), 0);
    std::vector<std::pair<uint64_t, int64_t>> handed_over;
    for (int64_t pts = 0; pts < kLengthMs; pts += kFrameMs) {
        const bool key = pts % 2000 == 0;
        ASSERT_EQ(output.packet(0, pts, std::vector<uint8_t>(300, 1), key ? 1 : 0, kFrameMs), 0);
        handed_over.emplace_back(1, pts);
        ASSERT_EQ(block_keys(readback::parse(output.bytes())), handed_over) << "video at " << pts;
        ASSERT_EQ(output.packet(1, pts + 5, std::vector<uint8_t>(80, 2), 0, kFrameMs), 0);
        handed_over.emplace_back(2, pts + 5);
        ASSERT_EQ(block_keys(readback::parse(output.bytes())), handed_over) << "audio at " << pts;
    }
    ASSERT_EQ(output.trailer(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, LiveOutput, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &row) {
                             return row.param ? "Seekable" : "Stream";
                         });

TEST(LiveOutput, ClustersOfASeekableOutputGetTheirSizeInAnEightByteField)
{
    harness::COutput output(harness::webm());
    add_streams(output);
    ASSERT_EQ(output.header(), 0);
    for (int64_t pts = 0; pts < kLengthMs; pts += kFrameMs) {
        ASSERT_EQ(output.packet(0, pts, std::vector<uint8_t>(300, 1), 1, kFrameMs), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    // Every frame a key frame: one opens a cluster every second.
    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const std::vector<const CElement *> clusters =
        file.segment()->children_with(id_of<KaxCluster>());
    ASSERT_EQ(clusters.size(), 16u);
    for (const CElement *cluster : clusters) {
        EXPECT_FALSE(cluster->unknown_size) << cluster->position;
        EXPECT_EQ(cluster->size_length, 8u) << cluster->position;
    }
    EXPECT_FALSE(file.segment()->unknown_size);
}

// A stream cannot go back: its file is a live one that a reader takes as it
// comes, and the trailer still succeeds.
TEST(LiveOutput, StreamGetsALiveFileWithoutFixUps)
{
    for (bool webm : {true, false}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        harness::COutput output(webm ? harness::webm() : harness::matroska());
        output.use_output(host_output_open_memory_stream());
        add_streams(output);
        if (!webm) {
            output.add_chapter(0, 1, 1000, 0, "Start");
        }
        ASSERT_EQ(output.header(), 0);
        size_t packets = 0;
        for (int64_t pts = 0; pts < kLengthMs; pts += kFrameMs, packets += 2) {
            ASSERT_EQ(
                output.packet(0, pts, std::vector<uint8_t>(300, 1), pts % 2000 == 0, kFrameMs), 0);
            ASSERT_EQ(output.packet(1, pts + 5, std::vector<uint8_t>(80, 2), 0, kFrameMs), 0);
        }
        ASSERT_EQ(output.trailer(), 0);
        EXPECT_EQ(host_output_error(output.output()), 0);

        const std::vector<uint8_t> bytes = output.bytes();
        const readback::CFile file = readback::parse(bytes);
        ASSERT_TRUE(file.complete) << file.problem;
        const CElement &segment = *file.segment();
        EXPECT_TRUE(segment.unknown_size);
        EXPECT_EQ(segment.end(), bytes.size());
        // The reserved space stays a Void: no seek head could be put there.
        ASSERT_FALSE(segment.children.empty());
        EXPECT_EQ(segment.children[0].id, id_of<libebml::EbmlVoid>());
        EXPECT_EQ(segment.children[0].head_size + segment.children[0].data_size, kReservedSpace);
        const CElement *info = segment.child(id_of<KaxInfo>());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->child(id_of<KaxDuration>()), nullptr) << "a Duration nobody can fill in";
        const std::vector<const CElement *> clusters = segment.children_with(id_of<KaxCluster>());
        ASSERT_EQ(clusters.size(), 8u);
        for (const CElement *cluster : clusters) {
            EXPECT_TRUE(cluster->unknown_size);
        }
        EXPECT_EQ(segment.children.back().id, id_of<KaxCluster>()) << "something follows the "
                                                                      "last cluster";
        EXPECT_EQ(block_keys(file).size(), packets);
    }
}

} // namespace

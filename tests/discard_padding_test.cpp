// End trims: an Opus or MPEG audio packet that plays less than it decodes
// to becomes a BlockGroup whose DiscardPadding drops the rest, and the
// Duration ends with the last sample played, the decoder's start delay
// (CodecDelay) not counted.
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
#include <matroska/KaxInfo.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/codec_fixtures.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

using codec_fixtures::Bytes;
using readback::CElement;
using readback::id_of;
using namespace libmatroska;

// TOC bytes: configuration << 3 | frame count code.
const Bytes kOpus20ms = {31 << 3, 0xAA};           // CELT fullband, 20 ms, one frame
const Bytes kOpus2x10ms = {(30 << 3) | 1, 0xAA};   // CELT fullband 10 ms, two frames
const Bytes kOpus2_5ms = {16 << 3, 0xAA};          // CELT narrowband, 2.5 ms
const Bytes kOpus3x60ms = {(3 << 3) | 3, 3, 0xAA}; // SILK 60 ms, three frames: 180 ms, invalid
// MPEG-1 layer III at 44.1 kHz (1152 samples) and MPEG-2 layer III at
// 22.05 kHz (576 samples): 26.122449 ms each.
const Bytes kMp3Frame = {0xFF, 0xFB, 0x90, 0x00, 0x00};
const Bytes kMp3LowRateFrame = {0xFF, 0xF3, 0x90, 0x00, 0x00};

// The one audio block of a file: SimpleBlock, or the DiscardPadding of a
// BlockGroup.
struct CWrittenAudio {
    bool group = false;
    std::optional<int64_t> discard_padding;
    bool has_duration = false;
};

CWrittenAudio last_block(const readback::CFile &file)
{
    CWrittenAudio out;
    const std::vector<const CElement *> clusters =
        file.segment()->children_with(id_of<KaxCluster>());
    const CElement &last = clusters.back()->children.back();
    out.group = last.id == id_of<KaxBlockGroup>();
    if (out.group) {
        if (const CElement *padding = last.child(id_of<KaxDiscardPadding>())) {
            out.discard_padding = padding->int_value();
        }
        out.has_duration = last.child(id_of<KaxBlockDuration>()) != nullptr;
    }
    return out;
}

uint64_t doc_type_version(const readback::CFile &file)
{
    return file.ebml_head()->child(id_of<libebml::EDocTypeVersion>())->uint_value();
}

struct CPaddingRow {
    const char *label;
    uint32_t codec;
    Bytes payload;
    int32_t duration_ms;
    std::optional<int64_t> padding_ns; // nothing: a SimpleBlock
};

TEST(DiscardPadding, TrimsWhatAPacketDecodesToBeyondItsDuration)
{
    const CPaddingRow rows[] = {
        {"Opus whole", HOST_CODEC_OPUS, kOpus20ms, 20, std::nullopt},
        {"Opus trimmed", HOST_CODEC_OPUS, kOpus20ms, 7, 13000000},
        {"Opus two frames trimmed", HOST_CODEC_OPUS, kOpus2x10ms, 1, 19000000},
        {"Opus 2.5 ms rounded down", HOST_CODEC_OPUS, kOpus2_5ms, 2, std::nullopt},
        {"Opus duration not given", HOST_CODEC_OPUS, kOpus20ms, 0, std::nullopt},
        {"Opus longer than it decodes", HOST_CODEC_OPUS, kOpus20ms, 40, std::nullopt},
        {"Opus of more than 120 ms", HOST_CODEC_OPUS, kOpus3x60ms, 10, std::nullopt},
        {"Opus packet of no bytes", HOST_CODEC_OPUS, {}, 10, std::nullopt},
        {"MP3 rounded", HOST_CODEC_MP3, kMp3Frame, 26, std::nullopt},
        {"MP3 trimmed", HOST_CODEC_MP3, kMp3Frame, 10, 16122449},
        {"MPEG-2 layer III trimmed", HOST_CODEC_MP3, kMp3LowRateFrame, 13, 13122449},
        {"MP3 without a frame header", HOST_CODEC_MP3, {0x00, 0x01, 0x02, 0x03}, 1, std::nullopt},
        {"PCM never", HOST_CODEC_PCM_S16LE, kOpus20ms, 1, std::nullopt},
    };
    for (const CPaddingRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        HostStream &stream = output.add_audio(row.codec);
        if (row.codec == HOST_CODEC_OPUS) {
            output.set_config(stream, codec_fixtures::kOpusStereoHead);
        }
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        ASSERT_EQ(output.packet(0, 0, row.payload, HOST_PACKET_FLAG_KEY, row.duration_ms), 0);
        ASSERT_EQ(output.trailer(), 0);
        const readback::CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        const CWrittenAudio block = last_block(file);
        EXPECT_EQ(block.group, row.padding_ns.has_value());
        EXPECT_EQ(block.discard_padding, row.padding_ns);
        EXPECT_FALSE(block.has_duration);
        // DiscardPadding is an element of DocTypeVersion 4, which Opus
        // files declare from the start and others are raised to.
        const bool opus = row.codec == HOST_CODEC_OPUS;
        EXPECT_EQ(doc_type_version(file), opus || row.padding_ns ? 4u : 2u);
    }
}

// A stream cannot go back to raise the version its head declared: only an
// output whose head says version 4 gets DiscardPadding there.
TEST(DiscardPadding, LiveOutputWritesItOnlyWhereTheHeadDeclaredVersion4)
{
    for (uint32_t codec : {HOST_CODEC_OPUS, HOST_CODEC_MP3}) {
        SCOPED_TRACE(codec);
        harness::COutput output;
        output.use_output(host_output_open_memory_stream());
        HostStream &stream = output.add_audio(codec);
        if (codec == HOST_CODEC_OPUS) {
            output.set_config(stream, codec_fixtures::kOpusStereoHead);
        }
        ASSERT_EQ(output.header(), 0);
        const Bytes &payload = codec == HOST_CODEC_OPUS ? kOpus20ms : kMp3Frame;
        ASSERT_EQ(output.packet(0, 0, payload, HOST_PACKET_FLAG_KEY, 5), 0);
        ASSERT_EQ(output.trailer(), 0);
        const readback::CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        EXPECT_EQ(last_block(file).discard_padding.has_value(), codec == HOST_CODEC_OPUS);
        EXPECT_EQ(doc_type_version(file), codec == HOST_CODEC_OPUS ? 4u : 2u);
    }
}

// 6.000 s of sound from an Opus encoder: 312 samples of pre-skip, then the
// source, the last packet padded. Played, the file lasts 6.000 s.
TEST(DiscardPadding, DurationIsTheEndOfTheLastSamplePlayed)
{
    harness::COutput output(harness::webm());
    output.set_config(output.add_audio(HOST_CODEC_OPUS), codec_fixtures::kOpusStereoHead);
    ASSERT_EQ(output.header(), 0);
    constexpr int64_t kPreSkip = 312;
    constexpr int64_t kSamples = 6 * 48000;
    int64_t sample = 0;
    for (; sample + 960 <= kPreSkip + kSamples; sample += 960) {
        ASSERT_EQ(output.packet(0, sample / 48, kOpus20ms, HOST_PACKET_FLAG_KEY, 20), 0);
    }
    const int64_t start = sample / 48;
    const auto last = static_cast<int32_t>((kPreSkip + kSamples) / 48 - start);
    ASSERT_EQ(output.packet(0, start, kOpus20ms, HOST_PACKET_FLAG_KEY, last), 0);
    ASSERT_EQ(output.trailer(), 0);

    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *duration = file.segment()->find({id_of<KaxInfo>(), id_of<KaxDuration>()});
    ASSERT_NE(duration, nullptr);
    EXPECT_NEAR(duration->float_value(), 6000.0, 1.0);
    const CWrittenAudio block = last_block(file);
    ASSERT_TRUE(block.discard_padding.has_value());
    EXPECT_EQ(*block.discard_padding, (20 - last) * int64_t{1000000});
}

} // namespace

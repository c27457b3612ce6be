// Block writer: payloads are copied, Annex-B H.264 and HEVC payloads are converted
// exactly when the stream's configuration says so, video key frames become
// cue points pointing at their clusters, and a muxer released without its
// trailer frees its blocks once.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "muxer/mux_context.h"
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

// Names a parameterized test after its row. GoogleTest accepts only letters, digits and
// underscores here and needs the names within one suite to differ, so a new row's name must keep
// to that.
struct CRowName {
    template <class TRow> std::string operator()(const testing::TestParamInfo<TRow> &row) const
    {
        return row.param.name;
    }
};

// A block as found in the finished file, with its time made absolute and its cluster's position in
// the form that cue points use, so both can be compared directly.
struct CWrittenBlock {
    uint64_t cluster_position = 0; // segment-relative
    int64_t time = 0;
    readback::CBlockView view;
};

// The two pointers are what child() returned for the parsed segment of `file`, so they are tied to
// that element tree. They stay null when the segment or the element is absent.
struct CWrittenFile {
    readback::CFile file;
    std::vector<CWrittenBlock> blocks;
    const CElement *cues = nullptr;
    const CElement *main_seek_head = nullptr;
};

// Parses a finished file and flattens its clusters into one list of blocks in file order. Without
// a segment the list stays empty and the pointers null, so tests check file.complete first to tell
// a broken file from one without blocks.
CWrittenFile read_back(const std::vector<uint8_t> &bytes)
{
    CWrittenFile out;
    out.file = readback::parse(bytes);
    const CElement *segment = out.file.segment();
    if (segment == nullptr) {
        return out;
    }
    const uint64_t data_start = out.file.segment_data_start();
    out.cues = segment->child(id_of<KaxCues>());
    out.main_seek_head = segment->child(id_of<KaxSeekHead>());
    for (const CElement *cluster : segment->children_with(id_of<KaxCluster>())) {
        const CElement *timecode = cluster->child(id_of<KaxClusterTimecode>());
        // A cluster without a timecode gets base -1, which makes its blocks' times wrong by a
        // visible amount instead of passing as a cluster at 0.
        const int64_t base =
            timecode != nullptr ? static_cast<int64_t>(timecode->uint_value()) : -1;
        for (const CElement &child : cluster->children) {
            const CElement *block = &child;
            // A block is either a SimpleBlock directly in the cluster or a Block inside a
            // BlockGroup. Both end up in the same list, so a test need not know which form the
            // muxer chose; other cluster children are passed over.
            if (child.id == id_of<KaxBlockGroup>()) {
                block = child.child(id_of<KaxBlock>());
            } else if (child.id != id_of<KaxSimpleBlock>()) {
                continue;
            }
            if (block == nullptr) {
                continue;
            }
            CWrittenBlock written;
            // Matroska counts cue and seek positions from the start of the segment's data, not
            // from the start of the file.
            written.cluster_position = cluster->position - data_start;
            written.view = readback::decode_block(*block);
            // The stored timecode is relative to the cluster and signed: in a cluster at 6000, a
            // block with -3000 belongs to time 3000.
            written.time = base + written.view.timecode;
            out.blocks.push_back(written);
        }
    }
    return out;
}

std::vector<uint8_t> bytes_of(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// ---------------------------------------------------------------------------
// Payloads are copied: the host may reuse or free a packet's buffer as soon
// as write_packet returns.

struct CCopyCase {
    const char *name;
    int32_t media_type;
    uint32_t codec_id;
    // config, payload and frame hold raw bytes in a string, zeros included, unlike the hex text in
    // CAnnexBCase.
    std::string config;
    std::string payload;
    std::string frame; // the block's bytes
};

void PrintTo(const CCopyCase &row, std::ostream *out)
{
    *out << row.name;
}

// Two units, an SPS (67) and a PPS (68), each behind a four-byte start code. The hex text is
// shared by the rows that need an H.264 stream whose payloads get converted.
const std::string kAnnexBConfig = readback::hex(readback::unhex("00 00 00 01 67 64 00 1F AC D9 40"
                                                                "00 00 00 01 68 EE 3C 80"));

// Builds the string from a range, not from a C string, because start codes contain zero bytes that
// would end the text early.
std::string text_of(const char *hex)
{
    const std::vector<uint8_t> bytes = readback::unhex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// A payload and the block it must become, for the different ways a payload reaches its block. The
// H.264 row swaps the start code 00 00 00 01 for the length 00 00 00 03 of its three-byte unit. In
// the SSA row the start and end times drop out and a read order goes in front: "0,0,Default" is
// read order 0, then layer 0.
std::vector<CCopyCase> copy_cases()
{
    const char *const ssa_script = "[Script Info]\r\nScriptType: v4.00+\r\n";
    return {
        {"SimpleBlock", HOST_MEDIA_AUDIO, HOST_CODEC_MP3, "", "audio frame", "audio frame"},
        {"BlockGroup", HOST_MEDIA_VIDEO, HOST_CODEC_VP8, "", "video frame", "video frame"},
        {"Subtitle", HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT, "", "subtitle", "subtitle"},
        {"ConvertedH264", HOST_MEDIA_VIDEO, HOST_CODEC_H264, text_of(kAnnexBConfig.c_str()),
         text_of("00 00 00 01 65 88 84"), text_of("00 00 00 03 65 88 84")},
        {"SsaLine", HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA, ssa_script,
         "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hi", "0,0,Default,,0,0,0,,Hi"},
    };
}

// The rows run as the suite Blocks/PayloadCopy, so the plain TEST that uses the same name forms a
// suite of its own and takes no parameter.
class PayloadCopy : public testing::TestWithParam<CCopyCase> {};

TEST_P(PayloadCopy, SurvivesTheHostFreeingThePacket)
{
    const CCopyCase &row = GetParam();
    harness::COutput output;
    HostStream &stream = output.add_stream(row.media_type, row.codec_id);
    // Video and audio properties are set for every row, whatever its media type, so that one test
    // body serves all of them.
    stream.codec->width = 320;
    stream.codec->height = 240;
    stream.codec->sample_rate = 48000;
    stream.codec->channels = 2;
    output.set_config(stream, bytes_of(row.config));
    ASSERT_EQ(output.header(), 0);

    // A buffer of exactly the payload, overwritten and freed on return.
    auto buffer = std::make_unique<uint8_t[]>(row.payload.size());
    // The allocation has no spare byte, so a read past the payload would leave the buffer and can
    // be caught by a memory checker.
    std::memcpy(buffer.get(), row.payload.data(), row.payload.size());
    HostPacket packet{};
    packet.pts = 0;
    packet.data = buffer.get();
    packet.size = static_cast<int32_t>(row.payload.size());
    packet.flags = HOST_PACKET_FLAG_KEY;
    packet.duration = 40;
    packet.subtitle_duration = 40;
    // Calls the descriptor directly, because the test itself has to own the packet's buffer and
    // decide when it goes away.
    ASSERT_EQ(output.descriptor()->write_packet(&output.context(), &packet), 0);
    // The overwrite comes before the free and both come before the trailer. A block that still
    // referred to this memory would show EE bytes or touch freed memory when the file is finished.
    std::memset(buffer.get(), 0xEE, row.payload.size());
    buffer.reset();
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), 1u);
    // Compared as hex so that a mismatch in binary payloads can be read in the test output.
    EXPECT_EQ(readback::hex(file.blocks[0].view.frame), readback::hex(bytes_of(row.frame)));
}

INSTANTIATE_TEST_SUITE_P(Blocks, PayloadCopy, testing::ValuesIn(copy_cases()), CRowName());

// Two dialogue lines of one packet are built in one reused buffer: each
// block keeps its own line.
TEST(PayloadCopy, EachSsaLineKeepsItsOwnBytes)
{
    harness::COutput output;
    HostStream &stream = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
    output.set_config(stream, bytes_of("[Script Info]\r\n"));
    // The read order is taken from this counter, so a start other than 0 shows that it is used:
    // the two lines must get 41 and 42.
    stream.frame_counter = 41;
    ASSERT_EQ(output.header(), 0);
    harness::CPacketSpec packet;
    packet.pts = 500;
    // The longer line comes first on purpose. If both blocks referred to the one buffer, the
    // shorter second line would overwrite the beginning of the first. The line break between them
    // belongs to neither block.
    packet.data =
        bytes_of("Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,A much longer line\r\n"
                 "Dialogue: 1,0:00:00.00,0:00:02.00,Default,,0,0,0,,Short");
    ASSERT_EQ(output.packet(packet), 0);
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[0].view.frame, bytes_of("41,0,Default,,0,0,0,,A much longer line"));
    EXPECT_EQ(file.blocks[1].view.frame, bytes_of("42,1,Default,,0,0,0,,Short"));
    // Both blocks carry the packet's pts, not the 0:00:00.00 written in the dialogue text.
    EXPECT_EQ(file.blocks[0].time, 500);
    EXPECT_EQ(file.blocks[1].time, 500);
    // The counter moves on by one for each line, not for each packet: 41 + 2 = 43.
    EXPECT_EQ(stream.frame_counter, 43);
}

// Small payloads are written together with their block's head, large ones
// from the packet's buffer: every size on either side of the limit reaches
// the block whole, whatever comes around it in the block (a BlockGroup's
// duration and reference, an SSA/ASS line's fields, a WebVTT cue's
// BlockAdditions).
struct CSizedCase {
    const char *name;
    int32_t media_type;
    uint32_t codec_id;
    std::string config;
    // The packet of `size` payload bytes, and the frame its block holds
    // (the track's `index`th).
    std::function<std::string(size_t size)> packet;
    // The index matters only to the SSA row, whose frames begin with their read order. The other
    // rows ignore it.
    std::function<std::string(size_t size, size_t index)> frame;
};

void PrintTo(const CSizedCase &row, std::ostream *out)
{
    *out << row.name;
}

// Makes text that cycles through the alphabet, so that lost, repeated or swapped parts change the
// result: filler(28) is a to z followed by "ab". A run of one letter would hide such errors as
// long as the length was right.
std::string filler(size_t size)
{
    std::string text(size, 'x');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

// Pairs a packet builder with a frame builder for each kind of block. The WebVTT packet has three
// parts, an identifier line, a settings line and the cue text, and its frame must hold the text
// alone. Since identifier and text both grow with the size, the data outside the frame becomes
// large as well.
std::vector<CSizedCase> sized_cases()
{
    const auto same = [](size_t size) { return filler(size); };
    const auto same_frame = [](size_t size, size_t) { return filler(size); };
    return {
        {"SimpleBlock", HOST_MEDIA_AUDIO, HOST_CODEC_MP3, "", same, same_frame},
        {"BlockGroupWithReference", HOST_MEDIA_VIDEO, HOST_CODEC_VP8, "", same, same_frame},
        {"SubtitleWithDuration", HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT, "", same, same_frame},
        {"SsaLineAfterItsFields", HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA,
         "[Script Info]\r\nScriptType: v4.00+\r\n",
         [](size_t size) {
             return "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0," + filler(size);
         },
         // A line's block begins with its read order.
         [](size_t size, size_t index) {
             return std::to_string(index) + ",0,Default,,0,0,0," + filler(size);
         }},
        {"WebvttCueWithAdditions", HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT, "WEBVTT",
         [](size_t size) { return "cue " + filler(size) + "\nline:0\n" + filler(size); },
         same_frame},
    };
}

class SizedPayload : public testing::TestWithParam<CSizedCase> {};

TEST_P(SizedPayload, ReachesItsBlockWholeOnEitherSideOfTheGatheringLimit)
{
    const CSizedCase &row = GetParam();
    // The sizes crowd around 512, with small and large ones on both sides, and 70000 is more than
    // a 16-bit length can hold. What precedes the text shifts the total: the SSA row adds 19 bytes
    // such as "2,0,Default,,0,0,0,", so size 480 gives a frame of 499 bytes and size 511 one of
    // 530.
    const size_t sizes[] = {1, 200, 480, 511, 512, 513, 600, 4000, 70000};
    harness::COutput output;
    HostStream &stream = output.add_stream(row.media_type, row.codec_id);
    stream.codec->width = 320;
    stream.codec->height = 240;
    stream.codec->sample_rate = 48000;
    stream.codec->channels = 2;
    output.set_config(stream, bytes_of(row.config));
    ASSERT_EQ(output.header(), 0);
    int64_t pts = 0;
    for (const size_t size : sizes) {
        harness::CPacketSpec packet;
        packet.pts = pts;
        packet.data = bytes_of(row.packet(size));
        // Only the first packet is a key frame, so the video row's later blocks need a reference
        // beside their payload. All sizes go into one file, which means a block of wrong length
        // would also disturb what follows it.
        packet.flags = pts == 0 ? HOST_PACKET_FLAG_KEY : 0;
        packet.duration = 40;
        packet.subtitle_duration = 40;
        ASSERT_EQ(output.packet(packet), 0) << size;
        pts += 40;
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    // Must hold before the loop, which pairs blocks and sizes by index.
    ASSERT_EQ(file.blocks.size(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(file.blocks[i].view.frame, bytes_of(row.frame(sizes[i], i))) << sizes[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, SizedPayload, testing::ValuesIn(sized_cases()), CRowName());

// ---------------------------------------------------------------------------
// H.264 and HEVC payload form

struct CAnnexBCase {
    const char *name;
    uint32_t codec_id;
    // These three are hex text and go through unhex before use; the spacing between bytes carries
    // no meaning.
    std::string config;  // hex
    std::string payload; // hex
    std::string frame;   // hex, the block's bytes
};

void PrintTo(const CAnnexBCase &row, std::ostream *out)
{
    *out << row.name;
}

// An IDR unit of three bytes in both forms. A four-byte start code and a four-byte length take the
// same room, so here conversion changes one byte, 01 to 03.
const char *const kIdr = "00 00 00 01 65 88 84";
const char *const kIdrPrefixed = "00 00 00 03 65 88 84";

// The first byte of the configuration decides: conversion needs 00 00 01 or 00 00 00 01 right at
// its start, and a codec that has a length-prefixed form. ZerosWithoutTheOneDoNotMatch does
// contain 00 00 01, but two bytes in, so its payload stays as it is. EveryUnitGetsItsLength shows
// that the data can grow: its second unit has a three-byte start code, so 12 bytes become 13.
std::vector<CAnnexBCase> annex_b_cases()
{
    // The same SPS and PPS as in kAnnexBConfig, but in the avcC record, behind two-byte lengths
    // (00 07 and 00 04) instead of start codes. It opens with 01, so it does not match.
    const char *const avcc = "01 64 00 1F FF E1 00 07 67 64 00 1F AC D9 40"
                             "01 00 04 68 EE 3C 80";
    return {
        {"FourByteStartCodeConfigConverts", HOST_CODEC_H264, kAnnexBConfig, kIdr, kIdrPrefixed},
        {"ThreeByteStartCodeConfigConverts", HOST_CODEC_H264,
         "00 00 01 67 64 00 1F AC D9 40 00 00 01 68 EE 3C 80", kIdr, kIdrPrefixed},
        {"ConfigOfJustAStartCodeConverts", HOST_CODEC_H264, "00 00 01", kIdr, kIdrPrefixed},
        {"EveryUnitGetsItsLength", HOST_CODEC_H264, kAnnexBConfig,
         "00 00 00 01 09 F0 00 00 01 65 88 84", "00 00 00 02 09 F0 00 00 00 03 65 88 84"},
        {"AvcCConfigPassesPayloadsUnchanged", HOST_CODEC_H264, avcc, kIdr, kIdr},
        {"NoConfigPassesPayloadsUnchanged", HOST_CODEC_H264, "", kIdr, kIdr},
        {"ConfigShorterThanAStartCodeDoesNotMatch", HOST_CODEC_H264, "00 00", kIdr, kIdr},
        {"ZerosWithoutTheOneDoNotMatch", HOST_CODEC_H264, "00 00 00 00 01 67", kIdr, kIdr},
        {"OtherCodecWithStartCodeConfigIsNeverConverted", HOST_CODEC_MPEG4,
         "00 00 01 B0 01 00 00 01 B5 89", kIdr, kIdr},
        // An IDR slice (type 19: 26 01) and a second slice segment (type 1: 02 01).
        {"HevcAnnexBConfigConverts", HOST_CODEC_HEVC, readback::hex(codec_fixtures::kHevcAnnexB),
         "00 00 00 01 26 01 AF 1C 00 00 01 02 01 D0",
         "00 00 00 04 26 01 AF 1C 00 00 00 03 02 01 D0"},
        {"HevcRecordConfigPassesPayloadsUnchanged", HOST_CODEC_HEVC,
         readback::hex(codec_fixtures::kHevcMainRecord), "00 00 00 04 26 01 AF 1C",
         "00 00 00 04 26 01 AF 1C"},
    };
}

class AnnexBPayload : public testing::TestWithParam<CAnnexBCase> {};

// Sends one payload twice through a stream with the row's configuration and compares both blocks,
// so the decision has to hold beyond the first packet.
TEST_P(AnnexBPayload, IsConvertedExactlyWhenTheConfigStartsWithAStartCode)
{
    const CAnnexBCase &row = GetParam();
    harness::COutput output;
    HostStream &video = output.add_video(row.codec_id);
    output.set_config(video, readback::unhex(row.config));
    ASSERT_EQ(output.header(), 0);
    for (int64_t pts : {0, 40}) {
        ASSERT_EQ(output.packet(0, pts, readback::unhex(row.payload), 1, 40), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), 2u);
    for (const CWrittenBlock &block : file.blocks) {
        // Passing the expected text through unhex and hex gives it the same spacing as the other
        // side.
        EXPECT_EQ(readback::hex(block.view.frame), readback::hex(readback::unhex(row.frame)));
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, AnnexBPayload, testing::ValuesIn(annex_b_cases()), CRowName());

// A payload of an Annex-B stream without any start code is refused with one
// report naming its codec; nothing is written for it.
TEST(AnnexBPayload, WithoutStartCodeIsRefused)
{
    // The expected message stands in the row because it names the codec; the error code is the
    // same for both.
    struct CRow {
        uint32_t codec_id;
        std::vector<uint8_t> config;
        const char *message;
    };
    const CRow rows[] = {
        {HOST_CODEC_H264, readback::unhex(kAnnexBConfig),
         "H.264 payload could not be converted to length-prefixed form."},
        {HOST_CODEC_HEVC, codec_fixtures::kHevcAnnexB,
         "HEVC payload could not be converted to length-prefixed form."},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.message);
        harness::COutput output;
        HostStream &video = output.add_video(row.codec_id);
        output.set_config(video, row.config);
        ASSERT_EQ(output.header(), 0);
        // Cleared after the header, so that the count of one report covers the refused packet
        // alone.
        harness::reset_sink();
        // The unit's bytes come without a start code, so there is nothing to split at and no
        // length to write.
        EXPECT_EQ(output.packet(0, 0, {0x65, 0x88, 0x84}, HOST_PACKET_FLAG_KEY, 40), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.reports, 1);
        EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
        EXPECT_EQ(sink.description, row.message);
        // A refused packet does not end the muxer: the trailer still succeeds, and the file it
        // finishes has no block.
        ASSERT_EQ(output.trailer(), 0);
        EXPECT_TRUE(read_back(output.bytes()).blocks.empty());
    }
}

// ---------------------------------------------------------------------------
// AV1 blocks hold temporal units without temporal delimiters

TEST(Av1Payload, TemporalDelimitersAreLeftOut)
{
    using codec_fixtures::kAv1TemporalDelimiter;
    // The sequence header is a real part of the stream and has to stay in the block; only the
    // delimiters go.
    const std::vector<uint8_t> sequence_header =
        codec_fixtures::av1_sequence_header_obu(codec_fixtures::kAv1MainPayload);
    const std::vector<uint8_t> frame = {0x32, 0x03, 0x10, 0x20, 0x30}; // frame OBU, 3 bytes
    // Its header byte differs from the 32 above in one bit, the one that announces a size field.
    // Without a size the OBU reaches to the end of the unit, so it can only come last.
    const std::vector<uint8_t> unsized_frame = {0x30, 0x40, 0x50};     // runs to the end
    struct CRow {
        const char *label;
        std::vector<uint8_t> unit;
        std::vector<uint8_t> frame;
    };
    // Delimiters have to go wherever they stand, as the last row shows with one between two
    // frames. A unit without any must come through unchanged.
    const CRow rows[] = {
        {"key frame unit", codec_fixtures::cat({kAv1TemporalDelimiter, sequence_header, frame}),
         codec_fixtures::cat({sequence_header, frame})},
        {"without delimiter", frame, frame},
        {"unsized last OBU", codec_fixtures::cat({kAv1TemporalDelimiter, unsized_frame}),
         unsized_frame},
        {"delimiter after a frame",
         codec_fixtures::cat({kAv1TemporalDelimiter, frame, kAv1TemporalDelimiter, frame}),
         codec_fixtures::cat({frame, frame})},
    };
    harness::COutput output;
    HostStream &video = output.add_video(HOST_CODEC_AV1);
    // The configuration is given as plain OBUs led by a delimiter here, not as the record used in
    // the next test, and the header has to accept it.
    output.set_config(video, codec_fixtures::cat({kAv1TemporalDelimiter, sequence_header}));
    ASSERT_EQ(output.header(), 0);
    int64_t pts = 0;
    for (const CRow &row : rows) {
        ASSERT_EQ(output.packet(0, pts, row.unit, pts == 0 ? HOST_PACKET_FLAG_KEY : 0, 40), 0)
            << row.label;
        pts += 40;
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), std::size(rows));
    for (size_t i = 0; i < file.blocks.size(); ++i) {
        EXPECT_EQ(readback::hex(file.blocks[i].view.frame), readback::hex(rows[i].frame))
            << rows[i].label;
    }
}

TEST(Av1Payload, UnitWhoseObusDoNotFitIsRefused)
{
    harness::COutput output;
    HostStream &video = output.add_video(HOST_CODEC_AV1);
    output.set_config(video, codec_fixtures::kAv1MainRecord);
    ASSERT_EQ(output.header(), 0);
    harness::reset_sink();
    // Bytes 0 and 1 are a complete, empty temporal delimiter. The OBU at byte 2 has header 32 and
    // states 9 payload bytes, but only the byte 10 is left, which gives the numbers in the message
    // below.
    EXPECT_EQ(output.packet(0, 0, {0x12, 0x00, 0x32, 0x09, 0x10}, HOST_PACKET_FLAG_KEY, 40), -1);
    const harness::CSinkState sink = harness::sink_state();
    EXPECT_EQ(sink.reports, 1);
    EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
    EXPECT_EQ(sink.description,
              "AV1 packet: the OBU at byte 2 runs past the end: 9 payload bytes stated, 1 left.");
    ASSERT_EQ(output.trailer(), 0);
    EXPECT_TRUE(read_back(output.bytes()).blocks.empty());
}

// ---------------------------------------------------------------------------
// Cue points

struct CCuePoint {
    // What a cue point says, reduced to three numbers. The comparison and the stream operator let
    // whole vectors go into EXPECT_EQ and be printed when they differ.
    uint64_t time;
    uint64_t track;
    uint64_t cluster_position;
    bool operator==(const CCuePoint &other) const
    {
        return time == other.time && track == other.track &&
               cluster_position == other.cluster_position;
    }
};

std::ostream &operator<<(std::ostream &out, const CCuePoint &cue)
{
    return out << "{" << cue.time << " ms, track " << cue.track << ", cluster @"
               << cue.cluster_position << "}";
}

// Collects the cue points in file order without sorting them, so comparing the result also checks
// their order. A point that lacks a needed element is left out and then shows up as a missing
// entry.
std::vector<CCuePoint> cue_points(const CElement &cues)
{
    std::vector<CCuePoint> points;
    for (const CElement *point : cues.children_with(id_of<KaxCuePoint>())) {
        const CElement *time = point->child(id_of<KaxCueTime>());
        const std::vector<const CElement *> positions =
            point->children_with(id_of<KaxCueTrackPositions>());
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result cannot do.
        EXPECT_EQ(positions.size(), 1u);
        if (time == nullptr || positions.empty()) {
            continue;
        }
        const CElement *track = positions[0]->child(id_of<KaxCueTrack>());
        const CElement *cluster = positions[0]->child(id_of<KaxCueClusterPosition>());
        if (track == nullptr || cluster == nullptr) {
            continue;
        }
        points.push_back({time->uint_value(), track->uint_value(), cluster->uint_value()});
    }
    return points;
}

// Where the file put the block of that track and time.
uint64_t cluster_of(const CWrittenFile &file, uint64_t track, int64_t time)
{
    // Takes the first match, so a test should send at most one block for a given track and time.
    for (const CWrittenBlock &block : file.blocks) {
        if (block.view.track == track && block.time == time) {
            return block.cluster_position;
        }
    }
    // Marks the test as failed, and the 0 returned afterwards merely lets it run on to its other
    // checks.
    ADD_FAILURE() << "no block of track " << track << " at " << time;
    return 0;
}

TEST(CuePoints, OnlyVideoKeyFramesPointingAtTheirClustersSortedByTime)
{
    harness::COutput output;
    // Tracks are numbered from 1 in the order they are added, so streams 1 and 3, the video ones,
    // are tracks 2 and 4 in the cues.
    output.add_audio(HOST_CODEC_MP3);
    output.add_video(HOST_CODEC_VP8);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    const uint32_t key = HOST_PACKET_FLAG_KEY;
    struct CSent {
        int32_t stream;
        int64_t pts;
        uint32_t flags;
    };
    // Times run backwards twice, 500 before 300 and 6000 before 3000, so cue points kept in order
    // of arrival would fail. Audio and subtitle packets carry the key flag too and must still not
    // be indexed.
    const std::vector<CSent> packets = {
        {0, 0, key},    {1, 0, key},   {1, 40, 0},      {2, 100, key},
        {3, 500, key},  {1, 300, key}, {1, 6000, key},  {1, 3000, key},
        {0, 6020, key}, {1, 6040, 0},  {1, 12000, key}, {3, 12040, 0},
    };
    for (const CSent &packet : packets) {
        harness::CPacketSpec wanted;
        wanted.stream = packet.stream;
        wanted.pts = packet.pts;
        wanted.data = {static_cast<uint8_t>(packet.stream), static_cast<uint8_t>(packet.pts)};
        wanted.flags = packet.flags;
        wanted.duration = 40;
        wanted.subtitle_duration = 40;
        ASSERT_EQ(output.packet(wanted), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), packets.size());
    ASSERT_NE(file.cues, nullptr);
    // The video packets with the key flag as (track, time), sorted by time. The ones at 40, 6040
    // and 12040 lack the flag.
    const std::vector<std::pair<uint64_t, int64_t>> keys = {{2, 0},    {2, 300},  {4, 500},
                                                            {2, 3000}, {2, 6000}, {2, 12000}};
    std::vector<CCuePoint> expected;
    for (const auto &[track, time] : keys) {
        // The expected position comes from where the block was actually found, so the check does
        // not depend on how large the clusters turn out.
        expected.push_back({static_cast<uint64_t>(time), track, cluster_of(file, track, time)});
    }
    EXPECT_EQ(cue_points(*file.cues), expected);
    // The lagging key frame at 3000 sits in the cluster opened at 6000.
    EXPECT_EQ(cluster_of(file, 2, 3000), cluster_of(file, 2, 6000));
    EXPECT_NE(cluster_of(file, 2, 0), cluster_of(file, 2, 6000));
    EXPECT_NE(cluster_of(file, 2, 6000), cluster_of(file, 2, 12000));
}

// CueTime is unsigned: a key frame before time 0 is written but not indexed.
TEST(CuePoints, NoneForAKeyFrameBeforeTimeZero)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    ASSERT_EQ(output.header(), 0);
    for (int64_t pts : {-100, 0, 40}) {
        ASSERT_EQ(output.packet(0, pts, {1}, HOST_PACKET_FLAG_KEY, 40), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_EQ(file.blocks.size(), 3u);
    // Cluster timecodes are unsigned, so a time of -100 can only come from a negative timecode in
    // the block itself.
    EXPECT_EQ(file.blocks[0].time, -100);
    ASSERT_NE(file.cues, nullptr);
    // The remaining two key frames are indexed as usual: one refused cue point must not stop the
    // later ones.
    const std::vector<CCuePoint> expected = {{0, 1, cluster_of(file, 1, 0)},
                                             {40, 1, cluster_of(file, 1, 40)}};
    EXPECT_EQ(cue_points(*file.cues), expected);
}

// The subtitle track is the one difference between the rows, and both expect the same cue points.
struct CNoVideoCase {
    const char *name;
    bool with_subtitles;
};

void PrintTo(const CNoVideoCase &row, std::ostream *out)
{
    *out << row.name;
}

class CuesWithoutVideo : public testing::TestWithParam<CNoVideoCase> {};

// Without video, every cluster gets one cue point: the first block of the
// lowest-numbered audio track in it, whichever track's block comes first.
TEST_P(CuesWithoutVideo, IndexTheFirstAudioBlockOfEveryCluster)
{
    harness::COutput output;
    output.add_audio(HOST_CODEC_MP3);
    output.add_audio(HOST_CODEC_AC3);
    if (GetParam().with_subtitles) {
        output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    }
    ASSERT_EQ(output.header(), 0);
    for (int64_t pts = 0; pts < 12000; pts += 1000) {
        // Track 2 is sent first at every step and has the key flag, while track 1 follows without
        // it. The cue points must name track 1 all the same, so neither order of arrival nor the
        // flag may decide.
        ASSERT_EQ(output.packet(1, pts, {5, 6}, HOST_PACKET_FLAG_KEY, 1000), 0);
        ASSERT_EQ(output.packet(0, pts, {1, 2, 3}, 0, 1000), 0);
        if (GetParam().with_subtitles) {
            ASSERT_EQ(output.packet(2, pts, {4}, HOST_PACKET_FLAG_KEY), 0);
        }
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    ASSERT_NE(file.cues, nullptr);
    // Packets run from 0 to 11000 and the second cluster begins at 6000, so two clusters give two
    // cue points. The check after this makes sure that they really are two clusters.
    const std::vector<CCuePoint> expected = {{0, 1, cluster_of(file, 1, 0)},
                                             {6000, 1, cluster_of(file, 1, 6000)}};
    EXPECT_NE(expected[0].cluster_position, expected[1].cluster_position);
    EXPECT_EQ(cue_points(*file.cues), expected);
    ASSERT_NE(file.main_seek_head, nullptr);
    bool listed = false;
    for (const auto &[id, position] : readback::seek_entries(*file.main_seek_head)) {
        if (id == id_of<KaxCues>()) {
            // A seek entry stores its position relative to the segment's data, so the start of
            // that data is taken off the parsed position before comparing.
            listed = position == file.cues->position - file.file.segment_data_start();
        }
    }
    EXPECT_TRUE(listed);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CuesWithoutVideo,
                         testing::Values(CNoVideoCase{"AudioOnly", false},
                                         CNoVideoCase{"AudioAndSubtitles", true}),
                         CRowName());

// A file without any cue point has no Cues element and no seek entry for
// one: an empty Cues breaks the format's rules.
TEST(CuePoints, NoCuesElementWithoutACuePoint)
{
    harness::COutput output;
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    ASSERT_EQ(output.header(), 0);
    // Covers the same 12 seconds as the test above, long enough there for a second cluster, but
    // with neither video nor audio to index.
    for (int64_t pts = 0; pts < 12000; pts += 1000) {
        harness::CPacketSpec text;
        text.pts = pts;
        text.data = {4};
        text.subtitle_duration = 500;
        ASSERT_EQ(output.packet(text), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    const CWrittenFile file = read_back(output.bytes());
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.blocks.size(), 12u);
    EXPECT_EQ(file.cues, nullptr) << readback::dump(file.file);
    ASSERT_NE(file.main_seek_head, nullptr);
    for (const auto &[id, position] : readback::seek_entries(*file.main_seek_head)) {
        // An entry for Cues would point at an element that the file does not contain.
        EXPECT_NE(id, id_of<KaxCues>());
    }
}

// ---------------------------------------------------------------------------
// Release without the trailer: every block was written when its packet
// arrived, so the file cut short there holds every packet; the context
// releases what it holds (the sanitizer build proves nothing leaks).

TEST(UnwrittenCluster, ReleasedContextLeavesEveryPacketInTheFile)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    output.add_audio(HOST_CODEC_MP3);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    ASSERT_EQ(output.header(), 0);
    size_t packets = 0;
    // Fourteen steps of 500 ms with three packets each make 42 blocks, and the last time is 6500.
    // That passes the 6000 at which other tests here see a new cluster.
    for (int64_t pts = 0; pts < 7000; pts += 500) {
        ASSERT_EQ(output.packet(0, pts, std::vector<uint8_t>(100, 1), HOST_PACKET_FLAG_KEY, 40), 0);
        ASSERT_EQ(output.packet(1, pts, std::vector<uint8_t>(50, 2), HOST_PACKET_FLAG_KEY, 20), 0);
        harness::CPacketSpec text;
        text.stream = 2;
        text.pts = pts;
        text.data = {3};
        ASSERT_EQ(output.packet(text), 0);
        packets += 3;
    }
    // The slot holds the address of the pointer to the mux context. Deleting the context stands
    // for a host that gives up without calling the trailer; the slot is cleared next, so later
    // code cannot find the deleted object there.
    void **slot = static_cast<void **>(output.context().muxer_slot);
    delete static_cast<CMkvMuxContext *>(*slot);
    *slot = nullptr;
    EXPECT_EQ(output.slot_value(), nullptr);

    const CWrittenFile file = read_back(output.bytes());
    // The file has to parse as complete even though no trailer was written.
    ASSERT_TRUE(file.file.complete) << file.file.problem;
    EXPECT_EQ(file.blocks.size(), packets);
    EXPECT_EQ(file.blocks.back().time, 6500);
}

} // namespace

namespace {

// A video frame without the key mark references the track's previous frame;
// key frames and other tracks' blocks reference nothing.
TEST(References, NonKeyVideoFramesReferenceTheirTracksPreviousFrame)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    ASSERT_EQ(output.header(), 0);
    struct CStep {
        int32_t stream;
        int64_t pts;
        uint32_t flags;
        std::optional<int64_t> reference; // the ReferenceBlock's value, if any
    };
    // A reference is the previous frame's time minus this frame's: 40 - 80 = -40 and 80 - 200 =
    // -120. The subtitle at 50 lies between two video frames and must not count, or the frame at
    // 80 would get -30. A first frame without the key flag has nothing to point at and gets -1, so
    // that it is still not taken for a key frame.
    const CStep steps[] = {
        {0, 0, 0, -1}, // no previous frame
        {0, 40, HOST_PACKET_FLAG_KEY, std::nullopt},
        {1, 50, 0, std::nullopt},
        {0, 80, 0, -40},
        {0, 200, 0, -120},
    };
    for (const CStep &step : steps) {
        harness::CPacketSpec wanted;
        wanted.stream = step.stream;
        wanted.pts = step.pts;
        wanted.data = {1, 2, 3};
        wanted.flags = step.flags;
        wanted.subtitle_duration = 10;
        ASSERT_EQ(output.packet(wanted), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    // The key frame opens the second cluster; the references cross it.
    const readback::CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    // Gathers the groups of all clusters in file order, which is the order of the steps. The count
    // below also requires every step to have become a BlockGroup, the key frame and the subtitle
    // included.
    std::vector<const CElement *> groups;
    for (const CElement *cluster : file.segment()->children_with(id_of<KaxCluster>())) {
        for (const CElement *group : cluster->children_with(id_of<KaxBlockGroup>())) {
            groups.push_back(group);
        }
    }
    ASSERT_EQ(groups.size(), std::size(steps));
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        const CElement *reference = groups[i]->child(id_of<KaxReferenceBlock>());
        // Presence is settled first and fatally, so the value is read from the step only if it has
        // one.
        ASSERT_EQ(reference != nullptr, steps[i].reference.has_value());
        if (reference != nullptr) {
            EXPECT_EQ(reference->int_value(), *steps[i].reference);
        }
    }
}

// The rule holds for every video codec, whatever its payload form.
TEST(References, EveryVideoCodecMarksItsNonKeyFrames)
{
    struct CRow {
        const char *label;
        uint32_t codec_id;
        std::vector<uint8_t> config;
        std::vector<uint8_t> payload;
    };
    const std::vector<uint8_t> av1_frame = {0x12, 0x00, 0x32, 0x01, 0x10};
    // Each codec gets the least configuration and payload that its checks accept, because a
    // refused header or packet would end the test before any reference is written.
    const CRow rows[] = {
        {"VP8", HOST_CODEC_VP8, {}, {1, 2, 3}},
        {"VP9", HOST_CODEC_VP9, {}, {0x82, 0x49, 0x83}},
        {"AV1", HOST_CODEC_AV1, codec_fixtures::kAv1MainRecord, av1_frame},
        {"HEVC",
         HOST_CODEC_HEVC,
         codec_fixtures::kHevcAnnexB,
         {0x00, 0x00, 0x01, 0x02, 0x01, 0xD0}},
        {"H.264", HOST_CODEC_H264, readback::unhex(kAnnexBConfig), {0x00, 0x00, 0x01, 0x41, 0x9A}},
        {"MPEG-4", HOST_CODEC_MPEG4, {}, {0x00, 0x00, 0x01, 0xB6, 0x50}},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output;
        HostStream &video = output.add_video(row.codec_id);
        output.set_config(video, row.config);
        // Prints the reported reason, since a configuration that does not suit its codec shows up
        // at this call.
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        // The same payload is sent twice and only the flag differs, so the mark has to follow the
        // packet's flag and not the content of the frame.
        ASSERT_EQ(output.packet(0, 0, row.payload, HOST_PACKET_FLAG_KEY, 40), 0);
        ASSERT_EQ(output.packet(0, 40, row.payload, 0, 40), 0);
        ASSERT_EQ(output.trailer(), 0);

        const readback::CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        const CElement *cluster = file.segment()->child(id_of<KaxCluster>());
        ASSERT_NE(cluster, nullptr);
        const auto groups = cluster->children_with(id_of<KaxBlockGroup>());
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0]->child(id_of<KaxReferenceBlock>()), nullptr);
        const CElement *reference = groups[1]->child(id_of<KaxReferenceBlock>());
        ASSERT_NE(reference, nullptr);
        // The previous frame is at 0 and this one at 40, so the distance is 0 - 40.
        EXPECT_EQ(reference->int_value(), -40);
    }
}

} // namespace

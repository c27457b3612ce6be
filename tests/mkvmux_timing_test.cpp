// mkvmux's timing of streams that carry no timestamps: presentation times
// from the picture order count (with B-frames, blocks stay in decode order
// with their presentation times, the first shown at 0), the frame rate the
// stream states, exact times at rates like 30000/1001, streams that start
// before a picture a decoder can start at, and --sync on them; and the
// lengths of audio streams: encoder delays as CodecDelay, end trims as
// DiscardPadding, no block before 0.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSemantic.h>

#include "tests/support/mediainfo.h"
#include "tests/support/mkvmux/bit_writer.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/cli_options.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/parsers/h264_picture_order.h"
#include "tools/mkvmux/inputs/presentation_order.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

using namespace mkvmux_test;
using readback::id_of;
using namespace libmatroska;

struct CRowName {
    template <class TRow> std::string operator()(const testing::TestParamInfo<TRow> &row) const
    {
        return row.param.name;
    }
};

// `bytes` must not be `to` itself: a vector may not insert a range of its own elements.
void append(Bytes &to, const Bytes &bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The packets of the one track of an input, as the interleaver gets them.
std::vector<CInputPacket> packets_of(const std::string &path, const CInputOptions &options = {})
{
    CTrackList tracks = open_input(path, options);
    // A fatal ASSERT would not compile here, since it returns without a value and this function
    // has one to return.
    EXPECT_EQ(tracks.size(), 1u);
    std::vector<CInputPacket> packets;
    CInputPacket packet;
    while (tracks[0]->next_packet(packet)) {
        packets.push_back(packet);
        // A fresh packet for the next call, so that no field of the last one carries over.
        packet = CInputPacket();
    }
    return packets;
}

// ---------------------------------------------------------------------------
// Picture order counts

struct CSlice {
    bool idr;
    uint8_t ref;
    uint32_t frame_num;
    uint32_t lsb;
    // Memory management control operation 5: the picture counts as 0 and the counting starts over
    // behind it, without an IDR picture.
    bool mmco5;
};

// One stream of slices and the picture order count expected for each, in the same order.
struct CPocRow {
    std::string name;
    uint32_t poc_type;
    std::vector<CSlice> slices;
    std::vector<int64_t> counts;
};

// Makes GoogleTest print a failing row by its name instead of dumping its bytes.
std::ostream &operator<<(std::ostream &out, const CPocRow &row)
{
    return out << row.name;
}

class PictureOrderCount : public testing::TestWithParam<CPocRow> {};

TEST_P(PictureOrderCount, FollowsTheSequenceParameterSet)
{
    const CPocRow &row = GetParam();
    CSpsInfo sps;
    sps.poc_type = row.poc_type;
    sps.log2_max_poc_lsb = 4;   // counts wrap at 16
    sps.log2_max_frame_num = 4; // frame numbers wrap at 16
    // A cycle of one reference frame, 4 counts long. Together with the next offset it matters to
    // type 1 only; types 0 and 2 count without them.
    sps.offsets_for_ref_frame = {4};
    sps.offset_for_non_ref_pic = -2;
    // One object takes the whole row, because a count depends on the pictures before it: the last
    // reference count in type 0, the frame number wraps so far in types 1 and 2.
    CH264PictureOrder order;
    std::vector<int64_t> counts;
    for (const CSlice &slice : row.slices) {
        CH264SliceHeader header;
        header.sps = &sps;
        header.idr = slice.idr;
        header.nal_ref_idc = slice.ref;
        header.frame_num = slice.frame_num;
        header.poc_lsb = slice.lsb;
        header.has_mmco5 = slice.mmco5;
        counts.push_back(order.next(header));
    }
    EXPECT_EQ(counts, row.counts);
}

INSTANTIATE_TEST_SUITE_P(Types, PictureOrderCount,
                         testing::Values(
                             // I P B P B ... with the 4-bit count wrapping twice.
                             CPocRow{"LsbWithItsWrap",
                                     0,
                                     {{true, 3, 0, 0, false},
                                      {false, 2, 1, 4, false},
                                      {false, 0, 2, 2, false},
                                      {false, 2, 2, 8, false},
                                      {false, 0, 3, 6, false},
                                      {false, 2, 3, 12, false},
                                      {false, 0, 4, 10, false},
                                      {false, 2, 4, 0, false},
                                      {false, 0, 5, 14, false},
                                      {false, 2, 5, 4, false},
                                      {false, 0, 6, 2, false},
                                      {false, 2, 6, 8, false}},
                                     {0, 4, 2, 8, 6, 12, 10, 16, 14, 20, 18, 24}},
                             CPocRow{"LsbAnewAtIdrAndAfterAReset",
                                     0,
                                     {{true, 3, 0, 0, false},
                                      {false, 2, 1, 6, false},
                                      {true, 3, 0, 2, false},
                                      {false, 2, 1, 10, true},
                                      {false, 2, 2, 4, false},
                                      {false, 0, 3, 2, false}},
                                     {0, 6, 2, 0, 4, 2}},
                             // Reference frames 4 apart, non-reference ones 2 before the next;
                             // the frame number wraps from 15 to 0.
                             CPocRow{"CycleOfReferenceFrames",
                                     1,
                                     {{true, 3, 0, 0, false},
                                      {false, 2, 1, 0, false},
                                      {false, 0, 2, 0, false},
                                      {false, 2, 2, 0, false},
                                      {false, 2, 15, 0, false},
                                      {false, 2, 0, 0, false},
                                      {false, 0, 1, 0, false},
                                      {false, 2, 3, 0, true},
                                      {false, 2, 1, 0, false}},
                                     {0, 4, 2, 8, 60, 64, 62, 0, 4}},
                             CPocRow{"TwiceTheFrameNumber",
                                     2,
                                     {{true, 3, 0, 0, false},
                                      {false, 2, 1, 0, false},
                                      {false, 0, 2, 0, false},
                                      {false, 2, 15, 0, false},
                                      {false, 2, 0, 0, false},
                                      {false, 2, 5, 0, true},
                                      {false, 2, 1, 0, false},
                                      {true, 3, 0, 0, false}},
                                     {0, 2, 3, 30, 32, 0, 2, 0}}),
                         CRowName());

struct COrderRow {
    std::string name;
    // How many pictures the order may hold back for reordering, handed to the constructor.
    uint32_t reorder;
    std::vector<int64_t> counts; // kUnknown: not known
    std::vector<bool> begins;    // empty: only the first
    // The expected presentation place of each picture, listed in decode order like `counts`;
    // places run on across a new count.
    std::vector<int64_t> places;
};

std::ostream &operator<<(std::ostream &out, const COrderRow &row)
{
    return out << row.name;
}

class PresentationOrder : public testing::TestWithParam<COrderRow> {};

// The smallest value there is, so that it cannot be mistaken for a count in the rows, some of
// which are negative.
constexpr int64_t kUnknown = INT64_MIN;

// Pushes pictures in decode order and collects the places as they come free. The places come out
// in the order of the pushes, which is what lets them be compared with the row one by one.
TEST_P(PresentationOrder, IsTheOrderOfTheCounts)
{
    const COrderRow &row = GetParam();
    CPresentationOrder order(row.reorder);
    std::vector<int64_t> places;
    int64_t place = 0;
    for (size_t i = 0; i < row.counts.size(); ++i) {
        // A picture that begins a new count is ordered behind everything pushed before it, however
        // low its own count is.
        const bool begins = row.begins.empty() ? i == 0 : row.begins[i];
        if (row.counts[i] == kUnknown) {
            order.push_after_the_rest(begins);
        } else {
            order.push(row.counts[i], begins);
        }
        // One push may free several places or none, so it is drained until nothing is left to
        // take.
        while (order.take(place)) {
            places.push_back(place);
        }
    }
    // The end of the stream: the pictures still held back for a possible later one get their
    // places now. It has to come after the last push.
    order.finish();
    while (order.take(place)) {
        places.push_back(place);
    }
    EXPECT_EQ(places, row.places);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresentationOrder,
    testing::Values(
        // x264's default: I P B b b with a pyramid (reorder 2).
        COrderRow{"BPyramid", 2, {0, 8, 4, 2, 6, 16, 12, 10, 14}, {}, {0, 4, 2, 1, 3, 8, 6, 5, 7}},
        COrderRow{"LargerLimitSameOrder",
                  16,
                  {0, 8, 4, 2, 6, 16, 12, 10, 14},
                  {},
                  {0, 4, 2, 1, 3, 8, 6, 5, 7}},
        COrderRow{"NoReordering", 0, {0, 2, 4, 6}, {}, {0, 1, 2, 3}},
        // An IDR picture presents everything held before it.
        COrderRow{"NewCountAtIdr",
                  2,
                  {0, 4, 2, 0, 4, 2},
                  {true, false, false, true, false, false},
                  {0, 2, 1, 3, 5, 4}},
        // HEVC leading pictures: counted below the IRAP picture they follow.
        COrderRow{"LeadingPictures",
                  2,
                  {0, 8, 4, 0, -4, -2},
                  {true, false, false, true, false, false},
                  {0, 2, 1, 5, 3, 4}},
        // After every picture of its count so far.
        COrderRow{"UnknownCountsComeAfterTheRest", 2, {0, 8, kUnknown, 4}, {}, {0, 2, 3, 1}},
        // Count 10 is missing (a picture lost): its place stays empty, the
        // pictures after it keep theirs.
        COrderRow{"AMissingCountKeepsItsPlaceEmpty",
                  2,
                  {0, 8, 4, 2, 6, 16, 12, 14},
                  {},
                  {0, 4, 2, 1, 3, 8, 6, 7}},
        // Steps of more than one size: no step of the stream to judge by.
        COrderRow{"StepsOfSeveralSizesAreNotJudged", 0, {0, 2, 5, 6, 10}, {}, {0, 1, 2, 3, 4}},
        // A step of hundreds of pictures is a count gone wrong, not a loss.
        COrderRow{"AHugeStepIsNoLoss", 0, {0, 2, 4, 1000, 1002}, {}, {0, 1, 2, 3, 4}},
        // Each count has its own step.
        COrderRow{"EachCountHasItsOwnStep",
                  0,
                  {0, 1, 2, 0, 2, 4},
                  {true, false, false, true, false, false},
                  {0, 1, 2, 3, 4, 5}}),
    CRowName());

// ---------------------------------------------------------------------------
// H.264 streams from libx264

// The presentation frame of every packet, from its time at `rate`.
std::vector<int64_t> presented_frames(const std::vector<CInputPacket> &packets, CRational rate)
{
    // The clock turns a frame number into its time in whole milliseconds. Comparing through the
    // same clock avoids computing a frame back from a rounded time.
    const CFrameClock clock(rate);
    std::vector<int64_t> frames;
    for (const CInputPacket &packet : packets) {
        int64_t frame = 0;
        // Finds the first frame that is not earlier than the packet. The search starts at 0 for
        // each packet because presentation times go up and down in decode order.
        while (clock.time_ms(frame) < packet.pts_ms) {
            ++frame;
        }
        // A time between two frames gives -1, which no expected frame number matches, so a time
        // off the grid fails the test.
        frames.push_back(clock.time_ms(frame) == packet.pts_ms ? frame : -1);
    }
    return frames;
}

TEST(CH264Timing, BFramesKeepDecodeOrderWithTheirPresentationTimes)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 40;
    const CEncodedVideo video = encode_h264(clip);
    ASSERT_NE(std::adjacent_find(video.frames.begin(), video.frames.end(), std::greater<>()),
              video.frames.end())
        << "the encoder wrote no B-frames";
    write_file(dir.file("b.h264"), video.stream);
    const std::vector<CInputPacket> packets = packets_of(dir.file("b.h264"));
    ASSERT_EQ(packets.size(), video.frames.size());
    // Every picture is presented at its own frame's time, nothing added;
    // x264 states 2 reordered frames: pictures are decoded 2 frames
    // earlier, the first two before 0.
    EXPECT_EQ(presented_frames(packets, CRational{30, 1}), video.frames);
    const CFrameClock clock(CRational{30, 1});
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].decode_ms, clock.time_ms(static_cast<int64_t>(i) - 2)) << i;
        EXPECT_LE(packets[i].decode_ms, packets[i].pts_ms) << i;
        EXPECT_EQ(packets[i].key, video.keys[i]) << i;
    }

    // The file keeps the blocks in decode order, each with its time.
    const CRun run = run_mkvmux({"-o", dir.file("b.mkv"), dir.file("b.h264")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("b.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    const std::vector<CMuxedBlock> &blocks = muxed.tracks[0].blocks;
    ASSERT_EQ(blocks.size(), packets.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].time, packets[i].pts_ms) << i;
    }
    EXPECT_EQ(blocks[0].time, 0);
    EXPECT_DOUBLE_EQ(muxed.duration, static_cast<double>(clock.time_ms(clip.frames)));
}

TEST(CH264Timing, SyncMovesPresentationAndDecodeTimesAlike)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 20;
    write_file(dir.file("b.h264"), encode_h264(clip).stream);
    const std::vector<CInputPacket> packets = packets_of(dir.file("b.h264"));
    const CRun run = run_mkvmux({"-o", dir.file("late.mkv"), dir.file("b.h264"), "--sync", "500"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("late.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].value(id_of<KaxTrackDefaultDuration>()), 33333333u);
    ASSERT_EQ(muxed.tracks[0].blocks.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(muxed.tracks[0].blocks[i].time, packets[i].pts_ms + 500) << i;
    }
}

// A clip's own rate, the options that may override it, and what the file must then state.
struct CRateRow {
    std::string name;
    uint32_t fps_num;
    uint32_t fps_den;
    std::vector<std::string> options; // after the input
    // The rate's exact fraction rounded to nanoseconds: 1001 / 30000 s is 33366666.67 ns and gives
    // 33366667.
    uint64_t frame_ns;                // DefaultDuration
    // Taken from the exact rate too: 150 * 1001 / 24000 s is 6256.25 ms and gives 6256.
    int64_t end_ms;                   // of the last frame of 150
    std::string mediainfo_rate;
};

std::ostream &operator<<(std::ostream &out, const CRateRow &row)
{
    return out << row.name;
}

class H264FrameRate : public testing::TestWithParam<CRateRow> {};

TEST_P(H264FrameRate, ComesFromTheStreamUnlessGiven)
{
    const CRateRow &row = GetParam();
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 150;
    clip.fps_num = row.fps_num;
    clip.fps_den = row.fps_den;
    clip.bframes = 0;
    write_file(dir.file("v.h264"), encode_h264(clip).stream);
    std::vector<std::string> args = {"-o", dir.file("v.mkv"), dir.file("v.h264")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const CRun run = run_mkvmux(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>()) << run.err;
    const CMuxed muxed = read_muxed(dir.file("v.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].value(id_of<KaxTrackDefaultDuration>()), row.frame_ns);
    ASSERT_EQ(muxed.tracks[0].blocks.size(), 150u);
    EXPECT_DOUBLE_EQ(muxed.duration, static_cast<double>(row.end_ms));
    if (!mediainfo::unavailable().empty()) {
        GTEST_SKIP() << mediainfo::unavailable();
    }
    // Every frame rate mediainfo reports (the file's and the track's).
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + dir.file("v.mkv"));
    const int rates = report.count("\"FrameRate\": \"");
    EXPECT_GT(rates, 0) << report.json;
    EXPECT_EQ(report.count("\"FrameRate\": \"" + row.mediainfo_rate + "\""), rates) << report.json;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, H264FrameRate,
    testing::Values(
        CRateRow{"Thirty", 30, 1, {}, 33333333, 5000, "30.000"},
        CRateRow{"Ntsc", 30000, 1001, {}, 33366667, 5005, "29.970"},
        CRateRow{"FilmNtsc", 24000, 1001, {}, 41708333, 6256, "23.976"},
        CRateRow{"GivenOverridesTheStream", 30, 1, {"--fps", "25"}, 40000000, 6000, "25.000"},
        CRateRow{"GivenAsDecimal", 30, 1, {"--fps", "29.97"}, 33366700, 5005, "29.970"}),
    CRowName());

// A Baseline stream written bit by bit: an SPS without VUI, a PPS and
// pictures of one slice each (an IDR picture, then P pictures).
Bytes stream_without_timing(int pictures)
{
    CBitWriter bits;
    Bytes stream;
    append(stream, baseline_sps_320x240());
    bits.put(0x68, 8); // PPS
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 1); // CAVLC
    bits.put(0, 1); // bottom_field_pic_order_in_frame_present
    bits.ue(0);     // one slice group
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 1);
    bits.put(0, 2);
    bits.ue(0); // qp, qs, chroma offset: se 0
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 3);
    append(stream, bits.nal());
    for (int i = 0; i < pictures; ++i) {
        bits.put(i == 0 ? 0x65 : 0x41, 8);
        bits.ue(0);              // first_mb_in_slice
        bits.ue(i == 0 ? 7 : 5); // I or P
        bits.ue(0);              // pps id
        bits.put(static_cast<uint32_t>(i % 16), 4);
        if (i == 0) {
            bits.ue(0); // idr_pic_id
        } else {
            bits.put(0, 1); // no reference count override
            bits.put(0, 1); // no list modification
        }
        bits.put(0, i == 0 ? 2 : 1); // marking
        bits.put(0xAB, 8);           // some slice data
        append(stream, bits.nal());
    }
    return stream;
}

// A Main profile stream coded in fields (frame_mbs_only 0): every frame
// is a top and a bottom field picture, the IDR frame's second field a
// reference field of frame number 0.
Bytes stream_of_fields(int frames)
{
    CBitWriter bits;
    Bytes stream;
    bits.put(0x67, 8); // SPS: Main, level 3.0
    bits.put(77, 8);
    bits.put(0, 8);
    bits.put(30, 8);
    bits.ue(0);     // sps id
    bits.ue(0);     // log2_max_frame_num - 4
    bits.ue(2);     // picture order count type 2
    bits.ue(2);     // max refs
    bits.put(0, 1); // gaps
    bits.ue(19);    // 320 wide
    bits.ue(14);    // 15 map units of 32 lines: 480 high
    // The 0 brings in the flag written next and gives every slice header a field flag. Heights are
    // then counted in units of 32 lines, so 14 means 15 * 32 = 480.
    bits.put(0, 1); // frame_mbs_only 0
    bits.put(0, 1); // mb_adaptive_frame_field
    bits.put(1, 1); // direct_8x8
    bits.put(0, 1); // no cropping
    bits.put(0, 1); // no VUI
    append(stream, bits.nal());
    bits.put(0x68, 8); // PPS
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 2);
    bits.ue(0);
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 3);
    bits.ue(0);
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 3);
    append(stream, bits.nal());
    for (int frame = 0; frame < frames; ++frame) {
        for (int bottom = 0; bottom < 2; ++bottom) {
            // Only the first field of the stream is an IDR picture. Its partner is an ordinary
            // reference field, although it belongs to the same frame.
            const bool idr = frame == 0 && bottom == 0;
            bits.put(idr ? 0x65 : 0x41, 8);
            bits.ue(0);                  // first_mb_in_slice
            bits.ue(frame == 0 ? 7 : 5); // I or P
            bits.ue(0);                  // pps id
            // Both fields carry the same number, which is part of what marks them as one frame.
            bits.put(static_cast<uint32_t>(frame % 16), 4);
            bits.put(1, 1); // field_pic
            // 0 for the top field, 1 for the bottom one; this bit exists because the field flag
            // before it is set.
            bits.put(static_cast<uint32_t>(bottom), 1);
            if (idr) {
                bits.ue(0); // idr_pic_id
            } else if (frame > 0) {
                bits.put(0, 1); // no reference count override
                bits.put(0, 1); // no list modification
            }
            bits.put(0, idr ? 2 : 1); // marking
            bits.put(0xC0 | static_cast<uint32_t>(frame), 8);
            append(stream, bits.nal());
        }
    }
    return stream;
}

TEST(CH264Timing, TheTwoFieldsOfAFrameAreOnePacket)
{
    const CTempDir dir;
    write_file(dir.file("fields.h264"), stream_of_fields(4));
    CInputOptions options;
    options.has_frame_rate = true;
    options.frame_rate = CRational{25, 1};
    CTrackList tracks = open_input(dir.file("fields.h264"), options);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->codec().height, 480);
    EXPECT_NE(tracks[0]->codec().coding_flags & HOST_CODING_FLAG_INTERLACED_DCT, 0u);
    std::vector<int64_t> times;
    std::vector<int> slices;
    std::vector<bool> keys;
    CInputPacket packet;
    while (tracks[0]->next_packet(packet)) {
        times.push_back(packet.pts_ms);
        keys.push_back(packet.key);
        int count = 0;
        for (int32_t i = 0; i + 3 < packet.size; ++i) {
            count += packet.data[i] == 0 && packet.data[i + 1] == 0 && packet.data[i + 2] == 1 &&
                             (packet.data[i + 3] & 0x1F) <= 5
                         ? 1
                         : 0;
        }
        slices.push_back(count);
        packet = CInputPacket();
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 40, 80, 120}));
    EXPECT_EQ(slices, (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(keys, (std::vector<bool>{true, false, false, false}));
}

TEST(CH264Timing, WithoutTimingOrFpsWarnsAndAssumes25)
{
    const CTempDir dir;
    write_file(dir.file("plain.h264"), stream_without_timing(10));
    CRun run = run_mkvmux({"-o", dir.file("plain.mkv"), dir.file("plain.h264")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: " + dir.file("plain.h264") +
                                       ": the stream states no frame rate; timed at 25 fps "
                                       "(give the rate with --fps)"});
    CMuxed muxed = read_muxed(dir.file("plain.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].value(id_of<KaxTrackDefaultDuration>()), 40000000u);
    EXPECT_DOUBLE_EQ(muxed.duration, 400.0);

    run = run_mkvmux({"-o", dir.file("given.mkv"), dir.file("plain.h264"), "--fps", "50"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>()) << run.err;
    muxed = read_muxed(dir.file("given.mkv"));
    EXPECT_DOUBLE_EQ(muxed.duration, 200.0);
}

TEST(CH264Timing, FpsOutsideItsRangeIsRefused)
{
    struct CRow {
        const char *value;
        bool accepted;
    };
    const CRow rows[] = {{"1/1001", true},  {"1000", true},    {"1000/1", true},
                         {"0.001", true},   {"1/1002", false}, {"1001", false},
                         {"1000.5", false}, {"0.0009", false}, {"0", false}};
    for (const CRow &row : rows) {
        const char *argv[] = {"mkvmux", "-o", "out.mkv", "in.h264", "--fps", row.value};
        if (row.accepted) {
            EXPECT_NO_THROW(parse_command_line(6, argv)) << row.value;
            continue;
        }
        try {
            parse_command_line(6, argv);
            ADD_FAILURE() << row.value << " was accepted";
        } catch (const CUsageError &error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.find("between 1/1001 and 1000") != std::string::npos ||
                        message.find("positive number") != std::string::npos)
                << message;
        }
    }
    const CTempDir dir;
    write_file(dir.file("plain.h264"), stream_without_timing(3));
    const CRun run =
        run_mkvmux({"-o", dir.file("out.mkv"), dir.file("plain.h264"), "--fps", "2000"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--fps must lie between 1/1001 and 1000, not \"2000\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.h264"});
}

TEST(CH264Timing, AStreamCutBeforeAnIdrPictureStartsAtIt)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 40;
    clip.key_interval = 16;
    clip.repeat_headers = true;
    const CEncodedVideo video = encode_h264(clip);
    const size_t cut = 5; // pictures in decode order
    const size_t next_key = static_cast<size_t>(
        std::find(video.keys.begin() + cut, video.keys.end(), true) - video.keys.begin());
    ASSERT_LT(next_key, video.keys.size());
    write_file(
        dir.file("cut.h264"),
        Bytes(video.stream.begin() + static_cast<long>(video.offsets[cut]), video.stream.end()));
    const CRun run = run_mkvmux({"-o", dir.file("cut.mkv"), dir.file("cut.h264")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: " + dir.file("cut.h264") + ": left out " +
                                       std::to_string(next_key - cut) +
                                       " pictures before the first IDR picture: they cannot be "
                                       "decoded without the stream's earlier part"});
    const CMuxed muxed = read_muxed(dir.file("cut.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].blocks.size(), video.frames.size() - next_key);
    // Times count from the IDR picture: it is presented at 0.
    EXPECT_EQ(muxed.tracks[0].blocks[0].time, 0);
}

// ---------------------------------------------------------------------------
// HEVC streams from libx265

// The one delay (in frames) between every picture's input frame and its
// presentation frame; -1 when there is none.
int64_t constant_delay(const std::vector<int64_t> &presented, const std::vector<int64_t> &frames,
                       int64_t first_frame)
{
    // Also keeps the first elements below from being read when there are none.
    if (presented.empty() || presented.size() != frames.size()) {
        return -1;
    }
    // The first picture sets the delay and all others must agree with it. Input frames 0, 4, 2
    // presented at 2, 6, 4 give 2; presented at 2, 6, 5 they give -1.
    const int64_t delay = presented[0] - (frames[0] - first_frame);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (presented[i] != frames[i] - first_frame + delay) {
            return -1;
        }
    }
    return delay;
}

TEST(CHevcTiming, BFramesKeepDecodeOrderWithTheirPresentationTimes)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 40;
    const CEncodedVideo video = encode_hevc(clip);
    ASSERT_NE(std::adjacent_find(video.frames.begin(), video.frames.end(), std::greater<>()),
              video.frames.end())
        << "the encoder wrote no B-frames";
    write_file(dir.file("b.hevc"), video.stream);
    const std::vector<CInputPacket> packets = packets_of(dir.file("b.hevc"));
    ASSERT_EQ(packets.size(), video.frames.size());
    // Presented at their own frames' times; decoded a constant number of
    // frames (the reorder depth, 1 to 4) earlier.
    EXPECT_EQ(constant_delay(presented_frames(packets, CRational{30, 1}), video.frames, 0), 0);
    const CFrameClock clock(CRational{30, 1});
    int64_t depth = 0;
    while (depth < 5 && packets[0].decode_ms < clock.time_ms(-depth)) {
        ++depth;
    }
    EXPECT_GE(depth, 1);
    EXPECT_LE(depth, 4);
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].decode_ms, clock.time_ms(static_cast<int64_t>(i) - depth)) << i;
        EXPECT_LE(packets[i].decode_ms, packets[i].pts_ms) << i;
        EXPECT_EQ(packets[i].key, video.keys[i]) << i;
    }

    const CRun run = run_mkvmux({"-o", dir.file("b.mkv"), dir.file("b.hevc")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("b.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].codec_id, "V_MPEGH/ISO/HEVC");
    EXPECT_EQ(muxed.tracks[0].value(id_of<KaxTrackDefaultDuration>()), 33333333u);
    ASSERT_EQ(muxed.tracks[0].blocks.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(muxed.tracks[0].blocks[i].time, packets[i].pts_ms) << i;
    }
}

TEST(CHevcTiming, FrameRateFromTheStreamUnlessGiven)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 30;
    clip.fps_num = 30000;
    clip.fps_den = 1001;
    clip.bframes = 0;
    write_file(dir.file("v.hevc"), encode_hevc(clip).stream);
    CTrackList tracks = open_input(dir.file("v.hevc"), CInputOptions());
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->default_duration_ns(), 33366667);
    EXPECT_EQ(tracks[0]->codec().width, kFixtureWidth);
    EXPECT_EQ(tracks[0]->codec().height, kFixtureHeight);
    CInputOptions options;
    options.has_frame_rate = true;
    options.frame_rate = CRational{50, 1};
    tracks = open_input(dir.file("v.hevc"), options);
    EXPECT_EQ(tracks[0]->default_duration_ns(), 20000000);
}

TEST(CHevcTiming, AStreamCutBeforeACraPictureStartsAtItWithoutItsRaslPictures)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 60;
    clip.key_interval = 24;
    clip.repeat_headers = true;
    const CEncodedVideo video = encode_hevc(clip);
    const size_t cut = 3;
    const size_t cra = static_cast<size_t>(
        std::find(video.keys.begin() + cut, video.keys.end(), true) - video.keys.begin());
    ASSERT_LT(cra, video.keys.size());
    // The pictures after the CRA picture in decode order that it shows
    // before it: its RASL pictures.
    size_t rasl = 0;
    for (size_t i = cra + 1; i < video.frames.size() && !video.keys[i]; ++i) {
        rasl += video.frames[i] < video.frames[cra] ? 1 : 0;
    }
    ASSERT_GT(rasl, 0u) << "libx265 wrote no open GOP";
    write_file(
        dir.file("cut.hevc"),
        Bytes(video.stream.begin() + static_cast<long>(video.offsets[cut]), video.stream.end()));
    CStderrCapture capture(dir);
    std::vector<CInputPacket> packets;
    {
        const std::string name = dir.file("cut.hevc");
        const CWarningScope scope(name);
        packets = packets_of(name);
    }
    EXPECT_EQ(capture.text(), "mkvmux: warning: " + dir.file("cut.hevc") + ": left out " +
                                  std::to_string(cra - cut + rasl) +
                                  " pictures before the first IRAP picture: they cannot be "
                                  "decoded without the stream's earlier part\n");
    ASSERT_EQ(packets.size(), video.frames.size() - cra - rasl);
    EXPECT_TRUE(packets[0].key);
    // The CRA picture is presented first.
    const std::vector<int64_t> presented = presented_frames(packets, CRational{30, 1});
    EXPECT_EQ(*std::min_element(presented.begin(), presented.end()), presented[0]);
}

// ---------------------------------------------------------------------------
// B-frame streams start at 0, with or without other tracks

struct CBFrameRow {
    std::string name;
    std::string file_name;
    std::function<CEncodedVideo(const CClipSpec &)> encode;
    bool with_audio;
};

std::ostream &operator<<(std::ostream &out, const CBFrameRow &row)
{
    return out << row.name;
}

class BFrameStream : public testing::TestWithParam<CBFrameRow> {};

// 150 frames at 25 fps from the encoder at its defaults: the first picture
// shown is at 0 and the last one ends at 6 s, as mediainfo reads it too.
TEST_P(BFrameStream, IsPresentedFromZeroWithNothingAdded)
{
    const CBFrameRow &row = GetParam();
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 150;
    clip.fps_num = 25;
    const CEncodedVideo video = row.encode(clip);
    ASSERT_NE(std::adjacent_find(video.frames.begin(), video.frames.end(), std::greater<>()),
              video.frames.end())
        << "the encoder wrote no B-frames";
    write_file(dir.file(row.file_name), video.stream);
    std::vector<std::string> args = {"-o", dir.file("b.mkv"), dir.file(row.file_name)};
    if (row.with_audio) {
        write_file(dir.file("six.wav"), sample_wav(6 * 48000));
        args.push_back(dir.file("six.wav"));
    }
    const CRun run = run_mkvmux(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>()) << run.err;
    EXPECT_NE(run.out.find("duration 0:00:06.000"), std::string::npos) << run.out;
    const CMuxed muxed = read_muxed(dir.file("b.mkv"));
    ASSERT_EQ(muxed.tracks.size(), row.with_audio ? 2u : 1u);
    const std::vector<CMuxedBlock> &blocks = muxed.tracks[0].blocks;
    ASSERT_EQ(blocks.size(), 150u);
    // In decode order, each at the time of the frame it shows.
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].time, video.frames[i] * 40) << i;
    }
    EXPECT_EQ(blocks[0].time, 0);
    if (row.with_audio) {
        EXPECT_EQ(muxed.tracks[1].blocks.front().time, 0);
    }
    EXPECT_DOUBLE_EQ(muxed.duration, 6000.0);
    if (!mediainfo::unavailable().empty()) {
        GTEST_SKIP() << mediainfo::unavailable();
    }
    // The track's duration comes from its DURATION statistics tag, in
    // milliseconds with six decimals.
    const mediainfo::CReport report =
        mediainfo::run("'--Inform=Video;%Delay% %Duration% %FrameCount%' " + dir.file("b.mkv"));
    EXPECT_TRUE(report.json == "0 6000 150\n" || report.json == "0 6000.000000 150\n")
        << report.json;
}

INSTANTIATE_TEST_SUITE_P(Encoders, BFrameStream,
                         testing::Values(CBFrameRow{"X264", "b.h264", encode_h264, false},
                                         CBFrameRow{"X264WithAudio", "b.h264", encode_h264, true},
                                         CBFrameRow{"X265", "b.hevc", encode_hevc, false}),
                         CRowName());

// --sync leaves out only what would be presented before 0, and then the
// pictures that cannot be decoded without it, up to the next key frame;
// decode times before 0 are no reason to leave out anything.
TEST(BFrameSync, LeavesOutOnlyWhatIsPresentedBeforeZero)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 100;
    clip.fps_num = 25;
    clip.key_interval = 50;
    const CEncodedVideo video = encode_h264(clip);
    write_file(dir.file("b.h264"), video.stream);
    const size_t second_key = static_cast<size_t>(
        std::find(video.keys.begin() + 1, video.keys.end(), true) - video.keys.begin());
    ASSERT_LT(second_key, video.keys.size());
    const int64_t second_key_ms = video.frames[second_key] * 40;
    struct CRow {
        std::string sync;
        size_t left_out; // pictures, in decode order
        std::string warning;
    };
    const std::string input = "mkvmux: warning: " + dir.file("b.h264") + ": ";
    const std::vector<CRow> rows = {
        {"10", 0, ""},
        {"-1", second_key,
         "--sync -1: left out the first " + std::to_string(second_key) +
             " pictures, up to the key frame at " + std::to_string(second_key_ms - 1) +
             " ms: 1 picture would be presented before the beginning (the first at -1 ms), and " +
             std::to_string(second_key - 1) + " others cannot be decoded without it"},
        {"-" + std::to_string(second_key_ms), second_key,
         "--sync -" + std::to_string(second_key_ms) + ": left out the first " +
             std::to_string(second_key) +
             " pictures, which would start before the beginning (the first at -" +
             std::to_string(second_key_ms) + " ms)"},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.sync);
        const int64_t shift = std::stoll(row.sync);
        const CRun run =
            run_mkvmux({"-o", dir.file("s.mkv"), dir.file("b.h264"), "--sync", row.sync});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
                  row.warning.empty() ? std::vector<std::string>()
                                      : std::vector<std::string>{input + row.warning});
        const CMuxed muxed = read_muxed(dir.file("s.mkv"));
        ASSERT_EQ(muxed.tracks.size(), 1u);
        const std::vector<CMuxedBlock> &blocks = muxed.tracks[0].blocks;
        ASSERT_EQ(blocks.size(), video.frames.size() - row.left_out);
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].time, video.frames[i + row.left_out] * 40 + shift) << i;
        }
    }
}

// An open GOP (libx265's default): a stream that --sync makes start at a
// CRA picture leaves out the pictures that follow it in decode order and
// are presented before it, as they may refer to pictures left out.
TEST(BFrameSync, StartsAtAnOpenGopWithoutItsLeadingPictures)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 60;
    clip.fps_num = 25;
    clip.key_interval = 24;
    const CEncodedVideo video = encode_hevc(clip);
    write_file(dir.file("b.hevc"), video.stream);
    const size_t cra = static_cast<size_t>(
        std::find(video.keys.begin() + 1, video.keys.end(), true) - video.keys.begin());
    ASSERT_LT(cra, video.keys.size());
    std::vector<int64_t> kept;
    kept.push_back(video.frames[cra]);
    for (size_t i = cra + 1; i < video.frames.size(); ++i) {
        if (video.frames[i] > video.frames[cra]) {
            kept.push_back(video.frames[i]);
        }
    }
    ASSERT_LT(kept.size(), video.frames.size() - cra) << "libx265 wrote no open GOP";
    const CRun run = run_mkvmux({"-o", dir.file("s.mkv"), dir.file("b.hevc"), "--sync", "-1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_NE(warnings[0].find("--sync -1: left out the first " +
                               std::to_string(video.frames.size() - kept.size()) + " pictures"),
              std::string::npos)
        << warnings[0];
    const CMuxed muxed = read_muxed(dir.file("s.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    std::vector<int64_t> times;
    for (const CMuxedBlock &block : muxed.tracks[0].blocks) {
        times.push_back(block.time);
    }
    std::vector<int64_t> expected;
    for (const int64_t frame : kept) {
        expected.push_back(frame * 40 - 1);
    }
    EXPECT_EQ(times, expected);
}

// ---------------------------------------------------------------------------
// Lengths of MP3 and Vorbis streams

void put_be32(Bytes &out, uint32_t value)
{
    // Highest byte first. `shift` must be signed: the loop ends when it drops to -8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// MPEG-1 layer 3 at 128 kbit/s, 44.1 kHz, joint stereo: 417-byte frames of
// 1152 samples, led by a tag frame as encoders write it.
enum class ETagFrame { none, xing, info_with_lame, vbri };

Bytes mp3_with(ETagFrame tag, int frames, uint32_t delay, uint32_t padding)
{
    constexpr size_t kFrameSize = 417;
    constexpr size_t kXingAt = 4 + 32; // header and MPEG-1 stereo side information
    const Bytes header = {0xFF, 0xFB, 0x90, 0x44};
    Bytes out;
    if (tag != ETagFrame::none) {
        Bytes frame = header;
        frame.resize(kFrameSize, 0);
        Bytes fields;
        if (tag == ETagFrame::vbri) {
            fields = text_bytes("VBRI");
        } else {
            fields = text_bytes(tag == ETagFrame::xing ? "Xing" : "Info");
            put_be32(fields, 0x0F); // frames, bytes, table of contents, quality
            put_be32(fields, static_cast<uint32_t>(frames));
            put_be32(fields, static_cast<uint32_t>(frames * kFrameSize));
            fields.resize(fields.size() + 100 + 4, 0);
            if (tag == ETagFrame::info_with_lame) {
                Bytes lame = text_bytes("LAME3.100");
                lame.resize(21, 0);
                const uint32_t gap = (delay << 12) | padding;
                lame.insert(lame.end(),
                            {static_cast<uint8_t>(gap >> 16), static_cast<uint8_t>(gap >> 8),
                             static_cast<uint8_t>(gap)});
                append(fields, lame);
            }
        }
        std::copy(fields.begin(), fields.end(), frame.begin() + kXingAt);
        append(out, frame);
    }
    for (int i = 0; i < frames; ++i) {
        append(out, header);
        out.resize(out.size() + kFrameSize - header.size(), static_cast<uint8_t>(i));
    }
    return out;
}

// Every "Duration" of a mediainfo JSON report, in seconds.
std::vector<double> durations_in(const std::string &json)
{
    std::vector<double> durations;
    const std::string key = "\"Duration\": \"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        durations.push_back(std::strtod(json.c_str() + at + key.size(), nullptr));
    }
    return durations;
}

struct CLengthRow {
    std::string name;
    std::string file_name;
    // A function rather than the bytes, so a stream is made when its test runs and not while the
    // tests are being registered.
    std::function<Bytes()> make;
    size_t blocks; // 0: as many as the encoder made
    // Negative when the stream states an encoder delay: the first block starts that much before 0.
    int64_t first_ms;
    int64_t duration_ms;
};

std::ostream &operator<<(std::ostream &out, const CLengthRow &row)
{
    return out << row.name;
}

class StreamLength : public testing::TestWithParam<CLengthRow> {};

TEST_P(StreamLength, IsTheInputsLength)
{
    const CLengthRow &row = GetParam();
    const CTempDir dir;
    write_file(dir.file(row.file_name), row.make());
    const CRun run = run_mkvmux({"-o", dir.file("out.mka"), dir.file(row.file_name)});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("out.mka"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    ASSERT_FALSE(muxed.tracks[0].blocks.empty());
    if (row.blocks > 0) {
        EXPECT_EQ(muxed.tracks[0].blocks.size(), row.blocks);
    }
    EXPECT_EQ(muxed.tracks[0].blocks[0].time, row.first_ms);
    // A codec delay of a fraction of a millisecond is taken from the end.
    EXPECT_NEAR(muxed.duration, static_cast<double>(row.duration_ms), 0.5);
    if (!mediainfo::unavailable().empty()) {
        GTEST_SKIP() << mediainfo::unavailable();
    }
    // mediainfo finds the same length for the file and its track (the
    // track's from its DURATION statistics tag, to the nanosecond: the
    // blocks' millisecond times less a codec delay of a fraction of one).
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + dir.file("out.mka"));
    const std::vector<double> durations = durations_in(report.json);
    ASSERT_EQ(durations.size(), 2u) << report.json;
    for (const double seconds : durations) {
        EXPECT_NEAR(seconds * 1000, static_cast<double>(row.duration_ms), 0.5) << report.json;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StreamLength,
    testing::Values(
        // 6 s at 44.1 kHz: 264600 samples, 576 of delay and 936 of padding
        // in 231 frames; the tag frame is no audio.
        CLengthRow{"Mp3WithLameTag", "six.mp3",
                   [] { return mp3_with(ETagFrame::info_with_lame, 231, 576, 936); }, 231, 0, 6000},
        CLengthRow{"Mp3WithXingTag", "xing.mp3",
                   [] { return mp3_with(ETagFrame::xing, 231, 0, 0); }, 231, 0, 6034},
        CLengthRow{"Mp3WithVbriTag", "vbri.mp3",
                   [] { return mp3_with(ETagFrame::vbri, 231, 0, 0); }, 231, 0, 6034},
        CLengthRow{"Mp3WithoutTag", "plain.mp3",
                   [] { return mp3_with(ETagFrame::none, 231, 0, 0); }, 231, 0, 6034},
        CLengthRow{"Vorbis", "six.ogg", [] { return encode_ogg_vorbis(264600, 44100, 2); }, 0, 0,
                   6000}),
    CRowName());

// ---------------------------------------------------------------------------
// Encoder delays and end trims: blocks from 0, the delay as CodecDelay, the
// padding of the last packet as its DiscardPadding

// The DiscardPadding of the file's last block, 0 when it has none.
int64_t last_discard_padding(const CMuxed &muxed)
{
    const readback::CElement *segment = muxed.file.segment();
    int64_t padding = 0;
    for (const readback::CElement *cluster : segment->children_with(id_of<KaxCluster>())) {
        for (const readback::CElement &child : cluster->children) {
            if (child.id == id_of<KaxSimpleBlock>()) {
                padding = 0;
            } else if (child.id == id_of<KaxBlockGroup>()) {
                const readback::CElement *discard = child.child(id_of<KaxDiscardPadding>());
                padding = discard != nullptr ? discard->int_value() : 0;
            }
        }
    }
    return padding;
}

// Rounded to nearest, as a whole number of units of 1/unit s.
int64_t samples_in(int64_t samples, int64_t rate, int64_t unit)
{
    return (samples * unit + rate / 2) / rate;
}

constexpr int64_t kNsPerSecond = 1000000000;

struct CTrimmed {
    Bytes file;
    uint64_t codec_delay_ns = 0; // 0: no CodecDelay
    int64_t discard_ns = 0;      // of the last block
    int64_t played_ms = 0;       // of the source
};

// An Opus file and what it must become: the pre-skip is the CodecDelay, the
// last 20 ms packet plays up to the end of the source's samples.
CTrimmed trimmed_opus(int64_t samples)
{
    COpusSpec clip;
    clip.samples = samples;
    const COggOpus opus = encode_ogg_opus(clip);
    const int64_t last_start = static_cast<int64_t>(opus.packets - 1) * 960;
    const int64_t duration_ms =
        samples_in(opus.pre_skip + samples, 48000, 1000) - samples_in(last_start, 48000, 1000);
    return {opus.file, static_cast<uint64_t>(samples_in(opus.pre_skip, 48000, kNsPerSecond)),
            20000000 - duration_ms * 1000000, samples_in(samples, 48000, 1000)};
}

struct CTrimRow {
    std::string name;
    std::string input;
    std::string output;
    std::function<CTrimmed()> make;
};

std::ostream &operator<<(std::ostream &out, const CTrimRow &row)
{
    return out << row.name;
}

class EncoderDelay : public testing::TestWithParam<CTrimRow> {};

TEST_P(EncoderDelay, IsCodecDelayAndTheEndTrimIsDiscardPadding)
{
    const CTrimRow &row = GetParam();
    const CTrimmed expected = row.make();
    const CTempDir dir;
    write_file(dir.file(row.input), expected.file);
    const CRun run = run_mkvmux({"-o", dir.file(row.output), dir.file(row.input)});
    ASSERT_EQ(run.status, 0) << run.err;
    char summary[64];
    std::snprintf(summary, sizeof summary, "duration 0:00:%02lld.%03lld",
                  static_cast<long long>(expected.played_ms / 1000),
                  static_cast<long long>(expected.played_ms % 1000));
    EXPECT_NE(run.out.find(summary), std::string::npos) << run.out;
    const CMuxed muxed = read_muxed(dir.file(row.output));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    const std::vector<CMuxedBlock> &blocks = muxed.tracks[0].blocks;
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().time, 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_GE(blocks[i].time, 0) << i;
    }
    EXPECT_EQ(muxed.tracks[0].value(id_of<KaxCodecDelay>(), 0), expected.codec_delay_ns);
    EXPECT_EQ(last_discard_padding(muxed), expected.discard_ns);
    // Block times are whole milliseconds: the end is within half of one.
    EXPECT_NEAR(muxed.duration, static_cast<double>(expected.played_ms), 0.5);
    if (!mediainfo::unavailable().empty()) {
        GTEST_SKIP() << mediainfo::unavailable();
    }
    const mediainfo::CReport report =
        mediainfo::run("'--Inform=General;%Duration%' " + dir.file(row.output));
    EXPECT_EQ(report.json, std::to_string(expected.played_ms) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EncoderDelay,
    testing::Values(
        // 6 s at 44.1 kHz in 231 frames, 576 samples of encoder delay and
        // 936 of padding; a decoder's output lags by 529 more samples, so
        // 1105 are dropped at the start and 407 of the last frame's 1152.
        CTrimRow{"Mp3WithLameTag", "six.mp3", "six.mka",
                 [] {
                     const int64_t last_start = 230 * 1152;
                     const int64_t duration_ms = samples_in(last_start + 745, 44100, 1000) -
                                                 samples_in(last_start, 44100, 1000);
                     return CTrimmed{mp3_with(ETagFrame::info_with_lame, 231, 576, 936),
                                     static_cast<uint64_t>(samples_in(1105, 44100, kNsPerSecond)),
                                     samples_in(1152, 44100, kNsPerSecond) - duration_ms * 1000000,
                                     6000};
                 }},
        CTrimRow{"OpusSixSeconds", "six.opus", "six.webm", [] { return trimmed_opus(288000); }},
        // Its one page is also its last: the granule position trims the end.
        CTrimRow{"OpusOnOnePage", "short.opus", "short.webm", [] { return trimmed_opus(4800); }},
        // The first page's granule position says the stream starts 1000
        // samples before 0: those are the codec delay.
        CTrimRow{"VorbisStartingBeforeZero", "early.ogg", "early.mka",
                 [] {
                     return CTrimmed{encode_ogg_vorbis(265600, 44100, 2, 1000),
                                     static_cast<uint64_t>(samples_in(1000, 44100, kNsPerSecond)),
                                     0, 6000};
                 }},
        CTrimRow{"VorbisOnOnePage", "short.ogg", "short.mka",
                 [] {
                     return CTrimmed{encode_ogg_vorbis(1000, 44100, 2), 0, 0, 23};
                 }}),
    CRowName());

} // namespace

#else
#include <gtest/gtest.h>
// Stands in for the tests above when mkvmux is left out of the build, so the run shows a skipped
// test instead of nothing.
TEST(MkvmuxTiming, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif

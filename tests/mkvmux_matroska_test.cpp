// mkvmux reading Matroska and WebM: its own output again (the same tracks,
// blocks and Cues), the features of other writers (lacing, BlockGroups,
// unknown sizes, other timestamp scales) from the tests' own EBML writer,
// files cut at any byte and damaged in the middle, and the track options.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <matroska/KaxBlock.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/ebml_writer.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;
using namespace libmatroska;
using readback::CElement;
using readback::id_of;
namespace ew = ebml_writer;

// Every leaf under an element as (ID, payload), in file order.
void leaves(const CElement &element, std::vector<std::pair<uint32_t, Bytes>> &out)
{
    // A master element adds no entry of its own, so two trees compare equal when their leaves
    // match, even if size fields or nesting differ.
    if (!element.is_master) {
        out.emplace_back(element.id, element.data);
        return;
    }
    for (const CElement &child : element.children) {
        leaves(child, out);
    }
}

std::vector<std::pair<uint32_t, Bytes>> leaves_of(const CElement *element)
{
    std::vector<std::pair<uint32_t, Bytes>> out;
    // A missing element gives an empty list, just as a master without children does. Two files
    // that both lack an element would compare equal, which is why the tests check separately that
    // the Cues are not empty.
    if (element != nullptr) {
        leaves(*element, out);
    }
    return out;
}

// Takes the list by value, so the caller's copy keeps the entries that are dropped here. It serves
// to leave out leaves that differ between two muxes by design.
std::vector<std::pair<uint32_t, Bytes>> without(std::vector<std::pair<uint32_t, Bytes>> leaves,
                                                uint32_t id)
{
    leaves.erase(
        std::remove_if(leaves.begin(), leaves.end(),
                       [id](const std::pair<uint32_t, Bytes> &leaf) { return leaf.first == id; }),
        leaves.end());
    return leaves;
}

// A block as the file has it: cluster, track, time, flags and bytes.
using CBlockRow = std::tuple<uint64_t, uint64_t, int64_t, uint8_t, Bytes>;

std::vector<CBlockRow> block_rows(const readback::CFile &file)
{
    std::vector<CBlockRow> rows;
    // The rows hold the cluster's position as well, so equal lists mean that the blocks lie in the
    // same clusters at the same places, not only that their contents agree.
    for (const readback::CFileBlock &block : readback::blocks_of(file)) {
        rows.emplace_back(block.cluster_position, block.track, block.time, block.view.flags,
                          block.view.frame);
    }
    return rows;
}

// Track entries without what a new mux makes anew (the UID is the number).
std::vector<std::pair<uint32_t, Bytes>> track_leaves(const readback::CFile &file)
{
    return leaves_of(file.segment()->child(id_of<KaxTracks>()));
}

// The parameter is the extension of both file names, and with it the container that is written.
class RoundTrip : public testing::TestWithParam<std::string> {};

// Muxes the built-in demo, muxes the result again and compares the two files element by element.
// The second run leaves out --quiet because its warnings are part of the test: the tool's own
// output must give none.
TEST_P(RoundTrip, GivesTheSameTracksBlocksAndCues)
{
    const CTempDir dir;
    const std::string first = dir.file("demo." + GetParam());
    const std::string second = dir.file("again." + GetParam());
    const CRun demo = run_mkvmux({"--quiet", "--demo", first});
    ASSERT_EQ(demo.status, 0) << demo.err;
    const CRun run = run_mkvmux({"-o", second, first});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>());

    const readback::CFile before = readback::parse_file(first);
    const readback::CFile after = readback::parse_file(second);
    // A file that was not parsed to its end could still agree in the parts that were read, so
    // completeness is asserted before the comparisons.
    ASSERT_TRUE(after.complete) << after.problem;
    EXPECT_EQ(track_leaves(after), track_leaves(before));
    EXPECT_EQ(block_rows(after), block_rows(before));
    // Guards the next comparison, which would also pass if neither file had Cues.
    EXPECT_FALSE(leaves_of(before.segment()->child(id_of<KaxCues>())).empty());
    EXPECT_EQ(leaves_of(after.segment()->child(id_of<KaxCues>())),
              leaves_of(before.segment()->child(id_of<KaxCues>())));
    // The EditionUID is made anew by each mux.
    EXPECT_EQ(
        without(leaves_of(after.segment()->child(id_of<KaxChapters>())), id_of<KaxEditionUID>()),
        without(leaves_of(before.segment()->child(id_of<KaxChapters>())), id_of<KaxEditionUID>()));
    const CElement *duration_before =
        before.segment()->find({id_of<KaxInfo>(), id_of<KaxDuration>()});
    const CElement *duration_after =
        after.segment()->find({id_of<KaxInfo>(), id_of<KaxDuration>()});
    ASSERT_NE(duration_after, nullptr);
    // Compared for exact equality: the duration must survive the trip without another rounding.
    EXPECT_EQ(duration_after->float_value(), duration_before->float_value());
}

INSTANTIATE_TEST_SUITE_P(DemoOutputs, RoundTrip, testing::Values("mkv", "webm"),
                         [](const testing::TestParamInfo<std::string> &row) { return row.param; });

// Each track's blocks in order: time, flags and bytes.
std::vector<std::vector<std::tuple<int64_t, uint8_t, Bytes>>>
track_blocks(const readback::CFile &file)
{
    std::vector<std::vector<std::tuple<int64_t, uint8_t, Bytes>>> tracks;
    for (const readback::CFileBlock &block : readback::blocks_of(file)) {
        // Track numbers start at 1, so track n goes to index n - 1. The list grows as numbers
        // appear: if the first block belongs to track 2, two lists are made and the first stays
        // empty until a block of track 1 comes.
        tracks.resize(std::max<size_t>(tracks.size(), block.track));
        tracks[block.track - 1].emplace_back(block.time, block.view.flags, block.view.frame);
    }
    return tracks;
}

// (time, track) of every cue point.
std::vector<std::pair<uint64_t, uint64_t>> cue_points(const readback::CFile &file)
{
    std::vector<std::pair<uint64_t, uint64_t>> points;
    const CElement *cues = file.segment()->child(id_of<KaxCues>());
    // No Cues gives an empty list, so callers that compare two files also check that one of them
    // has points.
    if (cues == nullptr) {
        return points;
    }
    for (const CElement *point : cues->children_with(id_of<KaxCuePoint>())) {
        // A point without a track is entered as track 0, which no real track uses. The cluster
        // positions are left out on purpose, since they move when the tracks are interleaved
        // differently.
        const CElement *track = point->find({id_of<KaxCueTrackPositions>(), id_of<KaxCueTrack>()});
        points.emplace_back(point->child(id_of<KaxCueTime>())->uint_value(),
                            track != nullptr ? track->uint_value() : 0);
    }
    return points;
}

// H.264 with B-frames: blocks in decode order with presentation times,
// 29.97 fps (times that do not fall on milliseconds), and PCM beside it.
// The file does not keep the decode times the first mux interleaved by,
// so the remux may interleave the tracks a frame's delay apart; each
// track's blocks and the cue points stay the same.
TEST(RoundTripOfBFrames, KeepsEachTracksBlocksAndTheCuePoints)
{
    const CTempDir dir;
    // 120 frames at 30000/1001 a second last 4.004 s, beside 4 s of sound. One frame lasts 33.37
    // ms, so the times are rounded when first written, and the second mux must not round them to
    // other values. A key frame every 30 frames gives the video several places to cue.
    CClipSpec clip;
    clip.frames = 120;
    clip.fps_num = 30000;
    clip.fps_den = 1001;
    clip.key_interval = 30;
    write_file(dir.file("video.h264"), encode_h264(clip).stream);
    write_file(dir.file("tone.wav"), sample_wav(48000 * 4));
    const CRun first = run_mkvmux(
        {"--quiet", "-o", dir.file("first.mkv"), dir.file("video.h264"), dir.file("tone.wav")});
    ASSERT_EQ(first.status, 0) << first.err;
    const CRun again = run_mkvmux({"-o", dir.file("again.mkv"), dir.file("first.mkv")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(lines_with(again.err, "mkvmux: warning: "), std::vector<std::string>());
    const readback::CFile before = readback::parse_file(dir.file("first.mkv"));
    const readback::CFile after = readback::parse_file(dir.file("again.mkv"));
    EXPECT_EQ(track_leaves(after), track_leaves(before));
    // Compared track by track, without cluster positions: the order between tracks may change, but
    // the order, time, flags and bytes within a track may not.
    EXPECT_EQ(track_blocks(after), track_blocks(before));
    EXPECT_FALSE(cue_points(before).empty());
    EXPECT_EQ(cue_points(after), cue_points(before));
}

// Every leaf of every cluster (blocks, durations, BlockAdditions).
std::vector<std::pair<uint32_t, Bytes>> cluster_leaves(const readback::CFile &file)
{
    std::vector<std::pair<uint32_t, Bytes>> out;
    // The clusters' timestamps are among the leaves, so a block moved into another cluster shows
    // up as a difference too.
    for (const CElement *cluster : file.segment()->children_with(id_of<KaxCluster>())) {
        leaves(*cluster, out);
    }
    return out;
}

// WebVTT cues with an identifier, settings, a NOTE block and a timestamp in
// their text: Matroska keeps the text relative to the block and the rest in
// a BlockAdditional, WebM keeps them in the block; read back, both give the
// cues the plug-in took.
class WebvttRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(WebvttRoundTrip, GivesTheSameBlocksAndAdditions)
{
    const CTempDir dir;
    // The demo file is a WebM in both cases and brings the other tracks that the cues are muxed
    // with. Only the two outputs take the extension under test.
    const CRun demo = run_mkvmux({"--quiet", "--demo", dir.file("demo.webm")});
    ASSERT_EQ(demo.status, 0) << demo.err;
    // The first cue has everything that plain text cannot carry: an identifier, settings, a NOTE
    // before it and a timestamp inside its text. The second has none of these, so both paths are
    // taken in one file.
    write_text(dir.file("cues.vtt"),
               "WEBVTT\n\nSTYLE\n::cue { color: lime }\n\nNOTE before intro\n\n"
               "intro\n00:00.500 --> 00:02.000 line:0 align:start\n"
               "Hello <00:01.000>world\n\n00:02.500 --> 00:02.900\nBye\n");
    const std::string first = dir.file("first." + GetParam());
    const std::string again = dir.file("again." + GetParam());
    const CRun mux = run_mkvmux({"-q", "-o", first, dir.file("demo.webm"), dir.file("cues.vtt")});
    ASSERT_EQ(mux.status, 0) << mux.err;
    const CRun remux = run_mkvmux({"-o", again, first});
    ASSERT_EQ(remux.status, 0) << remux.err;
    EXPECT_EQ(lines_with(remux.err, "mkvmux: warning: "), std::vector<std::string>());
    const readback::CFile before = readback::parse_file(first);
    const readback::CFile after = readback::parse_file(again);
    EXPECT_EQ(track_leaves(after), track_leaves(before));
    const auto blocks_before = cluster_leaves(before);
    // Matroska's cue with identifier and settings has its BlockAdditional.
    const bool has_addition =
        std::any_of(blocks_before.begin(), blocks_before.end(),
                    [](const auto &leaf) { return leaf.first == id_of<KaxBlockAdditional>(); });
    // Ties the result to the container: the addition must be there in Matroska and must be missing
    // in WebM. Without this, an addition lost in the first mux would go unnoticed, as both files
    // would then lack it.
    EXPECT_EQ(has_addition, GetParam() == "mkv");
    EXPECT_EQ(cluster_leaves(after), blocks_before);
    EXPECT_EQ(leaves_of(after.segment()->child(id_of<KaxCues>())),
              leaves_of(before.segment()->child(id_of<KaxCues>())));
}

INSTANTIATE_TEST_SUITE_P(Containers, WebvttRoundTrip, testing::Values("mkv", "webm"),
                         [](const testing::TestParamInfo<std::string> &row) { return row.param; });

// ---- Files of other writers, made with the tests' EBML writer ----

constexpr uint32_t kSegment = 0x18538067;
// The IDs are written as they stand in the file, with their length marker. The leading zero bits
// of the first byte give the length: 0x15 starts with 0001, so this ID has four bytes, while 0xAE
// starts with 1 and has one.
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kTimestampScale = 0x2AD7B1;
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kClusterTimestamp = 0xE7;
constexpr uint32_t kSimpleBlock = 0xA3;
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kBlock = 0xA1;
constexpr uint32_t kBlockDuration = 0x9B;
// In a BlockGroup a key frame is known by the absence of this element. A SimpleBlock says it with
// the flag 0x80 instead, so the files below use both ways.
constexpr uint32_t kReferenceBlock = 0xFB;
constexpr uint32_t kCues = 0x1C53BB6B;

// Repeatable test bytes: byte i is seed + 13 * i, modulo 256. Seed 3 gives 3, 16, 29, 42, 55.
// Frames with different seeds differ from their first byte on, so swapped or wrongly split frames
// are noticed.
Bytes frame(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 13);
    }
    return bytes;
}

// The number is used twice, as the track's number and as its UID, which keeps both unique within a
// file. The elements in more are added as they are, inside the entry.
Bytes track_entry(uint64_t number, uint64_t type, const std::string &codec, const Bytes &more)
{
    return ew::element(
        kTrackEntry,
        ew::join({ew::uint_element(0xD7, number), ew::uint_element(0x73C5, number),
                  ew::uint_element(0x83, type), ew::string_element(0x86, codec), more}));
}

Bytes video_entry(uint64_t number, const std::string &codec)
{
    // 40000000 ns is 40 ms a frame. The default duration must come out of the mux unchanged, and
    // it also gives the length of a lone frame that has no duration of its own.
    return track_entry(number, 1, codec,
                       ew::join({ew::uint_element(0x23E383, 40000000),
                                 ew::element(0xE0, ew::join({ew::uint_element(0xB0, 64),
                                                             ew::uint_element(0xBA, 48)}))}));
}

Bytes audio_entry(uint64_t number, double track_scale)
{
    // The 24000000 ns are needed for laced blocks: such a block has one time only, and its later
    // frames are placed 24 ms apart from it. Language, name and default flag are set to values
    // other than Matroska's defaults (eng, none, 1), so that a lost element cannot pass for a
    // copied one.
    Bytes more = ew::join(
        {ew::uint_element(0x23E383, 24000000), ew::string_element(0x22B59C, "ger"),
         ew::string_element(0x536E, "Stimme"), ew::uint_element(0x88, 0),
         ew::element(0xE1,
                     ew::join({ew::float_element(0xB5, 48000.0), ew::uint_element(0x9F, 2)}))});
    // A scale of 1.0 is the default in the format and is left out, so those rows also test a track
    // without the element.
    if (track_scale != 1.0) {
        ew::append(more, ew::float_element(0x23314F, track_scale));
    }
    return track_entry(number, 2, "A_MPEG/L3", more);
}

// One combination of features. Each row is written out as a whole file by other_writer_file, and
// the mux must give the same tracks and times for each of them.
struct COtherWriterRow {
    std::string name;
    uint64_t scale_ns;  // TimestampScale
    double track_scale; // the audio track's TrackTimestampScale
    bool unknown_sizes; // segment and first cluster
    ew::ELacing lacing; // of the audio blocks
};

std::ostream &operator<<(std::ostream &out, const COtherWriterRow &row)
{
    return out << row.name;
}

// Video at 0, 40, 80 ms (the second one no key frame, in a BlockGroup),
// audio blocks of 3 laced frames of 24 ms at 0 and 72 ms (times divided by
// the audio track's TrackTimestampScale, so that they come out as these),
// a subtitle at 10 ms for 1.5 s. The second cluster starts at 80 ms.
Bytes other_writer_file(const COtherWriterRow &row)
{
    // Ticks in a millisecond: 1 for a scale of 1000000 ns, 10 for 100000 ns. The scale has to
    // divide 1000000 without remainder, or the times would be off.
    const int64_t per_ms = 1000000 / static_cast<int64_t>(row.scale_ns);
    // Block times are signed 16-bit numbers relative to their cluster, so a tick count must stay
    // within 32767. The largest here is 1500 ms at 10 ticks, 15000.
    auto ticks = [&](int64_t ms) { return static_cast<int16_t>(ms * per_ms); };
    // With 10 ticks a millisecond and a track scale of 2.0, 72 ms is stored as 720 / 2 = 360. The
    // reader has to multiply by 2 again to get back to 72 ms.
    auto audio_ticks = [&](int64_t ms) {
        return static_cast<int16_t>(static_cast<double>(ms * per_ms) / row.track_scale);
    };
    // Fixed lacing stores no sizes, so the frames of one lace must be equally long. The other
    // kinds get uneven ones: 300 needs two size bytes in Xiph lacing (255 + 45), and EBML lacing
    // stores the step to the second frame, -290 in the first lace and +20 in the other, so both
    // signs occur.
    const bool fixed = row.lacing == ew::ELacing::fixed;
    const std::vector<Bytes> lace1 = {frame(300, 1), frame(fixed ? 300 : 10, 2),
                                      frame(fixed ? 300 : 5, 3)};
    const std::vector<Bytes> lace2 = {frame(100, 4), frame(fixed ? 100 : 120, 5),
                                      frame(fixed ? 100 : 90, 6)};
    // The first video frame is in a BlockGroup without a ReferenceBlock and so is a key frame,
    // although its flags are 0. The blocks stand in time order across the tracks: 0, 0, 10, 40 and
    // 72 ms.
    const Bytes cluster1 = ew::join({
        ew::uint_element(kClusterTimestamp, 0),
        ew::element(kBlockGroup,
                    ew::join({ew::element(kBlock, ew::block_payload(1, 0, 0, {frame(500, 7)})),
                              ew::uint_element(kBlockDuration, static_cast<uint64_t>(ticks(40)))})),
        ew::element(kSimpleBlock, ew::block_payload(2, audio_ticks(0), 0x80, lace1, row.lacing)),
        ew::element(
            kBlockGroup,
            ew::join(
                {ew::element(kBlock, ew::block_payload(3, ticks(10), 0, {ew::Bytes{'h', 'i'}})),
                 ew::uint_element(kBlockDuration, static_cast<uint64_t>(ticks(1500)))})),
        ew::element(
            kBlockGroup,
            ew::join({ew::element(kBlock, ew::block_payload(1, ticks(40), 0, {frame(80, 8)})),
                      ew::int_element(kReferenceBlock, -ticks(40)),
                      ew::uint_element(kBlockDuration, static_cast<uint64_t>(ticks(40)))})),
        ew::element(kSimpleBlock, ew::block_payload(2, audio_ticks(72), 0x80, lace2, row.lacing)),
    });
    // The cluster carries the 80 ms and its block a relative time of 0, so a reader that forgot
    // the cluster's time would put this frame at 0.
    const Bytes cluster2 = ew::join({
        ew::uint_element(kClusterTimestamp, static_cast<uint64_t>(ticks(80))),
        ew::element(kSimpleBlock, ew::block_payload(1, 0, 0x80, {frame(400, 9)})),
    });
    // The head has neither a SeekHead nor Cues, so the reader has to find the clusters by going
    // through the Segment.
    const Bytes head = ew::join({
        ew::element(kInfo, ew::uint_element(kTimestampScale, row.scale_ns)),
        ew::element(kTracks, ew::join({video_entry(1, "V_VP8"), audio_entry(2, row.track_scale),
                                       track_entry(3, 0x11, "S_TEXT/UTF8", {})})),
    });
    if (!row.unknown_sizes) {
        return ew::join({ew::ebml_header(),
                         ew::element(kSegment, ew::join({head, ew::element(kCluster, cluster1),
                                                         ew::element(kCluster, cluster2)}))});
    }
    // The Segment and both clusters are written without a size here. The first cluster then ends
    // only where the ID of the next one appears, and the second at the end of the file.
    return ew::join({ew::ebml_header(),
                     ew::unknown_size_element(
                         kSegment, ew::join({head, ew::unknown_size_element(kCluster, cluster1),
                                             ew::unknown_size_element(kCluster, cluster2)}))});
}

class OtherWriters : public testing::TestWithParam<COtherWriterRow> {};

TEST_P(OtherWriters, LacedFramesAndBlockGroupsComeOutAtTheirExactTimes)
{
    const COtherWriterRow &row = GetParam();
    const CTempDir dir;
    write_file(dir.file("in.mkv"), other_writer_file(row));
    const CRun run = run_mkvmux({"-o", dir.file("out.mkv"), dir.file("in.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Unknown sizes and no Cues: read as a live file or a cut recording.
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: ").size(), row.unknown_sizes ? 1u : 0u)
        << run.err;
    // The count above allows one warning in total; this shows that it is the one about the missing
    // Cues and not some other.
    EXPECT_EQ(lines_with(run.err,
                         "mkvmux: warning: " + dir.file("in.mkv") + ": the file ends without Cues")
                  .size(),
              row.unknown_sizes ? 1u : 0u);

    const CMuxed out = read_muxed(dir.file("out.mkv"));
    ASSERT_EQ(out.tracks.size(), 3u);
    const std::vector<CMuxedBlock> &video = out.tracks[0].blocks;
    const std::vector<CMuxedBlock> &audio = out.tracks[1].blocks;
    const std::vector<CMuxedBlock> &text = out.tracks[2].blocks;
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(video[0].time, 0);
    EXPECT_EQ(video[1].time, 40);
    EXPECT_EQ(video[2].time, 80);
    // This frame came in a BlockGroup, so its bytes show that the payload was taken from the Block
    // and not from the group around it.
    EXPECT_EQ(video[1].frame, frame(80, 8));
    ASSERT_EQ(audio.size(), 6u);
    const bool fixed = row.lacing == ew::ELacing::fixed;
    const std::vector<Bytes> frames = {
        frame(300, 1), frame(fixed ? 300 : 10, 2),  frame(fixed ? 300 : 5, 3),
        frame(100, 4), frame(fixed ? 100 : 120, 5), frame(fixed ? 100 : 90, 6)};
    // The two laces come out as six separate frames, at 0, 24 and 48 ms and at 72, 96 and 120 ms.
    // The second lace continues exactly where the first ends, so frame i lies at 24 * i.
    for (size_t i = 0; i < audio.size(); ++i) {
        EXPECT_EQ(audio[i].time, static_cast<int64_t>(24 * i)) << "audio frame " << i;
        EXPECT_EQ(audio[i].frame, frames[i]) << "audio frame " << i;
    }
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].time, 10);
    EXPECT_EQ(out.tracks[2].value(id_of<KaxBlockDuration>(), 0), 0u);
    EXPECT_EQ(out.tracks[1].text(id_of<KaxTrackLanguage>()), "ger");
    EXPECT_EQ(out.tracks[1].text(id_of<KaxTrackName>()), "Stimme");
    EXPECT_EQ(out.tracks[1].value(id_of<KaxTrackFlagDefault>()), 0u);
    EXPECT_EQ(out.tracks[0].value(id_of<KaxTrackDefaultDuration>()), 40000000u);

    // The frame after a ReferenceBlock is no key frame: only 0 and 80 are cued.
    std::set<uint64_t> cued;
    const CElement *cues = out.file.segment()->child(kCues);
    ASSERT_NE(cues, nullptr);
    for (const CElement *point : cues->children_with(id_of<KaxCuePoint>())) {
        const CElement *track = point->find({id_of<KaxCueTrackPositions>(), id_of<KaxCueTrack>()});
        // Cue points of the other tracks are passed over, as the rule about key frames is tested
        // on the video track alone.
        if (track != nullptr && track->uint_value() == 1) {
            cued.insert(point->child(id_of<KaxCueTime>())->uint_value());
        }
    }
    EXPECT_EQ(cued, (std::set<uint64_t>{0, 80}));
}

// The rows take in all three kinds of lacing, both timestamp scales and both ways to write sizes,
// mixed across four files instead of tried in each combination.
INSTANTIATE_TEST_SUITE_P(
    CFeatures, OtherWriters,
    testing::Values(
        COtherWriterRow{"XiphLacing", 1000000, 1.0, false, ew::ELacing::xiph},
        COtherWriterRow{"EbmlLacingUnknownSizes", 1000000, 1.0, true, ew::ELacing::ebml},
        COtherWriterRow{"FixedLacingTenthMilliseconds", 100000, 1.0, false, ew::ELacing::fixed},
        COtherWriterRow{"TrackTimestampScale", 100000, 2.0, true, ew::ELacing::xiph}),
    [](const testing::TestParamInfo<COtherWriterRow> &row) { return row.param.name; });

// ---- Repair ----

// Where each block element of the file ends, by (track, time).
struct CBlockEnd {
    // Offset just past the element's last byte. A file cut to n bytes therefore holds the block
    // whole when end is at most n.
    uint64_t end;
    uint64_t track;
    int64_t time;
};

std::vector<CBlockEnd> block_ends(const readback::CFile &file)
{
    std::vector<CBlockEnd> ends;
    const std::vector<readback::CFileBlock> blocks = readback::blocks_of(file);
    // The block list and the walk over the clusters run side by side: the k-th SimpleBlock or
    // BlockGroup belongs to the k-th entry. This holds as long as blocks_of gives one entry for
    // each such element, in file order.
    size_t next = 0;
    for (const CElement &cluster : file.segment()->children) {
        if (cluster.id != kCluster) {
            continue;
        }
        for (const CElement &child : cluster.children) {
            if ((child.id == kSimpleBlock || child.id == kBlockGroup) && next < blocks.size()) {
                // For a BlockGroup this is the end of the whole group. A cut after the Block but
                // before its duration counts as a cut through the block.
                ends.push_back({child.end(), blocks[next].track, blocks[next].time});
                ++next;
            }
        }
    }
    return ends;
}

std::multiset<std::pair<uint64_t, int64_t>> blocks_in(const std::string &path)
{
    // A multiset, because a repair may place the blocks in other clusters or another order, while
    // a block written twice must still count as two. Only track and time are kept, not the bytes.
    std::multiset<std::pair<uint64_t, int64_t>> blocks;
    for (const readback::CFileBlock &block : readback::blocks_of(readback::parse_file(path))) {
        blocks.insert({block.track, block.time});
    }
    return blocks;
}

// Builds one large file for a whole suite, since making it for each test would be slow. The tests
// write their own files into the same directory and must leave whole.mkv and demo.mkv as they are,
// because later tests read them.
class Repair : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        dir_ = new CTempDir();
        // The demo's nine tracks and 20 s of PCM: four clusters.
        const CRun demo = run_mkvmux({"--quiet", "--demo", dir_->file("demo.mkv")});
        ASSERT_EQ(demo.status, 0) << demo.err;
        // The long sound track makes the file span several clusters, which the damage test needs
        // in order to have whole ones before and after the damage.
        write_file(dir_->file("tone.wav"), sample_wav(48000 * 20));
        const CRun whole = run_mkvmux({"--quiet", "-o", dir_->file("whole.mkv"),
                                       dir_->file("demo.mkv"), dir_->file("tone.wav")});
        ASSERT_EQ(whole.status, 0) << whole.err;
        // Kept in memory so that a test can cut or damage a copy without touching the file on the
        // disk.
        whole_ = new Bytes(read_file(dir_->file("whole.mkv")));
    }
    static void TearDownTestSuite()
    {
        delete whole_;
        delete dir_;
    }
    // Static because they are shared between test objects. They are valid from SetUpTestSuite to
    // TearDownTestSuite, and each suite built on this fixture, TrackOptionErrors too, makes and
    // deletes its own pair.
    static CTempDir *dir_;
    static Bytes *whole_;
};
CTempDir *Repair::dir_ = nullptr;
Bytes *Repair::whole_ = nullptr;

TEST_F(Repair, AFileCutAtAnyByteKeepsEveryCompleteBlockWithOneWarning)
{
    const readback::CFile file = readback::parse(*whole_);
    const std::vector<CBlockEnd> ends = block_ends(file);
    ASSERT_GT(ends.size(), 100u);
    const uint64_t first_cluster = file.segment()->child(kCluster)->position;
    constexpr int kCuts = 24;
    for (int i = 0; i <= kCuts; ++i) {
        // Spreads 25 cuts evenly over the file. For i = 0 the cut is one byte into the first
        // cluster; for i = 24 it is size - 1, so at least the last byte is missing and the head is
        // always whole. Multiplying before dividing keeps the integer steps even.
        const uint64_t cut = first_cluster + 1 + (whole_->size() - first_cluster - 2) * i / kCuts;
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        write_file(dir_->file("cut.mkv"), Bytes(whole_->begin(), whole_->begin() + cut));
        const CRun run = run_mkvmux({"-o", dir_->file("repaired.mkv"), dir_->file("cut.mkv")});
        std::multiset<std::pair<uint64_t, int64_t>> expected;
        for (const CBlockEnd &end : ends) {
            // What must survive is worked out from the whole file: the blocks that end at or
            // before the cut. A block cut in two is not expected, not even in part.
            if (end.end <= cut) {
                expected.insert({end.track, end.time});
            }
        }
        if (expected.empty()) {
            // Cut before its first complete block: nothing to mux.
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("cut.mkv: the input holds no packets"), std::string::npos)
                << run.err;
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        // Only warnings about the cut are counted, and there must be a single one, however many
        // blocks or clusters are lost.
        const std::vector<std::string> cut_warnings = lines_with(
            run.err, "mkvmux: warning: " + dir_->file("cut.mkv") + ": the file is cut short");
        ASSERT_EQ(cut_warnings.size(), 1u) << run.err;
        EXPECT_NE(cut_warnings[0].find("read up to byte "), std::string::npos);
        EXPECT_EQ(blocks_in(dir_->file("repaired.mkv")), expected);
        const readback::CFile repaired = readback::parse_file(dir_->file("repaired.mkv"));
        EXPECT_TRUE(repaired.complete) << repaired.problem;
        // The repaired file must have Cues of its own, whatever part of the input's was lost with
        // the cut.
        EXPECT_NE(repaired.segment()->child(kCues), nullptr);
    }
}

TEST_F(Repair, GarbageAfterALiveFileIsLeftOutWithOneWarning)
{
    // Written into a pipe: a live file, of unknown sizes and without Cues.
    const CRun live = run_mkvmux({"--quiet", "-o", "-", dir_->file("whole.mkv")});
    ASSERT_EQ(live.status, 0) << live.err;
    Bytes bytes(live.out.begin(), live.out.end());
    // The length of the intact part, which the warning further down has to name exactly.
    const size_t clean = bytes.size();
    for (int i = 0; i < 5000; ++i) {
        // A fixed pattern, so that a failure can be repeated: 11, 48, 85 and so on, modulo 256. As
        // 37 is odd, each byte value comes up once in 256 bytes, among them values that could
        // begin an element.
        bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    }
    write_file(dir_->file("garbage.mkv"), bytes);
    const CRun run = run_mkvmux({"-o", dir_->file("out.mkv"), dir_->file("garbage.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    // The count takes in all warnings, so the garbage and the missing Cues must be reported
    // together in one line.
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_NE(warnings[0].find("read up to byte " + std::to_string(clean)), std::string::npos)
        << warnings[0];
    // The live file was made from whole.mkv, so that file's blocks are the complete set: none lost
    // before the garbage and none read out of it.
    EXPECT_EQ(blocks_in(dir_->file("out.mkv")), blocks_in(dir_->file("whole.mkv")));
}

TEST_F(Repair, DamageInAClusterIsSkippedToTheNextCluster)
{
    const readback::CFile file = readback::parse(*whole_);
    std::vector<const CElement *> clusters = file.segment()->children_with(kCluster);
    ASSERT_GT(clusters.size(), 3u);
    // A cluster from the middle, so there are clusters both before and after it, and the reader
    // has to find its way back into the file.
    const CElement &damaged = *clusters[clusters.size() / 2];
    ASSERT_GT(damaged.children.size(), 4u);
    // The fourth child, so a few elements of the same cluster come before the damage and must be
    // kept. This is also the byte that the warning has to name.
    const uint64_t at = damaged.children[3].position;
    Bytes bytes = *whole_;
    // Six zeros cover the element's ID and the start of what follows it. A zero byte has no length
    // marker and cannot begin an ID, so the reader can tell neither what the element is nor where
    // it ends.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + 6), uint8_t{0});
    write_file(dir_->file("damaged.mkv"), bytes);
    const CRun run = run_mkvmux({"-o", dir_->file("out.mkv"), dir_->file("damaged.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_NE(warnings[0].find("damaged data at byte " + std::to_string(at) +
                               ": skipped to the next cluster; "),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(" s lost"), std::string::npos);

    std::multiset<std::pair<uint64_t, int64_t>> expected;
    for (const CBlockEnd &end : block_ends(file)) {
        // Kept are the blocks that end before the damage and those past the end of the damaged
        // cluster. What lies between is given up, including undamaged blocks, since reading goes
        // on only at the next cluster.
        if (end.end <= at || end.end > damaged.end()) {
            expected.insert({end.track, end.time});
        }
    }
    EXPECT_EQ(blocks_in(dir_->file("out.mkv")), expected);
}

TEST_F(Repair, AFileCutWithinItsHeadSaysWhere)
{
    const readback::CFile file = readback::parse(*whole_);
    const uint64_t tracks = file.segment()->child(kTracks)->position;
    // Twenty bytes into the track list, before any cluster. Without a full list there are no
    // tracks to mux, so unlike a cut among the clusters this is an error. The message names the
    // start of the list, not the byte of the cut.
    write_file(dir_->file("head.mkv"), Bytes(whole_->begin(), whole_->begin() + tracks + 20));
    const CRun run = run_mkvmux({"-o", dir_->file("out.mkv"), dir_->file("head.mkv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(dir_->file("head.mkv") +
                           ": the file is cut short within the track "
                           "list at byte " +
                           std::to_string(tracks)),
              std::string::npos)
        << run.err;
}

// ---- Track options ----

TEST_F(Repair, ListShowsEveryTrackAndTrackPicksThemInOrder)
{
    const CRun list = run_mkvmux({"--list", dir_->file("demo.mkv")});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(dir_->file("demo.mkv") + ": 9 tracks, 3 chapters"), std::string::npos)
        << list.out;
    // The line is matched with its spacing, so a change to the widths of the columns in the
    // listing must be made here too.
    EXPECT_NE(list.out.find("  2  video      H.264 320x240  und  \"Colour bars (H.264)\"  "
                            "0:00:03.000"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("  9  subtitles  SSA/ASS text  eng"), std::string::npos) << list.out;

    const CRun picked = run_mkvmux(
        {"-o", dir_->file("picked.mkv"), dir_->file("demo.mkv"), "--track", "6,1", "--name", "x"});
    ASSERT_EQ(picked.status, 0) << picked.err;
    const CMuxed out = read_muxed(dir_->file("picked.mkv"));
    ASSERT_EQ(out.tracks.size(), 2u);
    EXPECT_EQ(out.tracks[0].codec_id, "A_FLAC");
    EXPECT_EQ(out.tracks[1].codec_id, "V_VP8");
    EXPECT_EQ(out.tracks[0].text(id_of<KaxTrackName>()), "x");

    const CRun audio = run_mkvmux(
        {"-o", dir_->file("audio.mka"), dir_->file("demo.mkv"), "--no-video", "--no-subtitles"});
    ASSERT_EQ(audio.status, 0) << audio.err;
    const CMuxed audio_out = read_muxed(dir_->file("audio.mka"));
    ASSERT_EQ(audio_out.tracks.size(), 3u);
    EXPECT_EQ(audio_out.tracks[0].codec_id, "A_VORBIS");
    EXPECT_EQ(audio_out.tracks[2].codec_id, "A_MS/ACM");
}

// A faulty set of options with the words that must appear in the error. They are searched for as a
// part of the output, so a row may start with the name of the input or leave it out.
struct CTrackErrorRow {
    std::string name;
    std::vector<std::string> options;
    std::string message; // after "mkvmux: INPUT: "
};

// Takes the demo file from Repair and a parameter beside it. WithParamInterface is used because
// Repair already derives from testing::Test, and TestWithParam would bring in that base a second
// time.
class TrackOptionErrors : public Repair, public testing::WithParamInterface<CTrackErrorRow> {};

TEST_P(TrackOptionErrors, AreUsageErrorsNamingTheInput)
{
    std::vector<std::string> args = {"-o", dir_->file("x.mkv"), dir_->file("demo.mkv")};
    // The options follow the input on the command line because they apply to the input before
    // them.
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CRun run = run_mkvmux(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // The error has to come before the output is opened, so no file with that name may exist.
    EXPECT_FALSE(std::filesystem::exists(dir_->file("x.mkv")));
}

// In the first row track 3 exists, so the message must pick out 10. A zero and a repeated number
// are refused with the same words, as both make the list itself invalid. The last row is valid
// option by option but leaves nothing to mux.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackOptionErrors,
    testing::Values(
        CTrackErrorRow{"NumberPastTheTracks",
                       {"--track", "3,10"},
                       "demo.mkv: --track 10: the input has 9 tracks"},
        CTrackErrorRow{"NoNumber", {"--track", "0"}, "--track needs track numbers from 1"},
        CTrackErrorRow{"Twice", {"--track", "2,2"}, "--track needs track numbers from 1"},
        CTrackErrorRow{"NothingLeft",
                       {"--no-video", "--no-audio", "--no-subtitles"},
                       "demo.mkv: the track options leave none of its 9 tracks"}),
    [](const testing::TestParamInfo<CTrackErrorRow> &row) { return row.param.name; });

TEST(MatroskaCodecs, ACodecThePlugInCannotWriteIsListedAndLeftOutByTrack)
{
    const CTempDir dir;
    // Two tracks with one block each, of which only the first has a known codec. This shows that
    // one track that cannot be written does not keep the rest of the file from being listed.
    const Bytes file = ew::join(
        {ew::ebml_header(),
         ew::element(
             kSegment,
             ew::join(
                 {ew::element(kTracks,
                              ew::join({video_entry(1, "V_VP8"), video_entry(2, "V_QUANTUM")})),
                  ew::element(
                      kCluster,
                      ew::join(
                          {ew::uint_element(kClusterTimestamp, 0),
                           ew::element(kSimpleBlock, ew::block_payload(1, 0, 0x80, {frame(50, 1)})),
                           ew::element(kSimpleBlock,
                                       ew::block_payload(2, 0, 0x80, {frame(50, 2)}))}))}))});
    write_file(dir.file("odd.mkv"), file);
    const CRun list = run_mkvmux({"--list", dir.file("odd.mkv")});
    ASSERT_EQ(list.status, 0) << list.err;
    // The language eng is Matroska's default, as the entry gives none, and the dash stands for the
    // missing name. The 0.040 s are one frame at time 0 with the default duration of 40 ms.
    EXPECT_NE(list.out.find("  2  video      V_QUANTUM  eng  -  0:00:00.040 default  (cannot be "
                            "muxed: CodecID V_QUANTUM is none the plug-in can write"),
              std::string::npos)
        << list.out;
    const CRun refused = run_mkvmux({"-o", dir.file("x.mkv"), dir.file("odd.mkv")});
    EXPECT_EQ(refused.status, 1);
    // The advice is made from the tracks that can be written, here only track 1. The run after
    // this one follows it word for word and has to succeed.
    EXPECT_NE(refused.err.find("odd.mkv: track 2 (V_QUANTUM) cannot be muxed: CodecID V_QUANTUM "
                               "is none the plug-in can write (it takes only the codecs it "
                               "knows); leave it out with --track 1"),
              std::string::npos)
        << refused.err;
    const CRun kept = run_mkvmux({"-o", dir.file("x.mkv"), dir.file("odd.mkv"), "--track", "1"});
    EXPECT_EQ(kept.status, 0) << kept.err;
}

TEST(MatroskaCodecs, AWebmWebvttTrackKeepsItsKind)
{
    const CTempDir dir;
    // WebM keeps the parts of a cue in the block, one after the other: the identifier, a line for
    // the settings, which is empty here, and then the text.
    const Bytes cue = ew::element(
        kBlockGroup,
        ew::join({ew::element(kBlock, ew::block_payload(2, 0, 0, {text_bytes("id\n\nHi")})),
                  ew::uint_element(kBlockDuration, 900)}));
    const Bytes file = ew::join(
        {ew::ebml_header("webm"),
         ew::element(
             kSegment,
             ew::join(
                 {ew::element(kTracks, ew::join({video_entry(1, "V_VP8"),
                                                 track_entry(2, 0x11, "D_WEBVTT/CAPTIONS", {})})),
                  ew::element(kCluster,
                              ew::join({ew::uint_element(kClusterTimestamp, 0),
                                        ew::element(kSimpleBlock,
                                                    ew::block_payload(1, 0, 0x80, {frame(50, 1)})),
                                        cue}))}))});
    write_file(dir.file("captions.webm"), file);
    const CRun run = run_mkvmux({"-o", dir.file("out.webm"), dir.file("captions.webm")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed out = read_muxed(dir.file("out.webm"));
    ASSERT_EQ(out.tracks.size(), 2u);
    // The kind is part of the CodecID, so a captions track must not turn into plain subtitles on
    // the way.
    EXPECT_EQ(out.tracks[1].codec_id, "D_WEBVTT/CAPTIONS");
    ASSERT_EQ(out.tracks[1].blocks.size(), 1u);
    // The identifier and the empty settings line have to come out in their places, not only the
    // text.
    EXPECT_EQ(out.tracks[1].blocks[0].frame, text_bytes("id\n\nHi"));
}

TEST(MatroskaCodecs, AMatroskaFileIsRecognisedByItsContent)
{
    const CTempDir dir;
    const CRun demo = run_mkvmux({"--quiet", "--demo", dir.file("demo.webm")});
    ASSERT_EQ(demo.status, 0) << demo.err;
    // The same bytes under an extension that says nothing about Matroska, so the file can only be
    // known by its content.
    write_file(dir.file("recording.bin"), read_file(dir.file("demo.webm")));
    const CRun run = run_mkvmux({"-o", dir.file("out.webm"), dir.file("recording.bin")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The two tracks of the WebM demo show that the file was really read as such and not taken for
    // a single raw stream.
    EXPECT_EQ(read_muxed(dir.file("out.webm")).tracks.size(), 2u);
}

} // namespace

#endif

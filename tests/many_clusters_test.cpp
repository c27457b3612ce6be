// A long interleaved mux across many clusters, Matroska and WebM: every
// block lands in the cluster the cluster rule names, in order, with its
// bytes, flags and duration; every cue points at its block's cluster; both
// seek heads list what the file holds; the Duration is the last end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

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

// These repeat the muxer's limits for make_plan. The two fullness tests are strict: exactly 5 MiB
// of packet data, or a packet exactly 5000 ms after the cluster's timecode, does not yet make a
// cluster full. The key frame span is inclusive: 1000 ms is enough. After changing one, check that
// interleaved_packets still reaches both limits, which the test asserts.
constexpr int64_t kByteLimit = 5242880;
constexpr int64_t kTimeSpanMs = 5000;
constexpr int64_t kKeyFrameClusterSpanMs = 1000;
constexpr int64_t kLengthMs = 60000;

// The test only asks whether the value is webm, so built_module gets the same streams, chapters
// and plan as matroska and differs just in where its descriptor comes from.
enum class EMuxer { matroska, webm, built_module };

struct CMuxCase {
    const char *name;
    EMuxer muxer;
};

// GoogleTest finds this by argument lookup and prints the row's name for a failing case instead of
// the struct's raw bytes.
void PrintTo(const CMuxCase &row, std::ostream *out)
{
    *out << row.name;
}

// Stream indexes; WebM has only the first two.
constexpr int32_t kVideo = 0;
// These values must follow the order in which the test adds its streams, since packets are handed
// over by this index. make_plan uses the index plus one as the track number, and the sort uses it
// to order packets of equal time.
constexpr int32_t kAudio = 1;
constexpr int32_t kText = 2;
constexpr int32_t kSsa = 3;

// One block the file must hold.
struct CExpectedBlock {
    // An index into cluster_timecodes and into CFound's clusters, not a time or a file position.
    size_t cluster;
    uint64_t track;
    int64_t time;
    bool simple;
    bool keyframe;                    // SimpleBlocks: the key flag; BlockGroups: no ReferenceBlock
    std::optional<uint64_t> duration; // BlockGroups
    std::vector<uint8_t> frame;
};

// Prints the frame's size instead of its bytes, so that a failed comparison of a 250000-byte block
// stays readable.
std::ostream &operator<<(std::ostream &out, const CExpectedBlock &block)
{
    return out << (block.simple ? "SimpleBlock" : "BlockGroup") << " track " << block.track
               << " at " << block.time << " in cluster " << block.cluster << ", "
               << block.frame.size() << " bytes";
}

// Every field counts, the bytes included, so a single ASSERT_EQ per block covers its place, kind,
// flags, duration and content.
bool operator==(const CExpectedBlock &a, const CExpectedBlock &b)
{
    return a.cluster == b.cluster && a.track == b.track && a.time == b.time &&
           a.simple == b.simple && a.keyframe == b.keyframe && a.duration == b.duration &&
           a.frame == b.frame;
}

// The packets of the mux, in the order they are written, and what the file
// must make of them.
struct CPlan {
    std::vector<CPacketSpec> packets;
    // Holds one entry per cluster; the last is the timecode of the cluster still open while the
    // plan is made.
    std::vector<int64_t> cluster_timecodes;
    std::vector<CExpectedBlock> blocks;
    std::vector<std::pair<int64_t, size_t>> cues; // key frame time, cluster index
    int64_t end = 0;
    // These count the switches made by the limits alone; a switch by key frame is in neither. They
    // prove to the test that its packets really reach both limits.
    int byte_switches = 0;
    int time_switches = 0;
};

// The pattern alone repeats for indexes 256 apart, so the first four bytes are overwritten with
// the index, lowest byte first: index 258 starts 02 01 00 00. Two packets of one stream therefore
// always differ.
std::vector<uint8_t> payload(int32_t stream, int64_t index, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(index * 31 + static_cast<int64_t>(i) * 7 + stream);
    }
    for (size_t i = 0; i < std::min<size_t>(size, 4); ++i) {
        bytes[i] = static_cast<uint8_t>(index >> (8 * i));
    }
    return bytes;
}

std::vector<uint8_t> bytes_of(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// SSA times are in hundredths of a second: 3723450 ms gives 1:02:03.45. Anything finer is cut off,
// which loses nothing here because the subtitle times are whole multiples of 500 ms.
std::string ssa_time(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%02d:%02d.%02d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms / 10 % 100));
    return text;
}

// Video 25 fps with a key frame every 25 frames but for a 12 s group of
// pictures from 40 s (bulky between 10 s and 14 s, so that the byte limit
// closes clusters there and the time span in the long group), audio 50 packets a second, text
// subtitles every 2 s with an empty packet now and then, and SSA packets of two dialogue lines
// every 3 s.
std::vector<CPacketSpec> interleaved_packets(bool with_subtitles)
{
    struct CTimed {
        int64_t pts;
        int32_t stream;
        CPacketSpec packet;
    };
    std::vector<CTimed> all;
    auto add = [&](CPacketSpec packet) { all.push_back({packet.pts, packet.stream, packet}); };

    for (int64_t i = 0; i * 40 < kLengthMs; ++i) {
        const int64_t pts = i * 40;
        // 25 frames of 40 ms make one second, just the span after which a key frame may open a
        // cluster. The key frames from 41000 to 51000 are left out, so the group that starts at
        // 40000 lasts until 52000.
        const bool key = i % 25 == 0 && (pts <= 40000 || pts >= 52000);
        const bool bulky = pts >= 10000 && pts < 14000;
        // The key frame size wins over the bulky one. A bulky second holds 24 * 250000 + 50000 =
        // 6050000 bytes, more than the byte limit, so the limit is reached before the next key
        // frame.
        const size_t size = key ? 50000 : bulky ? 250000 : 2000 + static_cast<size_t>(i % 7) * 100;
        CPacketSpec packet;
        packet.stream = kVideo;
        packet.pts = pts;
        packet.data = payload(kVideo, i, size);
        packet.flags = key ? HOST_PACKET_FLAG_KEY : 0;
        packet.duration = 40;
        add(packet);
    }
    for (int64_t i = 0; i * 20 < kLengthMs; ++i) {
        CPacketSpec packet;
        packet.stream = kAudio;
        packet.pts = i * 20;
        packet.data = payload(kAudio, i, 300 + static_cast<size_t>(i % 5) * 10);
        // Audio packets carry the key flag too, so the flag alone does not tell a video key frame;
        // make_plan tests the stream as well.
        packet.flags = HOST_PACKET_FLAG_KEY;
        packet.duration = 20;
        add(packet);
    }
    if (with_subtitles) {
        for (int64_t i = 0; 500 + i * 2000 < kLengthMs; ++i) {
            CPacketSpec packet;
            packet.stream = kText;
            packet.pts = 500 + i * 2000;
            packet.data = bytes_of("Subtitle " + std::to_string(i));
            packet.subtitle_duration = 1500;
            add(packet);
            if (i % 3 == 1) {
                CPacketSpec empty;
                empty.stream = kText;
                empty.pts = packet.pts + 700;
                // Were an empty packet counted, the last one, at 57200, would move the plan's end
                // from 60000 to 117200.
                empty.subtitle_duration = 60000;
                add(empty);
            }
        }
        for (int64_t i = 0; 1000 + i * 3000 < kLengthMs; ++i) {
            const int64_t pts = 1000 + i * 3000;
            CPacketSpec packet;
            packet.stream = kSsa;
            packet.pts = pts;
            // The lines are separated by CRLF, with none after the second. They differ in layer
            // and length, and the second has a comma in its text, which must survive when
            // make_plan cuts the line at its third comma.
            packet.data = bytes_of("Dialogue: 0," + ssa_time(pts) + "," + ssa_time(pts + 2000) +
                                   ",Default,,0,0,0,,Line A " + std::to_string(i) + "\r\n" +
                                   "Dialogue: 1," + ssa_time(pts) + "," + ssa_time(pts + 1500) +
                                   ",Default,,0,0,0,,{\\i1}Line B, " + std::to_string(i));
            add(packet);
        }
    }
    // At equal times the order is video, audio, text, SSA, and the plan depends on it: at 1000 ms
    // the key frame opens the new cluster first, and the audio and SSA packets of that time follow
    // it in.
    std::stable_sort(all.begin(), all.end(), [](const CTimed &a, const CTimed &b) {
        return a.pts != b.pts ? a.pts < b.pts : a.stream < b.stream;
    });
    std::vector<CPacketSpec> packets;
    for (CTimed &timed : all) {
        packets.push_back(std::move(timed.packet));
    }
    return packets;
}

// The cluster rule and the routing, applied to the plan's packets.
CPlan make_plan(bool with_subtitles)
{
    CPlan plan;
    plan.packets = interleaved_packets(with_subtitles);
    // The first cluster is there before any packet. The key frame at 0 opens no second one,
    // because video_in_cluster is still false.
    plan.cluster_timecodes = {0};
    int64_t counted = 0;
    int64_t read_order = 0;
    // The video and audio ends so far, whether the open cluster holds video,
    // and the time of the last key frame that opened a cluster's video.
    int64_t media_end = 0;
    bool video_in_cluster = false;
    std::optional<int64_t> key_frame_cluster;
    for (const CPacketSpec &packet : plan.packets) {
        // This has to come before everything else in the loop: such a packet must not open a
        // cluster, add a block or move the end.
        if (packet.stream >= kText && packet.data.empty()) {
            continue; // an empty subtitle packet changes nothing
        }
        // The packet's own bytes are counted before the limits are tested, so the packet that
        // crosses the byte limit can itself open the next cluster.
        counted += static_cast<int64_t>(packet.data.size());
        const int64_t timecode = plan.cluster_timecodes.back();
        const bool key = packet.stream == kVideo && (packet.flags & HOST_PACKET_FLAG_KEY) != 0;
        // A key frame opens a cluster a second after the last one a key
        // frame opened; the byte and time limits close one at the next
        // packet that starts where nothing else plays.
        const bool by_key =
            key && video_in_cluster &&
            (!key_frame_cluster || packet.pts - *key_frame_cluster >= kKeyFrameClusterSpanMs);
        // After the key frame at 10000, the 21st bulky frame takes the count past the limit (21 *
        // 250000 = 5250000, even without the audio), so the frame at 10840 opens a cluster.
        const bool by_bytes = counted > kByteLimit;
        const bool full = by_bytes || packet.pts > timecode + kTimeSpanMs;
        // Only a full cluster waits for running video and audio to end; a key frame does not. In
        // the long group the cluster of 40000 is full at the audio packet of 45020, but the video
        // frame of 45000 plays until 45040, so the switch comes with the frame at 45040. The next
        // one follows at 50080.
        if (by_key || (full && media_end <= packet.pts)) {
            if (!by_key) {
                // When both limits are passed at once, the switch counts as one by bytes.
                ++(by_bytes ? plan.byte_switches : plan.time_switches);
            }
            // The bytes of the packet that opens a cluster are dropped here as well; the new count
            // starts with the packet after it.
            counted = 0;
            video_in_cluster = false;
            plan.cluster_timecodes.push_back(packet.pts);
        }
        if (packet.stream == kVideo) {
            // Only a key frame that is its cluster's first video moves this time. The frame at
            // 10840 is no key frame, so the time stays 10000 and the key frame at 11000 is a full
            // second later and opens a cluster.
            if (key && !video_in_cluster) {
                key_frame_cluster = packet.pts;
            }
            video_in_cluster = true;
        }
        if (packet.stream == kVideo || packet.stream == kAudio) {
            // Subtitles are left out: a text shown for 1500 ms would otherwise hold a full cluster
            // open through many audio and video packets.
            media_end = std::max(media_end, packet.pts + packet.duration);
        }
        // Taken after the switch, so a packet that opened a cluster belongs to the new one.
        const size_t cluster = plan.cluster_timecodes.size() - 1;
        const uint64_t track = static_cast<uint64_t>(packet.stream) + 1;
        int64_t duration = 0;
        switch (packet.stream) {
        case kVideo:
            duration = packet.duration;
            plan.blocks.push_back({cluster, track, packet.pts, false,
                                   (packet.flags & HOST_PACKET_FLAG_KEY) != 0, duration,
                                   packet.data});
            if (packet.flags & HOST_PACKET_FLAG_KEY) {
                plan.cues.emplace_back(packet.pts, cluster);
            }
            break;
        case kAudio:
            duration = packet.duration;
            // Audio blocks carry no duration of their own, yet the packet's length still counts
            // towards the plan's end below.
            plan.blocks.push_back(
                {cluster, track, packet.pts, true, true, std::nullopt, packet.data});
            break;
        case kText:
            // Text packets state their length in subtitle_duration; interleaved_packets leaves
            // their duration field unset.
            duration = packet.subtitle_duration;
            plan.blocks.push_back({cluster, track, packet.pts, false, true, duration, packet.data});
            break;
        default: {
            const std::string text(packet.data.begin(), packet.data.end());
            const std::string line_b = text.substr(text.find("\r\n") + 2);
            const std::string a = text.substr(0, text.find("\r\n"));
            // The layers and lengths repeat what interleaved_packets writes into the two lines, so
            // change them together.
            for (const auto &[line, layer, length] :
                 {std::tuple{a, 0, 2000}, std::tuple{line_b, 1, 1500}}) {
                size_t after = 0;
                for (int comma = 0; comma < 3; ++comma) {
                    // Three passes step over the layer, start and end fields, each search resuming
                    // after the comma found before. What remains starts at the style name.
                    after = line.find(',', after) + 1;
                }
                // The read order runs on through the whole mux, two numbers per packet. Line A of
                // the second packet becomes "2,0,Default,,0,0,0,,Line A 1", and its line B takes
                // number 3 and layer 1.
                const std::string frame = std::to_string(read_order++) + "," +
                                          std::to_string(layer) + "," + line.substr(after);
                plan.blocks.push_back(
                    {cluster, track, packet.pts, false, true, length, bytes_of(frame)});
            }
            // The longer of the two lines decides where the packet ends.
            duration = 2000;
        }
        }
        // A maximum is needed because a subtitle can outlast packets that start after it. With
        // this data all the streams end at 60000.
        plan.end = std::max(plan.end, packet.pts + duration);
    }
    return plan;
}

// What the file holds, read back.
struct CFound {
    std::vector<const CElement *> clusters;
    std::vector<int64_t> cluster_timecodes;
    std::vector<CExpectedBlock> blocks;
};

CFound read_clusters(const CElement &segment)
{
    CFound found;
    for (const CElement *cluster : segment.children_with(id_of<KaxCluster>())) {
        const size_t index = found.clusters.size();
        found.clusters.push_back(cluster);
        // A cluster without a timecode gets -1, which no planned cluster has, so the comparison
        // fails instead of mistaking it for a cluster at 0.
        const CElement *timecode = cluster->child(id_of<KaxClusterTimecode>());
        const int64_t base =
            timecode != nullptr ? static_cast<int64_t>(timecode->uint_value()) : -1;
        found.cluster_timecodes.push_back(base);
        for (const CElement &child : cluster->children) {
            CExpectedBlock block{index, 0, 0, false, false, std::nullopt, {}};
            readback::CBlockView view;
            if (child.id == id_of<KaxSimpleBlock>()) {
                view = readback::decode_block(child);
                block.simple = true;
                block.keyframe = view.keyframe;
                // The checks in this function are EXPECTs because GoogleTest's ASSERT macros need
                // a function that returns void.
                EXPECT_FALSE(view.discardable);
            } else if (child.id == id_of<KaxBlockGroup>()) {
                const CElement *inner = child.child(id_of<KaxBlock>());
                if (inner == nullptr) {
                    ADD_FAILURE() << "BlockGroup without Block at " << child.position;
                    // The block is left out of the result, so the test's comparison of block
                    // counts fails as well.
                    continue;
                }
                view = readback::decode_block(*inner);
                if (const CElement *duration = child.child(id_of<KaxBlockDuration>())) {
                    block.duration = duration->uint_value();
                }
                block.keyframe = child.child(id_of<KaxReferenceBlock>()) == nullptr;
            } else {
                continue;
            }
            EXPECT_FALSE(view.invisible);
            EXPECT_EQ(view.lacing, 0);
            block.track = view.track;
            // A block stores its time relative to its cluster, while the plan holds absolute
            // times.
            block.time = base + view.timecode;
            block.frame = std::move(view.frame);
            found.blocks.push_back(std::move(block));
        }
    }
    return found;
}

using readback::seek_entries;

const MuxerDescriptor *descriptor_for(EMuxer muxer)
{
    switch (muxer) {
    case EMuxer::webm:
        return harness::webm();
    case EMuxer::built_module:
        return harness::loaded_descriptor(false);
    default:
        return harness::matroska();
    }
}

class ManyClusters : public testing::TestWithParam<CMuxCase> {};

TEST_P(ManyClusters, EveryBlockCueAndSeekEntryIsWhereTheRulesPutIt)
{
    const EMuxer muxer = GetParam().muxer;
    const bool webm = muxer == EMuxer::webm;
    const MuxerDescriptor *descriptor = descriptor_for(muxer);
    ASSERT_NE(descriptor, nullptr);
    harness::COutput output(descriptor);
    if (webm) {
        output.add_video(HOST_CODEC_VP8, 640, 360);
        HostStream &audio = output.add_audio(HOST_CODEC_VORBIS, 48000, 2);
        output.set_config(audio, readback::unhex("02 01 01 01 03 05"));
    } else {
        HostStream &video = output.add_video(HOST_CODEC_H264, 640, 360);
        output.set_config(video, readback::unhex("01 64 00 1F FF E1 00 07 67 64 00 1F AC D9 40"
                                                 "01 00 04 68 EE 3C 80"));
        output.add_audio(HOST_CODEC_MP3, 48000, 2);
        // Added third and fourth to match kText and kSsa. The WebM case has neither, which is why
        // its plan is made without subtitles.
        output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
        HostStream &ssa = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
        output.set_config(ssa, bytes_of("[Script Info]\r\nScriptType: v4.00+\r\n\r\n"
                                        "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize\r\n"
                                        "Style: Default,Arial,20\r\n\r\n[Events]\r\n"
                                        "Format: Layer, Start, End, Style, Name, MarginL, "
                                        "MarginR, MarginV, Effect, Text\r\n"));
        // With chapters the file gets a Chapters element, which the main seek head is then
        // expected to list.
        output.add_chapter(0, 1, 1000, 0, "Start");
        output.add_chapter(1, 1, 1000, 15000, "Middle");
    }
    const CPlan plan = make_plan(!webm);
    // These checks guard the test data, not the muxer. The plan has 4560 packets with subtitles
    // and 4500 without, and 55 clusters, four of them opened by the byte limit and two by the time
    // limit.
    ASSERT_GT(plan.packets.size(), 4000u);
    ASSERT_GT(plan.cluster_timecodes.size(), 10u);
    ASSERT_GT(plan.byte_switches, 0);
    ASSERT_GT(plan.time_switches, 0);

    ASSERT_EQ(output.header(), 0);
    // Reset after the header, so the zero reports wanted after the trailer concern the packets and
    // the trailer.
    harness::reset_sink();
    for (size_t i = 0; i < plan.packets.size(); ++i) {
        ASSERT_EQ(output.packet(plan.packets[i]), 0) << "packet " << i;
    }
    ASSERT_EQ(output.trailer(), 0);
    EXPECT_EQ(harness::sink_state().reports, 0);

    const std::vector<uint8_t> bytes = output.bytes();
    const readback::CFile file = readback::parse(bytes);
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *segment = file.segment();
    ASSERT_NE(segment, nullptr);
    EXPECT_FALSE(segment->unknown_size);
    EXPECT_EQ(segment->end(), bytes.size());
    const uint64_t data_start = file.segment_data_start();
    // Matroska counts seek and cue positions from the start of the segment's data, not from the
    // start of the file.
    auto relative = [&](const CElement *element) { return element->position - data_start; };

    // Blocks: each in its cluster, in write order, with its bytes.
    const CFound found = read_clusters(*segment);
    EXPECT_EQ(found.cluster_timecodes, plan.cluster_timecodes);
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(found.blocks.size(), plan.blocks.size());
    for (size_t i = 0; i < plan.blocks.size(); ++i) {
        ASSERT_EQ(found.blocks[i], plan.blocks[i]) << "block " << i;
    }

    // Cues: one per video key frame, at its cluster.
    const CElement *cues = segment->child(id_of<KaxCues>());
    ASSERT_NE(cues, nullptr);
    const std::vector<const CElement *> points = cues->children_with(id_of<KaxCuePoint>());
    ASSERT_EQ(points.size(), plan.cues.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const CElement *time = points[i]->child(id_of<KaxCueTime>());
        const CElement *track =
            points[i]->find({id_of<KaxCueTrackPositions>(), id_of<KaxCueTrack>()});
        const CElement *position =
            points[i]->find({id_of<KaxCueTrackPositions>(), id_of<KaxCueClusterPosition>()});
        ASSERT_TRUE(time != nullptr && track != nullptr && position != nullptr) << i;
        EXPECT_EQ(time->uint_value(), static_cast<uint64_t>(plan.cues[i].first)) << i;
        // Only video gets cues, although every audio packet is flagged key too.
        EXPECT_EQ(track->uint_value(), 1u) << i;
        EXPECT_EQ(position->uint_value(), relative(found.clusters.at(plan.cues[i].second))) << i;
    }

    // Seek heads: the main one in the reserved space, the cluster one last.
    const std::vector<const CElement *> seek_heads = segment->children_with(id_of<KaxSeekHead>());
    ASSERT_EQ(seek_heads.size(), webm ? 1u : 2u);
    EXPECT_EQ(&segment->children.front(), seek_heads[0]);
    // The whole list is compared below, so the order of the entries matters and an extra or
    // missing one fails.
    std::vector<std::pair<uint32_t, uint64_t>> main = {
        {id_of<KaxInfo>(), relative(segment->child(id_of<KaxInfo>()))},
        {id_of<KaxTracks>(), relative(segment->child(id_of<KaxTracks>()))}};
    if (!webm) {
        main.emplace_back(id_of<KaxChapters>(), relative(segment->child(id_of<KaxChapters>())));
    }
    // The Tags holding every track's statistics.
    main.emplace_back(id_of<KaxTags>(), relative(segment->child(id_of<KaxTags>())));
    // The main seek head names just the first cluster; in Matroska the second seek head lists them
    // all.
    main.emplace_back(id_of<KaxCluster>(), relative(found.clusters.front()));
    main.emplace_back(id_of<KaxCues>(), relative(cues));
    if (!webm) {
        main.emplace_back(id_of<KaxSeekHead>(), relative(seek_heads[1]));
        std::vector<std::pair<uint32_t, uint64_t>> every_cluster;
        for (const CElement *cluster : found.clusters) {
            every_cluster.emplace_back(id_of<KaxCluster>(), relative(cluster));
        }
        EXPECT_EQ(seek_entries(*seek_heads[1]), every_cluster);
        EXPECT_EQ(&segment->children.back(), seek_heads[1]);
    }
    EXPECT_EQ(seek_entries(*seek_heads[0]), main);

    const CElement *duration = segment->find({id_of<KaxInfo>(), id_of<KaxDuration>()});
    ASSERT_NE(duration, nullptr);
    // An exact comparison works because the end is a whole number of milliseconds that a
    // floating-point value holds without rounding.
    EXPECT_EQ(duration->float_value(), static_cast<double>(plan.end));
}

// GoogleTest makes test names out of the row names, so they must be distinct and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ManyClusters,
    testing::Values(CMuxCase{"Matroska", EMuxer::matroska}, CMuxCase{"Webm", EMuxer::webm},
                    CMuxCase{"MatroskaFromTheBuiltModule", EMuxer::built_module}),
    [](const testing::TestParamInfo<CMuxCase> &row) { return std::string(row.param.name); });

} // namespace

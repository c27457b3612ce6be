// A recording cut short as a user lives it: a host muxes 20 s of VP9 and
// Opus into a WebM file, flushing after every packet, and is killed by
// SIGKILL at 20 points of the mux. mkvmux repairs each cut file: the
// repaired file is complete, holds every packet the host had handed over
// before it died (the block being written may be lost) and nothing else,
// and mediainfo reads it with that many frames. With
// MKVMUX_CUT_RECORDINGS=FOLDER the repaired files and a manifest of them go
// to FOLDER, for the browsers' check (conformance/mkvmux_repair_check.js).
#ifndef MKVMUX_NOT_BUILT

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mediainfo.h"
#include "tests/support/mkvmux/harness.h"
#include "tests/support/mux_harness.h"
#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/video_encoders.h"

namespace {

using namespace mkvmux_test;

// Plays one fixed list of packets many times over and checks what can be saved from each copy that
// breaks off. record() first plays the list in full into a discarding output, just to count the
// writes, and then in forked child processes that die at a chosen write. A child sends each
// packet's index through a pipe once it is flushed, so the parent knows what the repaired file
// must hold. The full run has to come first: it yields the kill points and leaves the list ready
// for the children to inherit.
constexpr int kKills = 20;
constexpr int kFps = 25;
constexpr int kSeconds = 20;
constexpr int kSampleRate = 48000;
// Lies below every packet index, so the caller's check for last >= 0 fails when no pipe could be
// made and when no packet was reported.
constexpr int32_t kNoPacketYet = -1;

struct CHostPacket {
    int32_t stream;
    synthetic_media::CEncodedPacket packet;
};

struct CRecording {
    Bytes opus_head;
    std::vector<CHostPacket> packets; // in the order the host hands them over
};

const CRecording &recording()
{
    // Made on the first call and kept until the process ends. A forked child inherits the finished
    // list, so index i names the same packet there as in the parent.
    static const CRecording made = [] {
        synthetic_media::CVideoSpec video;
        video.fps = kFps;
        video.frames = kFps * kSeconds;
        video.key_interval = kFps;
        synthetic_media::CAudioSpec audio;
        audio.sample_rate = kSampleRate;
        audio.samples = int64_t{kSampleRate} * kSeconds;
        const synthetic_media::CEncodedStream vp9 = synthetic_media::encode_vp9(video);
        const synthetic_media::CEncodedStream opus = synthetic_media::encode_opus(audio);
        CRecording out;
        out.opus_head = opus.config;
        size_t v = 0;
        size_t a = 0;
        // Merges the two streams by time until both are used up. On equal times the picture goes
        // first: of a picture and an Opus packet both at 40 ms, the picture is handed over before.
        while (v < vp9.packets.size() || a < opus.packets.size()) {
            const bool video_next =
                a == opus.packets.size() ||
                (v < vp9.packets.size() && vp9.packets[v].pts_ms <= opus.packets[a].pts_ms);
            out.packets.push_back(video_next ? CHostPacket{0, vp9.packets[v++]}
                                             : CHostPacket{1, opus.packets[a++]});
        }
        return out;
    }();
    return made;
}

// The write counts between which the kills are placed. A run that fails early leaves
// before_trailer at 0, which the test's first comparison catches.
struct CWrites {
    int64_t after_header = 0;
    int64_t before_trailer = 0;
};

// Muxes the recording into output; on_packet(i) runs after packet i.
template <typename OnPacket> CWrites record(HostByteOutput *output, OnPacket on_packet)
{
    CWrites writes;
    harness::COutput host(harness::webm());
    host.use_output(output);
    // Streams are numbered in the order they are added, which must match CHostPacket::stream: 0
    // for the video, 1 for the audio.
    host.add_video(HOST_CODEC_VP9, 320, 240);
    HostStream &audio = host.add_audio(HOST_CODEC_OPUS, kSampleRate, 2);
    host.set_config(audio, recording().opus_head);
    if (host.header() != 0) {
        return writes;
    }
    writes.after_header = host_output_write_count(output);
    const std::vector<CHostPacket> &packets = recording().packets;
    for (size_t i = 0; i < packets.size(); ++i) {
        const synthetic_media::CEncodedPacket &p = packets[i].packet;
        if (host.packet(packets[i].stream, p.pts_ms, p.data, p.key ? HOST_PACKET_FLAG_KEY : 0u,
                        p.duration_ms) != 0) {
            return writes;
        }
        // The flush has to come before the report: a packet still in a buffer when the host dies
        // would otherwise count as handed over.
        host_flush(output);
        on_packet(static_cast<int32_t>(i));
    }
    writes.before_trailer = host_output_write_count(output);
    host.trailer();
    return writes;
}

// A host that dies by SIGKILL at write kill_at of its output file; the
// last packet whose write_packet returned.
int32_t killed_host(const std::string &path, int64_t kill_at)
{
    int progress[2];
    if (pipe(progress) != 0) {
        return kNoPacketYet;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(progress[0]);
        HostByteOutput *output = host_output_open_file(path.c_str());
        if (output == nullptr) {
            _exit(2);
        }
        // Set before record() starts, so the header's writes count too and kill_at means the same
        // as in the counting run.
        host_output_kill_at_write(output, kill_at);
        record(output, [&](int32_t index) {
            if (write(progress[1], &index, sizeof index) != sizeof index) {
                _exit(3);
            }
        });
        _exit(0);
    }
    // The parent's own copy of the write end must go, or read() would never see the end of the
    // pipe and the loop below would hang.
    close(progress[1]);
    int32_t last = kNoPacketYet;
    int32_t index = 0;
    // Reads until the child's death closes the pipe. Draining it before waitpid keeps the child
    // from blocking on a full pipe while the parent waits.
    while (read(progress[0], &index, sizeof index) == sizeof index) {
        last = index;
    }
    close(progress[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the host was not killed";
    return last;
}

using CPacketKey = std::tuple<size_t, int64_t, Bytes>; // track, ms, payload

// Counts, duration and end times come from the file as read back, the rest from the recording's
// fixed settings. The caller must have checked that there are two tracks, and name goes in
// unescaped, so it must hold no quote or backslash.
std::string manifest_entry(const std::string &name, const CMuxed &muxed)
{
    const size_t video = muxed.tracks[0].blocks.size();
    const size_t audio = muxed.tracks[1].blocks.size();
    // A track ends when its last block does: a last picture at 19960 ms plus 1000 / 25 = 40 ms
    // gives 20000. A track without blocks ends at 0.
    const auto end_of = [](const CMuxedTrack &track, int64_t last) {
        return track.blocks.empty() ? 0 : track.blocks.back().time + last;
    };
    char text[1024];
    std::snprintf(text, sizeof text,
                  "{\"name\": \"%s\", \"container\": \"WebM\", \"duration_ms\": %lld, "
                  "\"clusters\": [], \"tracks\": ["
                  "{\"type\": \"Video\", \"codec_id\": \"V_VP9\", \"packets\": %zu, "
                  "\"first_ms\": 0, \"end_ms\": %lld, \"frame_ms\": 40, \"width\": 320, "
                  "\"height\": 240, \"fps\": %d}, "
                  "{\"type\": \"Audio\", \"codec_id\": \"A_OPUS\", \"packets\": %zu, "
                  "\"first_ms\": 0, \"end_ms\": %lld, \"frame_ms\": 20, \"channels\": 2, "
                  "\"speaker_pitches_hz\": [440, 550], "
                  "\"sampling_rate\": %d}]}",
                  name.c_str(), static_cast<long long>(muxed.duration), video,
                  static_cast<long long>(end_of(muxed.tracks[0], 1000 / kFps)), kFps, audio,
                  static_cast<long long>(end_of(muxed.tracks[1], 20)), kSampleRate);
    return text;
}

TEST(CutRecording, EachCutFileRepairedHoldsEveryPacketHandedOverAndReadsInMediainfo)
{
    const std::string missing = mediainfo::unavailable();
    ASSERT_TRUE(missing.empty()) << missing;
    // The kill points taken from this run hold only as long as the file output makes the same
    // writes as the discarding one.
    const CWrites writes = record(host_output_open_discard(), [](int32_t) {});
    ASSERT_GT(writes.before_trailer, writes.after_header);
    const char *folder = std::getenv("MKVMUX_CUT_RECORDINGS");
    const CTempDir dir;
    const std::vector<CHostPacket> &packets = recording().packets;
    std::vector<std::string> entries;
    for (int kill = 1; kill <= kKills; ++kill) {
        // Spreads the kills evenly between the two counts and never on either of them. With 10
        // writes after the header and 2110 before the trailer, kill 1 falls at 10 + 2100 * 1 / 21
        // = 110 and kill 20 at 2010. Dividing before multiplying would round kill / 21 down to 0.
        const int64_t kill_at = writes.after_header +
                                (writes.before_trailer - writes.after_header) * kill / (kKills + 1);
        SCOPED_TRACE("killed at write " + std::to_string(kill_at));
        const std::string cut = dir.file("cut.webm");
        const int32_t last = killed_host(cut, kill_at);
        ASSERT_GE(last, 0);
        const std::string name = "repaired-" + std::to_string(kill) + ".webm";
        const std::string repaired =
            folder != nullptr ? std::string(folder) + "/" + name : dir.file(name);
        if (folder != nullptr) {
            std::filesystem::copy_file(
                cut, std::string(folder) + "/cut-" + std::to_string(kill) + ".webm",
                std::filesystem::copy_options::overwrite_existing);
        }
        const CRun run = run_mkvmux({"-o", repaired, cut});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
        ASSERT_EQ(warnings.size(), 1u) << run.err;
        EXPECT_NE(warnings[0].find(cut + ": the file "), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(": read up to byte "), std::string::npos) << warnings[0];

        const CMuxed muxed = read_muxed(repaired);
        ASSERT_TRUE(muxed.file.complete) << muxed.file.problem;
        ASSERT_EQ(muxed.tracks.size(), 2u);
        // A multiset keeps duplicates, so the count of 1 asked for below fails for a packet
        // written twice as well as for one that is gone.
        std::multiset<CPacketKey> in_file;
        for (size_t track = 0; track < 2; ++track) {
            for (const CMuxedBlock &block : muxed.tracks[track].blocks) {
                in_file.insert({track, block.time, block.frame});
            }
        }
        for (int32_t i = 0; i <= last; ++i) {
            const CPacketKey key{static_cast<size_t>(packets[i].stream), packets[i].packet.pts_ms,
                                 packets[i].packet.data};
            ASSERT_EQ(in_file.count(key), 1u) << "packet " << i << " was handed over before "
                                              << "the kill and is not in the repaired file";
        }
        // Indices 0 to last make last + 1 packets, and one more may have reached the file before
        // its report was sent. With last = 99 the file may hold up to 101 blocks.
        EXPECT_LE(in_file.size(), static_cast<size_t>(last) + 2);

        const mediainfo::CReport report = mediainfo::run("--Output=JSON " + repaired);
        ASSERT_TRUE(report.exited_normally());
        EXPECT_EQ(report.count("\"Format\": \"WebM\""), 1) << report.json;
        // The video's frame count, in its track and in the general part.
        EXPECT_EQ(report.count("\"FrameCount\": \"" +
                               std::to_string(muxed.tracks[0].blocks.size()) + "\""),
                  2)
            << report.json;
        EXPECT_EQ(report.count("\"@type\": \"Audio\""), 1) << report.json;
        entries.push_back(manifest_entry(name, muxed));
        // Stops at the first kill that failed a check; the manifest below still lists the files up
        // to it.
        if (HasFailure()) {
            break;
        }
    }
    if (folder != nullptr) {
        std::ofstream manifest(std::string(folder) + "/manifest.json");
        manifest << "{\"files\": [\n";
        for (size_t i = 0; i < entries.size(); ++i) {
            manifest << entries[i] << (i + 1 < entries.size() ? ",\n" : "\n");
        }
        manifest << "]}\n";
    }
}

} // namespace

#endif

// A host killed at any moment: a test host muxes to a file output, flushing
// after every packet, and dies by SIGKILL at 50 writes spread over the mux
// and at every write of the trailer. Every file reads (with the libebml and
// libmatroska reader and with mediainfo) up to its last block, and every
// packet the host had handed over before it died is in it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mediainfo.h"
#include "tests/support/mux_harness.h"

using readback::CElement;
using readback::id_of;
using namespace libmatroska;

namespace {

constexpr int kKillsDuringPackets = 50;
constexpr int64_t kFrameMs = 40;
constexpr int64_t kLengthMs = 20000;
// One below the first index, so with no packet reported the check over 0..last_returned runs zero
// times and the block limit last_returned + 2 comes to 1.
constexpr int32_t kNoPacketYet = -1;

using CBlockKey = std::pair<uint64_t, int64_t>; // track, absolute time

struct CScriptPacket {
    int32_t stream;
    int64_t pts;
    std::vector<uint8_t> data;
    uint32_t flags;
};

// The result depends on nothing but the constants, so the parent and the forked host build the
// same list and an index sent through the pipe means the same packet to both. It holds 1000
// packets, video and audio in turn, with the audio 10 ms after its video frame.
std::vector<CScriptPacket> script()
{
    std::vector<CScriptPacket> packets;
    for (int64_t pts = 0; pts < kLengthMs; pts += kFrameMs) {
        const bool key = pts % 1000 == 0;
        packets.push_back({0, pts, std::vector<uint8_t>(key ? 2000 : 500, uint8_t(pts)),
                           key ? HOST_PACKET_FLAG_KEY : 0u});
        packets.push_back({1, pts + 10, std::vector<uint8_t>(120, 0x33), 0});
    }
    return packets;
}

// Xiph lacing again: 2 stands for three headers, 30 and 5 are the sizes of the first two, and the
// remaining 3 bytes are the third. The whole is 41 bytes long.
std::vector<uint8_t> vorbis_config()
{
    std::vector<uint8_t> config = {0x02, 30, 5};
    config.resize(config.size() + 30 + 5 + 3, 0x01);
    return config;
}

struct CWriteCounts {
    int64_t after_header = 0;
    int64_t before_trailer = 0;
    int64_t after_trailer = 0;
};

// Muxes the script to `output`. `on_packet(i)` runs after packet i returned;
// the counts say how many writes the output had seen at each stage.
template <typename OnPacket> CWriteCounts mux(HostByteOutput *output, bool webm, OnPacket on_packet)
{
    CWriteCounts counts;
    harness::COutput host(webm ? harness::webm() : harness::matroska());
    host.use_output(output);
    HostStream &video = host.add_video(HOST_CODEC_VP8, 320, 240);
    host.set_config(host.add_audio(HOST_CODEC_VORBIS), vorbis_config());
    // Tags of the file and of a track, which the trailer rewrites with the
    // statistics.
    host.set_format_option("title", "Killed");
    host.set_format_option("tag:1", "ARTIST=Somebody");
    host.set_metadata(video, "tag:1", "COMMENT=the picture");
    if (host.header() != 0) {
        return counts;
    }
    counts.after_header = host_output_write_count(output);
    const std::vector<CScriptPacket> packets = script();
    for (size_t i = 0; i < packets.size(); ++i) {
        const CScriptPacket &packet = packets[i];
        if (host.packet(packet.stream, packet.pts, packet.data, packet.flags, kFrameMs) != 0) {
            return counts;
        }
        host_flush(output);
        on_packet(static_cast<int32_t>(i));
    }
    counts.before_trailer = host_output_write_count(output);
    host.trailer();
    counts.after_trailer = host_output_write_count(output);
    return counts;
}

std::vector<CBlockKey> block_keys(const readback::CFile &file)
{
    std::vector<CBlockKey> blocks;
    for (const readback::CFileBlock &block : readback::blocks_of(file)) {
        blocks.emplace_back(block.track, block.time);
    }
    return blocks;
}

struct CKilledRun {
    bool killed = false;
    int32_t last_returned = kNoPacketYet; // the last packet whose write_packet returned
};

// Forks a host that dies at write `kill_at` of its output file.
CKilledRun run_killed(const std::string &path, bool webm, int64_t kill_at)
{
    CKilledRun run;
    int progress[2];
    if (pipe(progress) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(progress[0]);
        HostByteOutput *output = host_output_open_file(path.c_str());
        if (output == nullptr) {
            _exit(2);
        }
        host_output_kill_at_write(output, kill_at);
        mux(output, webm, [&](int32_t index) {
            if (write(progress[1], &index, sizeof index) != sizeof index) {
                _exit(3);
            }
        });
        _exit(0);
    }
    close(progress[1]);
    int32_t index = 0;
    while (read(progress[0], &index, sizeof index) == sizeof index) {
        run.last_returned = index;
    }
    close(progress[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return run;
}

class KilledHost : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override
    {
        const std::string missing = mediainfo::unavailable();
        ASSERT_TRUE(missing.empty()) << missing;
        char pattern[] = "/tmp/matroskaenc-killed-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }
    std::string folder_;
};

TEST_P(KilledHost, FileReadsUpToItsLastBlockAndHoldsEveryPacketHandedOver)
{
    const bool webm = GetParam();
    const std::string path = folder_ + (webm ? "/killed.webm" : "/killed.mkv");
    const CWriteCounts counts = mux(host_output_open_discard(), webm, [](int32_t) {});
    ASSERT_GT(counts.before_trailer, counts.after_header);
    ASSERT_GT(counts.after_trailer, counts.before_trailer);

    std::vector<int64_t> kill_points;
    for (int i = 1; i <= kKillsDuringPackets; ++i) {
        kill_points.push_back(counts.after_header + (counts.before_trailer - counts.after_header) *
                                                        i / (kKillsDuringPackets + 1));
    }
    for (int64_t write = counts.before_trailer + 1; write <= counts.after_trailer; ++write) {
        kill_points.push_back(write);
    }

    const std::vector<CScriptPacket> packets = script();
    for (const int64_t kill_at : kill_points) {
        SCOPED_TRACE("killed at write " + std::to_string(kill_at) + " of " +
                     std::to_string(counts.after_trailer));
        const CKilledRun run = run_killed(path, webm, kill_at);
        ASSERT_TRUE(run.killed) << "the host was not killed";

        const readback::CFile file = readback::parse_file(path);
        ASSERT_NE(file.segment(), nullptr) << file.problem;
        const std::vector<CBlockKey> read = block_keys(file);
        std::set<CBlockKey> in_file(read.begin(), read.end());
        for (int32_t i = 0; i <= run.last_returned; ++i) {
            const CBlockKey key{static_cast<uint64_t>(packets[i].stream + 1), packets[i].pts};
            ASSERT_EQ(in_file.count(key), 1u)
                << "packet " << i << " was handed over and is not in the file";
        }
        // Nothing but whole blocks of the script: at most the packet that was
        // being written when the host died comes on top.
        EXPECT_LE(read.size(), static_cast<size_t>(run.last_returned + 2));
        // The Tags hold the host's tags first, whatever the trailer had done.
        const CElement *tags = file.segment()->child(id_of<KaxTags>());
        ASSERT_NE(tags, nullptr) << readback::dump(file);
        const CElement *simple = tags->find({id_of<KaxTag>(), id_of<KaxTagSimple>()});
        ASSERT_NE(simple, nullptr) << readback::dump(*tags);
        EXPECT_EQ(simple->child(id_of<KaxTagString>())->string_value(), "Somebody");

        const mediainfo::CReport report = mediainfo::run("--Output=JSON " + path);
        ASSERT_TRUE(report.exited_normally()) << "mediainfo failed on the file";
        EXPECT_EQ(report.count(std::string("\"Format\": \"") + (webm ? "WebM" : "Matroska") + "\""),
                  1)
            << report.json;
        EXPECT_EQ(report.count("\"@type\": \"Video\""), 1) << report.json;
        EXPECT_EQ(report.count("\"@type\": \"Audio\""), 1) << report.json;
        if (HasFailure()) {
            break;
        }
    }
    std::printf("[ figures  ] %s: killed at %zu writes (%lld in the trailer)\n",
                webm ? "WebM" : "Matroska", kill_points.size(),
                static_cast<long long>(counts.after_trailer - counts.before_trailer));
}

INSTANTIATE_TEST_SUITE_P(Outputs, KilledHost, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &row) {
                             return row.param ? "Webm" : "Matroska";
                         });

} // namespace

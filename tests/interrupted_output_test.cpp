// Interrupted output: files cut short at 200 offsets spread over their
// length after the header, both finished files and a mux that stopped
// before its trailer. Every cut reads with the libebml/libmatroska reader
// and with mediainfo without either crashing, and every cluster that lies
// wholly before the cut reads back whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <matroska/KaxCluster.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mediainfo.h"
#include "tests/support/mux_harness.h"

namespace {

// Together the cuts form an even grid from the end of the header to just short of the full length,
// so neighbouring cuts lie about half a percent of that span apart. Each cut costs one parse and
// one mediainfo run per file kind, so raising this number lengthens the test in proportion.
constexpr int kCuts = 200;
constexpr int64_t kVideoStepMs = 40;
// The loop in mux() advances by this step and tests the video, key frame and subtitle times by
// remainder. Those intervals must therefore stay multiples of it, or packets would be skipped.
constexpr int64_t kAudioStepMs = 20;
constexpr int64_t kLengthMs = 22000; // five clusters
constexpr int64_t kKeyFrameEveryMs = 1000;

// Builds Vorbis private data in Xiph lacing: the byte 2 is the number of headers less one,
// followed by the sizes of the first two. The third size is not stored, as it is whatever remains.
// Here that gives 3 + 30 + 12 + 200 = 245 bytes. A size takes a single byte only while it is below
// 255, so longer id or comment headers would need more lacing bytes.
std::vector<uint8_t> vorbis_config()
{
    const std::vector<uint8_t> id(30, 0x01), comment(12, 0x03), setup(200, 0x05);
    std::vector<uint8_t> config = {2, static_cast<uint8_t>(id.size()),
                                   static_cast<uint8_t>(comment.size())};
    for (const auto *header : {&id, &comment, &setup}) {
        config.insert(config.end(), header->begin(), header->end());
    }
    return config;
}

struct CFileKind {
    const char *name;
    bool webm;
    // The trailer runs in both cases. This flag only decides whether mux() copies the output
    // before or after it.
    bool finished; // false: the bytes as they stood before write_trailer
};

struct CMuxedFile {
    std::vector<uint8_t> bytes;
    int video_tracks = 0;
    int audio_tracks = 0;
    int text_tracks = 0;
};

// Video, audio and (Matroska) subtitles and chapters over five clusters.
CMuxedFile mux(const CFileKind &kind)
{
    // The track counts are filled in beside the add calls, so the test can compare them with the
    // mediainfo report. A stream added here needs its count raised too.
    CMuxedFile file;
    harness::COutput out(kind.webm ? harness::webm() : harness::matroska());
    out.add_video(kind.webm ? HOST_CODEC_VP8 : HOST_CODEC_MPEG4, 640, 360);
    HostStream &audio = out.add_audio(HOST_CODEC_VORBIS, 48000, 2);
    out.set_config(audio, vorbis_config());
    file.video_tracks = 1;
    file.audio_tracks = 1;
    if (!kind.webm) {
        // Streams are numbered in the order they are added: video 0, audio 1, subtitles 2. The
        // packet calls below rely on these numbers.
        out.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
        out.add_chapter(0, 1, 1000, 0, "Start");
        out.add_chapter(1, 1, 1000, 12000, "Middle");
        file.text_tracks = 1;
    }
    EXPECT_EQ(out.header(), 0);
    // Over 22000 ms this sends 1100 audio packets, 550 video frames of which 22 are key frames,
    // and 8 subtitle lines in the Matroska case.
    for (int64_t pts = 0; pts < kLengthMs; pts += kAudioStepMs) {
        if (pts % kVideoStepMs == 0) {
            const bool key = pts % kKeyFrameEveryMs == 0;
            // The fill byte is the time modulo 256, so pts 280 gives 24. Neighbouring frames thus
            // carry different payloads, and a frame read in place of its neighbour shows up as a
            // difference.
            EXPECT_EQ(out.packet(0, pts, std::vector<uint8_t>(key ? 400 : 120, uint8_t(pts)),
                                 key ? HOST_PACKET_FLAG_KEY : 0, kVideoStepMs),
                      0);
        }
        EXPECT_EQ(out.packet(1, pts + 5, std::vector<uint8_t>(40, 0x33), 0, kAudioStepMs), 0);
        if (!kind.webm && pts % 3000 == 0) {
            harness::CPacketSpec line;
            line.stream = 2;
            line.pts = pts + 100;
            line.data = std::vector<uint8_t>(12, 'a');
            line.subtitle_duration = 1500;
            EXPECT_EQ(out.packet(line), 0);
        }
    }
    if (!kind.finished) {
        // This copy must be taken before trailer() is called, as the trailer may still add to the
        // output or rewrite it.
        file.bytes = out.bytes();
    }
    EXPECT_EQ(out.trailer(), 0);
    if (kind.finished) {
        file.bytes = out.bytes();
    }
    return file;
}

// The first difference between an element read from a cut file and the
// same element read from the whole one, or "" when there is none.
std::string difference(const readback::CElement &cut, const readback::CElement &whole)
{
    if (cut.id != whole.id || cut.position != whole.position || cut.head_size != whole.head_size) {
        return "another element at " + std::to_string(whole.position);
    }
    if (cut.truncated || cut.data_size != whole.data_size) {
        return "element at " + std::to_string(whole.position) + " is cut short";
    }
    if (cut.data != whole.data) {
        return "payload of the element at " + std::to_string(whole.position) + " differs";
    }
    // Equal counts are what make indexing both child lists with the same i valid in the loop
    // below.
    if (cut.children.size() != whole.children.size()) {
        return "element at " + std::to_string(whole.position) + " lost children";
    }
    for (size_t i = 0; i < whole.children.size(); ++i) {
        const std::string inner = difference(cut.children[i], whole.children[i]);
        if (!inner.empty()) {
            return inner;
        }
    }
    return "";
}

// Looks at direct children only. The pointer refers into the parent's tree and is valid only as
// long as that tree is; null means no child starts at this position.
const readback::CElement *element_at(const readback::CElement &parent, uint64_t position)
{
    for (const readback::CElement &child : parent.children) {
        if (child.position == position) {
            return &child;
        }
    }
    return nullptr;
}

class InterruptedOutput : public testing::TestWithParam<CFileKind> {
  protected:
    void SetUp() override
    {
        // A missing mediainfo fails the test instead of skipping it. A failed assertion here also
        // keeps the test body from running.
        const std::string missing = mediainfo::unavailable();
        ASSERT_TRUE(missing.empty()) << missing;
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/matroskaenc-interrupted-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when no folder was made and the name is still
        // empty.
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }

    std::string write_cut(const std::vector<uint8_t> &bytes, size_t cut) const
    {
        const std::string path = folder_ + "/cut." + (GetParam().webm ? "webm" : "mkv");
        // Every cut reuses the same path, so the old content is truncated first. The stream closes
        // when the function returns, which puts the bytes in the file before mediainfo opens it.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(cut));
        return path;
    }

    std::string folder_;
};

TEST_P(InterruptedOutput, CutFileReadsWithEveryWholeClusterIntact)
{
    const CFileKind &kind = GetParam();
    const CMuxedFile muxed = mux(kind);
    const readback::CFile whole = readback::parse(muxed.bytes);
    // This holds for the file without its trailer as well: before any cut, it must already parse
    // to its end.
    ASSERT_TRUE(whole.complete) << whole.problem;
    const readback::CElement &segment = *whole.segment();
    const std::vector<const readback::CElement *> clusters =
        segment.children_with(readback::id_of<libmatroska::KaxCluster>());
    ASSERT_GE(clusters.size(), 4u);
    // The header ends where the first cluster begins.
    const uint64_t header_end = clusters.front()->position;
    const uint64_t size = muxed.bytes.size();

    int whole_clusters_checked = 0;
    for (int i = 0; i < kCuts; ++i) {
        // Multiplying before dividing keeps the grid even. With a header of 5000 bytes and a size
        // of 205000, i = 1 cuts at 6000 and i = 199 at 204000. The first cut, i = 0, leaves the
        // header alone, and the full size is never reached.
        const auto cut = static_cast<size_t>(header_end + (size - header_end) * i / kCuts);
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(size));
        const std::vector<uint8_t> bytes(muxed.bytes.begin(),
                                         muxed.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        const readback::CFile file = readback::parse(bytes);
        ASSERT_NE(file.ebml_head(), nullptr) << file.problem;
        ASSERT_NE(file.segment(), nullptr) << file.problem;
        for (const readback::CElement *cluster : clusters) {
            // Clusters are in file order, so the first one that reaches past the cut ends the
            // search. One that ends exactly at the cut still counts as whole.
            if (cluster->end() > cut) {
                break;
            }
            const readback::CElement *read = element_at(*file.segment(), cluster->position);
            ASSERT_NE(read, nullptr) << "the cluster at " << cluster->position << " is missing\n"
                                     << readback::dump(file);
            const std::string problem = difference(*read, *cluster);
            ASSERT_EQ(problem, "") << readback::dump(file);
            ++whole_clusters_checked;
        }

        const mediainfo::CReport report =
            mediainfo::run("--Output=JSON " + write_cut(muxed.bytes, cut));
        ASSERT_TRUE(report.exited_normally())
            << "mediainfo failed on the cut file (wait status " << report.status << ")";
        EXPECT_EQ(
            report.count(std::string("\"Format\": \"") + (kind.webm ? "WebM" : "Matroska") + "\""),
            1)
            << report.json;
        // The track counts must be right even at the first cut, which holds no cluster, so
        // mediainfo has to find the tracks from the header alone. For WebM the expected number of
        // text tracks is zero.
        EXPECT_EQ(report.count("\"@type\": \"Video\""), muxed.video_tracks) << report.json;
        EXPECT_EQ(report.count("\"@type\": \"Audio\""), muxed.audio_tracks) << report.json;
        EXPECT_EQ(report.count("\"@type\": \"Text\""), muxed.text_tracks) << report.json;
    }
    // The cluster figure is a sum over all cuts: a cluster near the start is counted again for
    // each later cut that contains it.
    std::printf("[ figures  ] %s: %d cut offsets tried, %d whole clusters read back, %d "
                "mediainfo runs\n",
                kind.name, kCuts, whole_clusters_checked, kCuts);
}

INSTANTIATE_TEST_SUITE_P(Files, InterruptedOutput,
                         testing::Values(CFileKind{"FinishedMatroska", false, true},
                                         CFileKind{"FinishedWebm", true, true},
                                         CFileKind{"MatroskaBeforeItsTrailer", false, false}),
                         [](const testing::TestParamInfo<CFileKind> &row) {
                             // The name becomes part of the test's name, so googletest needs it to
                             // be unique and free of spaces and punctuation.
                             return std::string(row.param.name);
                         });

} // namespace

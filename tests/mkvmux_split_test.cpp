// --split: parts NAME-001.EXT, ... cut at video key frames (audio alone: at
// any packet), each a complete file with its own head, Cues and Duration,
// times from 0 (or kept), the chapters in the part they fall into; the
// parts together hold every packet once; wrong values are refused.
#ifndef MKVMUX_NOT_BUILT

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mediainfo.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;

constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kChapters = 0x1043A770;
constexpr uint32_t kEditionEntry = 0x45B9;
constexpr uint32_t kChapterAtom = 0xB6;
constexpr uint32_t kChapterTimeStart = 0x91;

// 6 s of H.264 at 30 fps, a key frame every second, and 6 s of AAC.
struct CClip {
    std::string video;
    std::string audio;
};

CClip write_clip(const CTempDir &dir)
{
    CClipSpec spec;
    spec.frames = 180;
    spec.key_interval = 30;
    write_file(dir.file("v.h264"), encode_h264(spec).stream);
    write_file(dir.file("a.aac"), sample_adts(282)); // 1024 samples at 48 kHz each
    return {dir.file("v.h264"), dir.file("a.aac")};
}

std::vector<int64_t> chapter_starts(const CMuxed &muxed)
{
    std::vector<int64_t> starts;
    const readback::CElement *chapters = muxed.file.segment()->child(kChapters);
    if (chapters == nullptr) {
        return starts;
    }
    for (const readback::CElement *atom :
         chapters->child(kEditionEntry)->children_with(kChapterAtom)) {
        starts.push_back(
            static_cast<int64_t>(atom->child(kChapterTimeStart)->uint_value() / 1000000));
    }
    return starts;
}

struct CPart {
    CMuxed muxed;
    int64_t first_time = 0; // of the part's blocks
};

std::vector<CPart> read_parts(const CTempDir &dir, const std::string &stem, size_t count)
{
    std::vector<CPart> parts;
    for (size_t i = 1; i <= count; ++i) {
        const std::string name = dir.file(stem + "-00" + std::to_string(i) + ".mkv");
        CPart part{read_muxed(name), 0};
        EXPECT_TRUE(part.muxed.file.complete) << name;
        EXPECT_NE(part.muxed.file.segment()->child(kCues), nullptr) << name;
        EXPECT_GT(part.muxed.duration, 0) << name;
        part.first_time = INT64_MAX;
        for (const CMuxedTrack &track : part.muxed.tracks) {
            if (!track.blocks.empty()) {
                part.first_time = std::min(part.first_time, track.blocks.front().time);
            }
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

size_t blocks_in(const std::vector<CPart> &parts, size_t track)
{
    size_t count = 0;
    for (const CPart &part : parts) {
        count += part.muxed.tracks[track].blocks.size();
    }
    return count;
}

TEST(MkvmuxSplit, ByDurationCutsAtKeyFramesIntoCompleteFilesFromZero)
{
    const CTempDir dir;
    const CClip clip = write_clip(dir);
    const CRun run =
        run_mkvmux({"-o", dir.file("movie.mkv"), "--split", "duration=2s", clip.video, clip.audio});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("in 3 parts (" + dir.file("movie-001.mkv") + " to " +
                           dir.file("movie-003.mkv") + ")"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.aac", "movie-001.mkv", "movie-002.mkv",
                                                       "movie-003.mkv", "v.h264"}));
    const std::vector<CPart> parts = read_parts(dir, "movie", 3);
    ASSERT_EQ(run_mkvmux({"-q", "-o", dir.file("whole.mkv"), clip.video, clip.audio}).status, 0);
    const CMuxed whole = read_muxed(dir.file("whole.mkv"));
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(parts[i].muxed.tracks.size(), 2u);
        // The part's first key frame is shown at 0; the audio from then on
        // is the part's, what starts before is the part before's.
        EXPECT_EQ(parts[i].first_time, 0);
        // Each part begins with the key frame the whole file has there.
        EXPECT_EQ(parts[i].muxed.tracks[0].blocks[0].frame, whole.tracks[0].blocks[60 * i].frame);
        // Two seconds, as the key frames fall.
        EXPECT_EQ(parts[i].muxed.tracks[0].blocks.size(), 60u);
    }
    EXPECT_EQ(blocks_in(parts, 0), whole.tracks[0].blocks.size());
    EXPECT_EQ(blocks_in(parts, 1), whole.tracks[1].blocks.size());
    EXPECT_EQ(parts[1].muxed.tracks[0].blocks[5].frame, whole.tracks[0].blocks[65].frame);
    // mediainfo reads each part as a file of its own.
    ASSERT_EQ(mediainfo::unavailable(), "");
    for (size_t i = 1; i <= 3; ++i) {
        const mediainfo::CReport report =
            mediainfo::run("--Output=JSON " + dir.file("movie-00" + std::to_string(i) + ".mkv"));
        ASSERT_TRUE(report.exited_normally());
        EXPECT_EQ(report.count("\"Format\": \"AVC\""), 1) << report.json;
        EXPECT_EQ(report.count("\"Format\": \"AAC\""), 1) << report.json;
    }

    // --split-keep-times: the second part goes on at 2 s.
    const CRun kept = run_mkvmux({"-q", "-o", dir.file("kept.mkv"), "--split", "duration=2s",
                                  "--split-keep-times", clip.video, clip.audio});
    ASSERT_EQ(kept.status, 0) << kept.err;
    const std::vector<CPart> kept_parts = read_parts(dir, "kept", 3);
    EXPECT_EQ(kept_parts[1].muxed.tracks[0].blocks[0].time, whole.tracks[0].blocks[60].time);
    EXPECT_EQ(kept_parts[2].muxed.tracks[1].blocks.back().time, whole.tracks[1].blocks.back().time);
}

TEST(MkvmuxSplit, BySizeKeepsEachPartNearItsSizeAndAudioAloneCutsAtAnyPacket)
{
    const CTempDir dir;
    write_file(dir.file("tone.wav"), sample_wav(48000 * 4)); // 768000 bytes
    const CRun run = run_mkvmux(
        {"-q", "-o", dir.file("tone.mka"), "--split", "size=200K", dir.file("tone.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    size_t packets = 0;
    for (size_t i = 1; i <= 4; ++i) {
        const std::string name = dir.file("tone-00" + std::to_string(i) + ".mka");
        const Bytes bytes = read_file(name);
        if (i < 4) {
            // A part ends at the first packet once it holds the size.
            EXPECT_GE(bytes.size(), 200u * 1024) << name;
            EXPECT_LT(bytes.size(), 200u * 1024 + 8192) << name;
        }
        const CMuxed part = read_muxed(bytes);
        ASSERT_EQ(part.tracks.size(), 1u);
        EXPECT_EQ(part.tracks[0].blocks.front().time, 0);
        packets += part.tracks[0].blocks.size();
    }
    EXPECT_EQ(dir.entries().size(), 5u);
    EXPECT_EQ(packets, 188u); // 48000 * 4 / 1024 packets, the last one shorter
}

TEST(MkvmuxSplit, ChaptersGoToThePartTheyFallInto)
{
    const CTempDir dir;
    const CClip clip = write_clip(dir);
    write_text(dir.file("chapters.txt"), "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n"
                                         "CHAPTER02=00:00:02.500\nCHAPTER02NAME=Two\n"
                                         "CHAPTER03=00:00:04.100\nCHAPTER03NAME=Three\n");
    // At each chapter: parts begin at the next key frames, at 3 s and 5 s.
    const CRun by_chapter =
        run_mkvmux({"-q", "-o", dir.file("ch.mkv"), "--split", "chapters", "--chapters",
                    dir.file("chapters.txt"), clip.video, clip.audio});
    ASSERT_EQ(by_chapter.status, 0) << by_chapter.err;
    const std::vector<CPart> chaptered = read_parts(dir, "ch", 3);
    EXPECT_EQ(chapter_starts(chaptered[0].muxed), std::vector<int64_t>{0});
    EXPECT_EQ(chapter_starts(chaptered[1].muxed), std::vector<int64_t>{0});
    EXPECT_EQ(chapter_starts(chaptered[2].muxed), std::vector<int64_t>{0});
    EXPECT_EQ(chaptered[0].muxed.tracks[0].blocks.size(), 90u);
    EXPECT_EQ(chaptered[1].muxed.tracks[0].blocks.size(), 60u);

    // By duration: the cuts at 2 s and 4 s; the chapter at 2.5 s is the
    // second part's, 0.5 s in; the one at 4.1 s the third's, 0.1 s in.
    const CRun by_duration =
        run_mkvmux({"-q", "-o", dir.file("d.mkv"), "--split", "duration=2s", "--chapters",
                    dir.file("chapters.txt"), clip.video, clip.audio});
    ASSERT_EQ(by_duration.status, 0) << by_duration.err;
    const std::vector<CPart> timed = read_parts(dir, "d", 3);
    EXPECT_EQ(chapter_starts(timed[0].muxed), std::vector<int64_t>{0});
    ASSERT_EQ(chapter_starts(timed[1].muxed).size(), 1u);
    EXPECT_NEAR(static_cast<double>(chapter_starts(timed[1].muxed)[0]), 500, 100);
    ASSERT_EQ(chapter_starts(timed[2].muxed).size(), 1u);
    EXPECT_NEAR(static_cast<double>(chapter_starts(timed[2].muxed)[0]), 100, 100);
}

TEST(MkvmuxSplit, WrongValuesAndOutputsAreRefused)
{
    const CTempDir dir;
    write_file(dir.file("tone.wav"), sample_wav(4800));
    struct CRow {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<CRow> rows = {
        {{"--split", "duration=soon"}, "--split needs duration=TIME"},
        {{"--split", "size=0"}, "--split needs duration=TIME"},
        {{"--split", "size=12X"}, "--split needs duration=TIME"},
        {{"--split", "every=5"}, "--split needs duration=TIME"},
        {{"--split", "duration=0s"}, "--split needs duration=TIME"},
        {{"--split-keep-times"}, "--split-keep-times applies only with --split"},
        {{"--split", "chapters"}, "--split chapters needs chapters"},
    };
    for (const CRow &row : rows) {
        std::vector<std::string> args = {"-o", dir.file("out.mka")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back(dir.file("tone.wav"));
        const CRun run = run_mkvmux(args);
        EXPECT_EQ(run.status, 2) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
    CRunSetup to_pipe;
    const CRun stream =
        run_mkvmux({"-o", "-", "--split", "duration=1s", dir.file("tone.wav")}, to_pipe);
    EXPECT_EQ(stream.status, 2);
    EXPECT_NE(stream.err.find("--split writes the parts as files"), std::string::npos)
        << stream.err;
    const CRun device =
        run_mkvmux({"-o", "/dev/null", "--split", "duration=1s", dir.file("tone.wav")});
    EXPECT_EQ(device.status, 2);
    EXPECT_NE(device.err.find("/dev/null is not a file"), std::string::npos) << device.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"tone.wav"});
}

} // namespace

#else
#include <gtest/gtest.h>
TEST(MkvmuxSplit, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif

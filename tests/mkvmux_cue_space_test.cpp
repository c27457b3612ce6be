// mkvmux reserves room for the Cues at the head of every file it writes to
// a seekable output, so that they come before the clusters however many
// cue points the file has: a dry run of the mux counts them first. A dry
// run reads the inputs a second time, and says nothing twice.
#ifndef MKVMUX_NOT_BUILT

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxSeekHead.h>

#include "tests/support/ebml_reader.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;
using readback::id_of;

constexpr int kFps = 25;

// A VP8 IVF of `frames` frames of `size` bytes at 25 fps, a key frame
// (its start code and picture size) every `key_interval` frames: the
// reader and the plug-in look no further into a frame.
Bytes vp8_ivf(int frames, int key_interval, size_t size)
{
    Bytes out = text_bytes("DKIF");
    put_le16(out, 0);
    put_le16(out, 32);
    const Bytes fourcc = text_bytes("VP80");
    out.insert(out.end(), fourcc.begin(), fourcc.end());
    put_le16(out, 320);
    put_le16(out, 240);
    put_le32(out, kFps);
    put_le32(out, 1);
    put_le32(out, static_cast<uint32_t>(frames));
    put_le32(out, 0);
    for (int i = 0; i < frames; ++i) {
        Bytes frame(size, 0x5A);
        const bool key = i % key_interval == 0;
        frame[0] = key ? 0x00 : 0x01;
        if (key) {
            const uint8_t head[] = {0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0, 0x00};
            std::copy(std::begin(head), std::end(head), frame.begin() + 3);
        }
        put_le32(out, static_cast<uint32_t>(frame.size()));
        put_le64(out, static_cast<uint64_t>(i));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// Where the Cues are and how many points they hold, read back.
struct CCuesPlace {
    bool before_first_cluster = false;
    size_t points = 0;
    bool seek_entry_matches = false;
};

CCuesPlace cues_place(const std::string &path)
{
    const readback::CFile file = readback::parse_file(path);
    CCuesPlace place;
    const readback::CElement *segment = file.segment();
    if (!file.complete || segment == nullptr) {
        ADD_FAILURE() << path << ": " << file.problem;
        return place;
    }
    const readback::CElement *cues = segment->child(id_of<libmatroska::KaxCues>());
    const readback::CElement *cluster = segment->child(id_of<libmatroska::KaxCluster>());
    const readback::CElement *seek_head = segment->child(id_of<libmatroska::KaxSeekHead>());
    if (cues == nullptr || cluster == nullptr || seek_head == nullptr) {
        ADD_FAILURE() << path << ": no Cues, Cluster or SeekHead\n" << readback::dump(file);
        return place;
    }
    place.before_first_cluster = cues->position < cluster->position;
    place.points = cues->children_with(id_of<libmatroska::KaxCuePoint>()).size();
    for (const auto &[id, position] : readback::seek_entries(*seek_head)) {
        if (id == id_of<libmatroska::KaxCues>()) {
            place.seek_entry_matches = segment->data_start() + position == cues->position;
        }
    }
    return place;
}

struct CCueSpaceRow {
    std::string name;
    std::string input; // its name in the folder
    std::function<Bytes()> make;
    std::string output; // its name in the folder
    bool piped = false; // the input comes through standard input
    size_t points;      // the cue points the file must index
};

std::ostream &operator<<(std::ostream &out, const CCueSpaceRow &row)
{
    return out << row.name;
}

class MkvmuxCueSpace : public testing::TestWithParam<CCueSpaceRow> {};

// Far more cue points than the plug-in's default room holds.
TEST_P(MkvmuxCueSpace, PutsTheCuesBeforeTheClusters)
{
    const CCueSpaceRow &row = GetParam();
    const CTempDir dir;
    write_file(dir.file(row.input), row.make());
    CRunSetup setup;
    std::vector<std::string> args = {"-q", "-o", dir.file(row.output)};
    if (row.piped) {
        setup.in_file = dir.file(row.input);
        args.insert(args.end(), {"-", "--input-format", "ivf"});
    } else {
        args.push_back(dir.file(row.input));
    }
    const CRun run = run_mkvmux(args, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const CCuesPlace place = cues_place(dir.file(row.output));
    EXPECT_TRUE(place.before_first_cluster);
    EXPECT_TRUE(place.seek_entry_matches);
    EXPECT_EQ(place.points, row.points);
}

const Bytes &ten_minutes_of_key_frames()
{
    static const Bytes ivf = vp8_ivf(10 * 60 * kFps, kFps, 100);
    return ivf;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MkvmuxCueSpace,
    testing::Values(
        // A key frame a second for ten minutes: 600 cue points.
        CCueSpaceRow{"VideoIntoWebm", "video.ivf", ten_minutes_of_key_frames, "out.webm", false,
                     600},
        CCueSpaceRow{"VideoIntoMatroska", "video.ivf", ten_minutes_of_key_frames, "out.mkv", false,
                     600},
        // Twenty minutes of audio: a cue point per cluster of about 5 s.
        CCueSpaceRow{"AudioAlone", "audio.aac", [] { return sample_adts(20 * 60 * 48000 / 1024); },
                     "out.mkv", false, 240},
        CCueSpaceRow{"VideoFromAPipe", "video.ivf", ten_minutes_of_key_frames, "out.webm", true,
                     600}),
    [](const testing::TestParamInfo<CCueSpaceRow> &row) { return row.param.name; });

// The dry run reads the input before the mux does: what the input's
// reading warns of is said once.
TEST(MkvmuxCueSpace, DryRunSaysNoWarningTwice)
{
    const CTempDir dir;
    write_file(dir.file("video.ivf"), vp8_ivf(100, kFps, 100));
    const CRun run =
        run_mkvmux({"-o", dir.file("out.webm"), dir.file("video.ivf"), "--sync", "-500"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning:");
    EXPECT_EQ(warnings.size(), 1u) << run.err;
}

// A live file keeps no Cues: nothing is counted for a pipe, and the
// stream is as before.
TEST(MkvmuxCueSpace, LiveOutputHasNoCues)
{
    const CTempDir dir;
    write_file(dir.file("video.ivf"), vp8_ivf(200, kFps, 100));
    const CRun run = run_mkvmux({"-q", "-o", "-", dir.file("video.ivf"), "--input-format", "ivf"});
    ASSERT_EQ(run.status, 0) << run.err;
    const readback::CFile file = readback::parse(text_bytes(run.out));
    ASSERT_NE(file.segment(), nullptr) << file.problem;
    EXPECT_EQ(file.segment()->child(id_of<libmatroska::KaxCues>()), nullptr);
}

} // namespace

#endif

// Chained Ogg files (one Ogg file after another, `cat a.ogg b.ogg`): every
// link is muxed. A link of the same codec and parameters continues the
// track, its times running on; one with other parameters becomes a track
// of its own, with a warning; from a pipe, where no track can be added once
// the mux has begun, such a link is left out with a warning.
#ifndef MKVMUX_NOT_BUILT

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;

// Stands in for `cat a.ogg b.ogg`: the second link starts at byte first.size(), the offset that
// the warnings checked below must name.
Bytes joined(const Bytes &first, const Bytes &second)
{
    Bytes out = first;
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

// Encoded once and kept, so each call gives the same bytes. The tests rely on this when they join
// the clip to itself and when they take its size as the offset of the second link.
const Bytes &tone()
{
    // 88200 samples at 44100 Hz are exactly 2000 ms, so the expected shift of the second link
    // needs no rounding.
    static const Bytes bytes = encode_ogg_vorbis(44100 * 2, 44100, 2); // 2 s
    return bytes;
}

const Bytes &voice()
{
    static const Bytes bytes = [] {
        COpusSpec clip;
        clip.samples = 48000; // 1 s
        return encode_ogg_opus(clip).file;
    }();
    return bytes;
}

// Each call overwrites chain.ogg, out.mkv and err, so err must be checked before the next call.
// The result is read back here, so it outlives the file. A failed run is reported but does not
// stop the caller.
CMuxed mux(const CTempDir &dir, const Bytes &input, bool pipe, std::string &err)
{
    write_file(dir.file("chain.ogg"), input);
    CRunSetup setup;
    std::vector<std::string> args = {"-o", dir.file("out.mkv")};
    if (pipe) {
        // The input comes through standard input here; chain.ogg is still written but is not among
        // the arguments.
        setup.in = EStream::pipe;
        setup.in_bytes = input;
        args.insert(args.end(), {"-", "--input-format", "ogg"});
    } else {
        args.push_back(dir.file("chain.ogg"));
    }
    const CRun run = run_mkvmux(args, setup);
    EXPECT_EQ(run.status, 0) << run.err;
    err = run.err;
    return read_muxed(dir.file("out.mkv"));
}

// The shift is in milliseconds: a block at 0 with a shift of 2000 is expected at 2000.
std::vector<int64_t> times_of(const CMuxedTrack &track, int64_t shift = 0)
{
    std::vector<int64_t> times;
    for (const CMuxedBlock &block : track.blocks) {
        times.push_back(block.time + shift);
    }
    return times;
}

TEST(MkvmuxOggChain, ALinkOfTheSameParametersContinuesTheTrackItsTimesRunningOn)
{
    const CTempDir dir;
    std::string err;
    // The clip muxed alone is the reference: its block times, last frame and duration give what
    // the chain must show.
    const CMuxed single = mux(dir, tone(), false, err);
    ASSERT_EQ(single.tracks.size(), 1u);
    const std::vector<int64_t> first = times_of(single.tracks[0]);
    const std::vector<int64_t> second = times_of(single.tracks[0], 2000);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        const CMuxed chained = mux(dir, joined(tone(), tone()), pipe, err);
        EXPECT_TRUE(lines_with(err, "mkvmux: warning: ").empty()) << err;
        ASSERT_EQ(chained.tracks.size(), 1u);
        EXPECT_EQ(chained.tracks[0].codec_id, "A_VORBIS");
        std::vector<int64_t> expected = first;
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(times_of(chained.tracks[0]), expected);
        // Equal times alone would not show which packets were written; the last frame shows that
        // the second link's data reached the track's end.
        EXPECT_EQ(chained.tracks[0].blocks.back().frame, single.tracks[0].blocks.back().frame);
        EXPECT_DOUBLE_EQ(chained.duration, 2 * single.duration);
    }
}

struct CNewTrackRow {
    std::string name;
    Bytes second;
    std::string codec_id;
    std::string described; // as the warning names the link's stream
};

TEST(MkvmuxOggChain, ALinkOfOtherParametersBeginsATrackOfItsOwnWithAWarning)
{
    // The first row changes the codec, the second keeps Vorbis but changes the rate and the
    // channels, so a link of the same codec can begin a new track too.
    const std::vector<CNewTrackRow> rows = {
        {"OtherCodec", voice(), "A_OPUS", "Opus 2 ch"},
        {"OtherRate", encode_ogg_vorbis(48000, 48000, 1), "A_VORBIS", "Vorbis 48000 Hz 1 ch"},
    };
    const CTempDir dir;
    for (const CNewTrackRow &row : rows) {
        SCOPED_TRACE(row.name);
        std::string err;
        // The second link muxed alone gives the block times and the count to compare with, before
        // any shift.
        const CMuxed alone = mux(dir, row.second, false, err);
        ASSERT_EQ(alone.tracks.size(), 1u);
        const CMuxed chained = mux(dir, joined(tone(), row.second), false, err);
        const std::vector<std::string> warnings = lines_with(err, "mkvmux: warning: ");
        // An assertion, because the next check reads warnings[0]. One warning for the whole link
        // is expected, not one for each packet.
        ASSERT_EQ(warnings.size(), 1u) << err;
        EXPECT_EQ(warnings[0], "mkvmux: warning: " + dir.file("chain.ogg") +
                                   ": a chained Ogg link at byte " + std::to_string(tone().size()) +
                                   " holds " + row.described +
                                   " with other parameters than the tracks before it: it begins "
                                   "a new track");
        ASSERT_EQ(chained.tracks.size(), 2u);
        EXPECT_EQ(chained.tracks[0].codec_id, "A_VORBIS");
        EXPECT_EQ(chained.tracks[1].codec_id, row.codec_id);
        // The second link plays after the first: its track begins there.
        EXPECT_EQ(times_of(chained.tracks[1]), times_of(alone.tracks[0], 2000));
        EXPECT_EQ(chained.tracks[1].blocks.size(), alone.tracks[0].blocks.size());

        // From a pipe the header is written before the link comes.
        const CMuxed piped = mux(dir, joined(tone(), row.second), true, err);
        const std::vector<std::string> piped_warnings = lines_with(err, "mkvmux: warning: ");
        ASSERT_EQ(piped_warnings.size(), 1u) << err;
        EXPECT_NE(piped_warnings[0].find("-: a chained Ogg link at byte " +
                                         std::to_string(tone().size()) + " holds " + row.described),
                  std::string::npos)
            << piped_warnings[0];
        EXPECT_NE(piped_warnings[0].find("its packets are left out (mux a file of the same bytes "
                                         "to keep them)"),
                  std::string::npos)
            << piped_warnings[0];
        ASSERT_EQ(piped.tracks.size(), 1u);
        // As many blocks as the first clip gives alone, so nothing of the second link slipped into
        // the first track.
        EXPECT_EQ(piped.tracks[0].blocks.size(),
                  mux(dir, tone(), false, err).tracks[0].blocks.size());
    }
}

} // namespace

#else
#include <gtest/gtest.h>
TEST(MkvmuxOggChain, NotBuilt)
{
    // A build without mkvmux reports a skipped test, so the suite does not vanish from the results
    // unnoticed.
    GTEST_SKIP() << "mkvmux is not built";
}
#endif

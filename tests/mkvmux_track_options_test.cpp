// mkvmux's track options: languages, default and forced tracks, --sync,
// display aspect ratios; and chapters past the end of the file.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;
using namespace libmatroska;
using readback::id_of;

// Muxes args (inputs in dir) into dir/out.mkv; expects success.
CMuxed mux(const CTempDir &dir, std::vector<std::string> args, CRun *run_out = nullptr)
{
    // The vector is taken by value, so prepending here leaves the caller's copy alone. The output
    // name is fixed: a second call with the same dir writes to the same path, so compare the
    // returned CMuxed values, not the files.
    args.insert(args.begin(), {"-o", dir.file("out.mkv")});
    const CRun run = run_mkvmux(args);
    // A non-fatal check, because gtest's ASSERT_ macros only compile in functions returning void.
    // After a failed run the code still goes on to read the output.
    EXPECT_EQ(run.status, 0) << run.err;
    if (run_out != nullptr) {
        *run_out = run;
    }
    return read_muxed(dir.file("out.mkv"));
}

// Each accepted pair is the code given and the code expected in the track. Case is folded (ENG
// gives eng), and two-letter codes map to the bibliographic form (de gives ger, zh gives chi),
// while a three-letter deu is kept as deu and not turned into ger. Having three letters is not
// enough, since zzz is refused; qab passes because ISO 639-2 reserves qaa to qtz for local use.
TEST(MkvmuxLanguage, TakesIso639CodesAndMapsTwoLetterOnes)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"eng", "eng"}, {"ENG", "eng"}, {"en", "eng"}, {"de", "ger"},  {"deu", "deu"},
        {"ger", "ger"}, {"fr", "fre"},  {"zh", "chi"}, {"und", "und"}, {"qab", "qab"},
    };
    for (const auto &[given, written] : accepted) {
        const CMuxed muxed = mux(dir, {dir.file("captions.srt"), "--language", given});
        // Fatal, so that tracks[0] below is not indexed on an empty list.
        ASSERT_EQ(muxed.tracks.size(), 1u) << given;
        EXPECT_EQ(muxed.tracks[0].text(id_of<KaxTrackLanguage>()), written) << given;
    }
    for (const char *refused : {"xx", "english", "e", "zzz", "en-US", ""}) {
        // Refusals call run_mkvmux directly, since mux would record a failure for any status other
        // than 0.
        const CRun run = run_mkvmux(
            {"-o", dir.file("bad.mkv"), dir.file("captions.srt"), "--language", refused});
        EXPECT_EQ(run.status, 2) << refused;
        EXPECT_NE(run.err.find("--language takes an ISO 639-2 code (three letters: eng, ger or "
                               "deu, fre or fra, und for undetermined) or an ISO 639-1 code (two "
                               "letters: en, de, fr), not \"" +
                               std::string(refused) + "\""),
                  std::string::npos)
            << run.err;
    }
}

// One command line and the flags it should give. The three expected vectors are indexed by output
// track: WAV, ADTS, subtitles. Each needs three entries, because the loop reads indexes 0 to 2
// without a bounds check.
struct CFlagRow {
    std::string name;
    std::vector<std::string> wav_options;  // first audio track
    std::vector<std::string> adts_options; // second audio track
    std::vector<std::string> srt_options;  // the subtitle track
    std::vector<uint64_t> defaults;
    std::vector<uint64_t> forced;
    std::vector<uint64_t> enabled;
};

TEST(MkvmuxTrackFlags, FirstTrackOfEachTypeIsTheDefaultUnlessTold)
{
    // Audio and subtitles each get their own default, hence {1, 0, 1} with no options. Refusing or
    // disabling the first audio track passes the default on to the second: {0, 1, 1}. An explicit
    // yes is not exclusive, so two audio tracks can both keep it.
    const std::vector<CFlagRow> rows = {
        {"Automatic", {}, {}, {}, {1, 0, 1}, {0, 0, 0}, {1, 1, 1}},
        {"SecondAudioChosen", {}, {"--default", "yes"}, {}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}},
        {"FirstAudioRefused", {"--default", "no"}, {}, {}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}},
        {"BothAudioChosen",
         {"--default", "yes"},
         {"--default", "yes"},
         {"--default", "no"},
         {1, 1, 0},
         {0, 0, 0},
         {1, 1, 1}},
        {"FirstAudioDisabled", {"--disable"}, {}, {}, {0, 1, 1}, {0, 0, 0}, {0, 1, 1}},
        {"ForcedSubtitles", {}, {}, {"--forced"}, {1, 0, 1}, {0, 0, 1}, {1, 1, 1}},
    };
    const CTempDir dir;
    write_file(dir.file("sound.wav"), sample_wav(4800));
    write_file(dir.file("music.aac"), sample_adts(20));
    write_file(dir.file("captions.srt"), sample_srt());
    for (const CFlagRow &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {dir.file("sound.wav")};
        // Options follow the input they belong to, so the order of these inserts matters.
        // SecondAudioChosen becomes sound.wav, music.aac, --default yes, captions.srt.
        args.insert(args.end(), row.wav_options.begin(), row.wav_options.end());
        args.push_back(dir.file("music.aac"));
        args.insert(args.end(), row.adts_options.begin(), row.adts_options.end());
        args.push_back(dir.file("captions.srt"));
        args.insert(args.end(), row.srt_options.begin(), row.srt_options.end());
        const CMuxed muxed = mux(dir, args);
        ASSERT_EQ(muxed.tracks.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(muxed.tracks[i].value(id_of<KaxTrackFlagDefault>()), row.defaults[i]) << i;
            EXPECT_EQ(muxed.tracks[i].value(id_of<KaxTrackFlagForced>()), row.forced[i]) << i;
            EXPECT_EQ(muxed.tracks[i].value(id_of<KaxTrackFlagEnabled>()), row.enabled[i]) << i;
        }
    }
    struct CUsageRow {
        std::vector<std::string> options;
        std::string message;
    };
    // Command lines that must end with status 2: a bad value, two options that contradict each
    // other on one track, and a value attached to an option that takes none.
    const std::vector<CUsageRow> usage = {
        {{"--default", "maybe"}, "--default is yes or no, not \"maybe\""},
        {{"--disable", "--default", "yes"}, "a track given --disable cannot be --default yes"},
        {{"--forced=1"}, "--forced takes no value"},
    };
    for (const CUsageRow &row : usage) {
        std::vector<std::string> args = {"-o", dir.file("bad.mkv"), dir.file("captions.srt")};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CRun run = run_mkvmux(args);
        EXPECT_EQ(run.status, 2) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
}

struct CSyncRow {
    std::string sync;
    std::vector<int64_t> times; // of the subtitle blocks
    bool warns;
};

// The shift is added to each cue time, and a cue is dropped only if the result is below zero. With
// -500 the first cue lands exactly on 0 and stays; with -600 it would be at -100 and goes, leaving
// 2500 - 600 = 1900.
TEST(MkvmuxSync, ShiftsAnInputsTimesAndDropsWhatWouldStartBeforeZero)
{
    // The sample cues start at 500 and 2500 ms.
    const std::vector<CSyncRow> rows = {
        {"0", {500, 2500}, false},  {"250", {750, 2750}, false},  {"+1000", {1500, 3500}, false},
        {"-500", {0, 2000}, false}, {"-300", {200, 2200}, false}, {"-600", {1900}, true},
    };
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    write_file(dir.file("sound.wav"), sample_wav(48000));
    for (const CSyncRow &row : rows) {
        SCOPED_TRACE(row.sync);
        CRun run;
        // --sync comes after the captions, so it applies to them alone; the WAV is track 0 and the
        // subtitles are track 1.
        const CMuxed muxed =
            mux(dir, {dir.file("sound.wav"), dir.file("captions.srt"), "--sync", row.sync}, &run);
        ASSERT_EQ(muxed.tracks.size(), 2u);
        std::vector<int64_t> times;
        for (const CMuxedBlock &block : muxed.tracks[1].blocks) {
            times.push_back(block.time);
        }
        EXPECT_EQ(times, row.times);
        EXPECT_EQ(muxed.tracks[0].blocks.front().time, 0); // the other input stays
        const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
        if (row.warns) {
            ASSERT_EQ(warnings.size(), 1u) << run.err;
            // The expected text has -600, 1 packet and -100 ms written in, which fits the single
            // row that warns. Another warning row would need its own text.
            EXPECT_EQ(warnings[0], "mkvmux: warning: " + dir.file("captions.srt") +
                                       ": --sync -600: left out the first 1 packet, which would "
                                       "start before the beginning (the first at -100 ms)");
        } else {
            EXPECT_TRUE(warnings.empty()) << run.err;
        }
    }
    // Video starts again at a key frame.
    write_file(dir.file("video.ivf"), sample_ivf());
    // A negative shift can cut away frames that later ones are predicted from, so the first block
    // kept has to be decodable by itself as well as start at or after zero.
    const CMuxed video = mux(dir, {dir.file("video.ivf"), "--sync", "-50"});
    ASSERT_EQ(video.tracks.size(), 1u);
    ASSERT_FALSE(video.tracks[0].blocks.empty());
    EXPECT_GE(video.tracks[0].blocks[0].time, 0);
    // The lowest bit of a VP8 frame's first byte is 0 for a key frame and 1 for an interframe.
    EXPECT_EQ(video.tracks[0].blocks[0].frame.at(0) & 1, 0); // a VP8 key frame
    // Not a number, a fraction, nothing at all, and a value too large for 64 bits all get the same
    // message.
    for (const char *bad : {"soon", "1.5", "", "99999999999999999999"}) {
        const CRun run =
            run_mkvmux({"-o", dir.file("bad.mkv"), dir.file("captions.srt"), "--sync", bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("--sync needs a whole number of milliseconds"), std::string::npos)
            << run.err;
    }
}

TEST(MkvmuxAspect, TakesPixelAndDisplayRatiosAndRoundsToNearest)
{
    struct CRow {
        std::string aspect;
        uint64_t display_width; // of the 320x240 sample
    };
    // A slash or a bare number is a pixel ratio and scales the width: 4/3 gives 320 * 4 / 3 =
    // 426.67, so 427, and 1.5 gives 480. A colon is a display ratio and is applied to the height:
    // 20:11 gives 240 * 20 / 11 = 436.36, so 436.
    const std::vector<CRow> rows = {
        {"4/3", 427},    {"16:9", 427},  {"4:3", 320}, {"1/1", 320},
        {"2.35:1", 564}, {"32/27", 379}, {"1.5", 480}, {"20:11", 436},
    };
    const CTempDir dir;
    write_file(dir.file("video.ivf"), sample_ivf());
    for (const CRow &row : rows) {
        const CMuxed muxed = mux(dir, {dir.file("video.ivf"), "--aspect", row.aspect});
        ASSERT_EQ(muxed.tracks.size(), 1u);
        const CMuxedTrack &track = muxed.tracks[0];
        EXPECT_EQ(track.value(id_of<KaxVideoDisplayWidth>(), 0, id_of<KaxTrackVideo>()),
                  row.display_width)
            << row.aspect;
        // The ratio is expressed through the width alone; the height stays at the sample's 240 in
        // each row.
        EXPECT_EQ(track.value(id_of<KaxVideoDisplayHeight>(), 0, id_of<KaxTrackVideo>()), 240u)
            << row.aspect;
    }
    // Zero on either side, a part that is not a number, an empty part and a third part are all
    // refused.
    for (const char *bad : {"16:0", "x:9", "16:", "0/1", "16:9:1"}) {
        const CRun run =
            run_mkvmux({"-o", dir.file("bad.mkv"), dir.file("video.ivf"), "--aspect", bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("--aspect needs a pixel aspect ratio N/D"), std::string::npos)
            << run.err;
    }
}

TEST(MkvmuxChapters, OnePastTheEndOfTheFileGetsAWarningNamingWhereItCameFrom)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt()); // 4 s
    write_text(dir.file("chapters.txt"), "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Start\n"
                                         "CHAPTER02=00:10:00.000\nCHAPTER02NAME=Outro\n");
    CRun run;
    // The inputs straddle the limit: 0:03 lies inside the 4 s file and gets no warning, while 0:04
    // equals its length and already counts as past the end.
    const CMuxed muxed = mux(dir,
                             {dir.file("captions.srt"), "--chapters", dir.file("chapters.txt"),
                              "--chapter", "0:03=Inside", "--chapter", "0:04=AtTheEnd"},
                             &run);
    EXPECT_EQ(muxed.tracks.size(), 1u);
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    // Comparing the full vector pins the number and order of warnings too. The chapter at 4 s is
    // reported before the one at 10 minutes, although --chapters comes first on the command line.
    // Each warning starts with its source, either the option as typed or the file's path.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "mkvmux: warning: --chapter 0:04=AtTheEnd: chapter \"AtTheEnd\" starts at "
                  "0:00:04.000, past the end of the file (0:00:04.000)",
                  "mkvmux: warning: " + dir.file("chapters.txt") +
                      ": chapter \"Outro\" starts at 0:10:00.000, past the end of the file "
                      "(0:00:04.000)"}))
        << run.err;
}

// Two Opus streams grouped in one Ogg file (mono and stereo): the first
// pages of both, then their pages in turn.
Bytes grouped_ogg()
{
    // The two serial numbers must differ, because an Ogg reader tells interleaved streams apart by
    // them.
    COpusSpec mono;
    mono.channels = 1;
    mono.serial = 11;
    COpusSpec stereo;
    stereo.serial = 12;
    const COggOpus first = encode_ogg_opus(mono);
    const COggOpus second = encode_ogg_opus(stereo);
    // Copies page i: from its offset to the next page's offset, or to the end of the file for the
    // last page. The index must be below page_offsets.size(), as the start offset is read
    // unchecked.
    const auto page = [](const COggOpus &ogg, size_t i) {
        const size_t end =
            i + 1 < ogg.page_offsets.size() ? ogg.page_offsets[i + 1] : ogg.file.size();
        return Bytes(ogg.file.begin() + static_cast<std::ptrdiff_t>(ogg.page_offsets[i]),
                     ogg.file.begin() + static_cast<std::ptrdiff_t>(end));
    };
    // Ogg requires the first pages of all grouped streams to come before any other page, so both
    // are written before the loop, which then starts at 1.
    Bytes out = page(first, 0);
    const Bytes bos = page(second, 0);
    out.insert(out.end(), bos.begin(), bos.end());
    // Runs to the longer stream's page count, and the size check inside skips the stream that has
    // run out. With 3 and 4 pages the order is A0 B0 A1 B1 A2 B2 B3.
    for (size_t i = 1; i < std::max(first.page_offsets.size(), second.page_offsets.size()); ++i) {
        for (const COggOpus *ogg : {&first, &second}) {
            if (i < ogg->page_offsets.size()) {
                const Bytes bytes = page(*ogg, i);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
        }
    }
    return out;
}

TEST(MkvmuxTrackOptions, TrackPicksOneStreamOfAGroupedOggFile)
{
    const CTempDir dir;
    write_file(dir.file("two.opus"), grouped_ogg());
    const CRun list = run_mkvmux({"--list", dir.file("two.opus")});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("  1  audio      Opus 1 ch"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("  2  audio      Opus 2 ch"), std::string::npos) << list.out;

    // Called directly because mux always writes out.mkv, and this output is an .mka file.
    const CRun run = run_mkvmux(
        {"-o", dir.file("out.mka"), dir.file("two.opus"), "--track", "2", "--language", "fra"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed out = read_muxed(dir.file("out.mka"));
    ASSERT_EQ(out.tracks.size(), 1u);
    // Two channels show that the stereo stream was taken, so --track counts from 1 just as the
    // --list output does.
    EXPECT_EQ(out.tracks[0].value(id_of<KaxAudioChannels>(), 0, id_of<KaxTrackAudio>()), 2u);
    EXPECT_EQ(out.tracks[0].text(id_of<KaxTrackLanguage>()), "fra");

    // One more than the number of tracks, the smallest number that is out of range at the top.
    const CRun wrong = run_mkvmux({"-o", dir.file("x.mka"), dir.file("two.opus"), "--track", "3"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("two.opus: --track 3: the input has 2 tracks"), std::string::npos)
        << wrong.err;
}

} // namespace

#else
#include <gtest/gtest.h>
// Stands in for the tests above when MKVMUX_NOT_BUILT is defined, so the run reports a skip
// instead of showing nothing. This branch includes only gtest and so builds without the
// libmatroska headers.
TEST(MkvmuxTrackOptions, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif

// mkvmux's warnings: each on its own line, naming the input it is about,
// with the progress line drawn again below it.
#ifndef MKVMUX_NOT_BUILT

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/report.h"

namespace {

using namespace mkvmux_test;

// Leaving scope b brings back a.srt as the name, not the form without an input.
TEST(Warnings, NameTheInputOfTheInnermostScope)
{
    const CTempDir dir;
    CStderrCapture capture(dir);
    const std::string outer = "a.srt";
    const std::string inner = "b.wav";
    report_warning("no input");
    {
        const CWarningScope a(outer);
        report_warning("first");
        {
            const CWarningScope b(inner);
            report_warning("second");
        }
        report_warning("third");
    }
    EXPECT_EQ(capture.text(), "mkvmux: warning: no input\n"
                              "mkvmux: warning: a.srt: first\n"
                              "mkvmux: warning: b.wav: second\n"
                              "mkvmux: warning: a.srt: third\n");
}

// Clearing writes as many spaces as the line has characters: eight for "50% read". The shorter "9%
// read" gets one space over the old last letter, then is drawn again so that the cursor ends right
// behind its text. After clear_status_line() a warning draws nothing below it.
TEST(Warnings, ClearTheStatusLineAndDrawItAgainBelow)
{
    const CTempDir dir;
    CStderrCapture capture(dir);
    show_status_line("50% read");
    report_warning("damaged");
    show_status_line("9% read");
    clear_status_line();
    report_warning("after");
    EXPECT_EQ(capture.text(), "\r50% read"
                              "\r        \rmkvmux: warning: damaged\n\r50% read"
                              "\r9% read \r9% read"
                              "\r       \r"
                              "mkvmux: warning: after\n");
}

TEST(Warnings, OfEveryInputNameItOnItsOwnLine)
{
    const CTempDir dir;
    // An SRT block without a timing and a WAV file with a partial sample
    // frame at the end: a warning each, one at opening, one at the end.
    write_file(dir.file("captions.srt"),
               text_bytes("1\n00:00:00,500 --> 00:00:01,000\nHello\n\n2\nno timing\nLost\n"));
    // The size field starts at byte 40, low byte first. The added zero byte and the size raised by
    // one leave one byte beyond the last whole sample frame.
    Bytes wav = sample_wav(3000);
    wav.push_back(0);
    wav[40] = static_cast<uint8_t>(wav[40] + 1); // the data chunk's size, one byte more
    write_file(dir.file("sound.wav"), wav);
    const CRun run =
        run_mkvmux({"-o", dir.file("out.mkv"), dir.file("captions.srt"), dir.file("sound.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 2u) << run.err;
    EXPECT_EQ(warnings[0], "mkvmux: warning: " + dir.file("captions.srt") +
                               ": skipped 1 SRT blocks without a valid timing");
    EXPECT_EQ(warnings[1], "mkvmux: warning: " + dir.file("sound.wav") +
                               ": ignored a partial sample block at the end of the WAV data");
}

// An SSA/ASS event that ends before it starts is written, shown for no
// time, and its line is named.
TEST(Warnings, SsaEventEndingBeforeItStartsNamesItsLine)
{
    const CTempDir dir;
    write_text(dir.file("swapped.ass"),
               "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
               "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
               "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Fine\n"
               "Dialogue: 0,0:00:05.00,0:00:03.50,Default,,0,0,0,,Swapped\n");
    const CRun run = run_mkvmux({"-o", dir.file("out.mkv"), dir.file("swapped.ass")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_EQ(warnings[0], "mkvmux: warning: " + dir.file("swapped.ass") +
                               ": line 7: the Dialogue ends (0:00:03.500) before it starts "
                               "(0:00:05.000); it is shown for no time");
}

} // namespace

#else
#include <gtest/gtest.h>
TEST(MkvmuxWarnings, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif

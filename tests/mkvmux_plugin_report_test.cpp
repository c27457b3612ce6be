// The plug-in's reports as mkvmux tells them: a report about a stream names
// its input (and which of its tracks), without the plug-in's code; WebM's
// refusal says what WebM carries and what to do instead; any other report
// keeps the code.
#ifndef MKVMUX_NOT_BUILT

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "host/stand_in_host.h"
#include "matroskaenc/error_sink.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/plugin_report.h"

namespace {

// One case: what the plug-in reports, the context mkvmux adds, and the outcome that plugin_report
// must give.
struct CReportRow {
    const char *name;
    // When false, SetError is not called, so plugin_report sees only the state left by the reset.
    bool reported;
    int32_t code;
    const char *description; // as the plug-in reports it
    const char *detail;
    bool about_input;
    const char *told; // as mkvmux tells it
};

// gtest prints a failing parameter through this operator; without it the row would be dumped as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const CReportRow &row)
{
    return out << row.name;
}

const char kWebmRefusal[] =
    "Stream 0: WebM cannot carry H.264 video; only VP8, VP9 and AV1 video, Vorbis and Opus "
    "audio and WebVTT subtitles are supported for WebM.\n";

// "Stream 2" picks the third entry of the test's stream list, both.ogg with track index 1 of 2,
// hence "track 2 of 2". "Stream 3" is past the three entries, so that report keeps its code and
// its full wording. Reports tied to an input lose the "Stream N: " prefix and the final period,
// and a detail goes before the description.
const CReportRow kRows[] = {
    {"WebmRefusal", true, MKV_ERROR_UNSUPPORTED, kWebmRefusal, "", true,
     "video.h264: WebM cannot carry H.264 video; it carries VP8, VP9 and AV1 video, Vorbis and "
     "Opus audio and WebVTT subtitles (write a .mkv file instead)"},
    {"TrackOfAnInputWithSeveral", true, MKV_ERROR_WRITE,
     "Stream 2: OpusHead is truncated: 15 bytes.", "", true,
     "both.ogg (track 2 of 2): OpusHead is truncated: 15 bytes"},
    {"PacketOfAStream", true, MKV_ERROR_WRITE, "Stream 1: a cue without its timing line.",
     "packet at 40 ms", true,
     "both.ogg (track 1 of 2): packet at 40 ms: a cue without its timing line"},
    {"NotAboutAStream", true, MKV_ERROR_UNSUPPORTED,
     "A file can carry at most 16383 streams; this output has 16384.", "", false,
     "error 10021010: A file can carry at most 16383 streams; this output has 16384."},
    {"StreamTheMuxDoesNotHave", true, MKV_ERROR_WRITE, "Stream 3: bad tags.", "", false,
     "error 10021008: Stream 3: bad tags."},
    {"NoReport", false, 0, "", "", false, "status -1 (the plug-in reported no cause)"},
};

class PluginReport : public testing::TestWithParam<CReportRow> {};

TEST_P(PluginReport, NamesTheInputOfAStream)
{
    const CReportRow &row = GetParam();
    CReportContext context;
    context.streams = {{"video.h264", 0, 1}, {"both.ogg", 0, 2}, {"both.ogg", 1, 2}};
    context.webm_advice = "write a .mkv file instead";
    // The reported error outlives a single call, so a leftover one would give the NoReport row a
    // cause.
    host_error_reset();
    if (row.reported) {
        GetVandrelException()->SetError(row.code, row.description, 1, "test");
    }
    // The status -1 shows up in the text only when no cause was reported.
    const CPluginReport report = plugin_report(-1, context, row.detail);
    EXPECT_EQ(report.about_input, row.about_input);
    EXPECT_EQ(report.text, row.told);
    host_error_reset();
}

struct CRowName {
    // gtest accepts only letters, digits and underscores here, and the names must be unique within
    // the suite.
    std::string operator()(const testing::TestParamInfo<CReportRow> &row) const
    {
        return row.param.name;
    }
};

INSTANTIATE_TEST_SUITE_P(Reports, PluginReport, testing::ValuesIn(kRows), CRowName());

} // namespace

#else
#include <gtest/gtest.h>
// Keeps one visible, skipped test in builds that define MKVMUX_NOT_BUILT.
TEST(MkvmuxPluginReport, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif

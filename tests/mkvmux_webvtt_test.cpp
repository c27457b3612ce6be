// mkvmux's WebVTT input: the header block, STYLE, REGION and NOTE blocks,
// cues with identifiers, settings and timestamps in their text, both time
// forms, into Matroska and WebM, read back block by block and by mediainfo;
// the files it refuses and the cues it leaves out with a warning naming the
// line; chapters into WebM.
#ifndef MKVMUX_NOT_BUILT

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/mediainfo.h"
#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/parsers/webvtt_text.h"

namespace {

using namespace mkvmux_test;
using readback::CElement;
using readback::id_of;
using namespace libmatroska;

// A file with a bit of everything: a header with text after the
// signature, STYLE, REGION and NOTE blocks, cues with and without
// identifiers and settings, NOTE blocks between cues, both time forms and
// timestamps in a cue's text.
const char kFile[] = "WEBVTT - the test file\n"
                     "\n"
                     "STYLE\n"
                     "::cue { color: yellow }\n"
                     "\n"
                     "REGION\n"
                     "id:top width:40%\n"
                     "\n"
                     "NOTE made for the test\n"
                     "\n"
                     "intro\n"
                     "00:00.500 --> 00:02.000 region:top align:start\n"
                     "Hello\n"
                     "<v Ann>two lines\n"
                     "\n"
                     "NOTE before the second cue\n"
                     "of two lines\n"
                     "\n"
                     "NOTE and another\n"
                     "\n"
                     "00:00:02.500 --> 00:00:04.000\n"
                     "Karaoke <00:00:03.000>style <00:03.500>words\n"
                     "\n"
                     "3\n"
                     "01:00:00.000 --> 01:00:01.250 line:0\n"
                     "An hour in\n";

// What the Matroska CodecPrivate must hold: the file's text up to the blank line before the first
// cue, with the last line's newline kept. The NOTE block here precedes the first cue, so it
// belongs to the header and not to that cue's addition.
const char kHeader[] = "WEBVTT - the test file\n"
                       "\n"
                       "STYLE\n"
                       "::cue { color: yellow }\n"
                       "\n"
                       "REGION\n"
                       "id:top width:40%\n"
                       "\n"
                       "NOTE made for the test\n";

// One cue as it should come back from either format. Times are in milliseconds, the start counted
// from the beginning of the file.
struct CExpectedCue {
    int64_t start;
    uint64_t duration;
    std::string matroska_text;
    // The settings line, then the identifier line, then the NOTE blocks that came before the cue.
    // An absent setting or identifier still leaves its empty line, so the reader can tell the
    // parts by position.
    std::optional<std::string> addition;
    // WebM has no addition here, so the block itself starts with the identifier line and the
    // settings line, in the opposite order to the Matroska addition, followed by the text. NOTE
    // blocks are not part of it.
    std::string webm_block;
};

const std::vector<CExpectedCue> &expected_cues()
{
    // Matroska text has its inner timestamps counted from the cue's start: the second cue starts
    // at 2.500, so <00:00:03.000> becomes <00:00.500> and <00:03.500> becomes <00:01.000>. WebM
    // keeps them as they were in the file. The third cue has no NOTE before it, so its addition
    // ends after the identifier line.
    static const std::vector<CExpectedCue> cues = {
        {500, 1500, "Hello\n<v Ann>two lines", "region:top align:start\nintro\n",
         "intro\nregion:top align:start\nHello\n<v Ann>two lines"},
        {2500, 1500, "Karaoke <00:00.500>style <00:01.000>words",
         "\n\nNOTE before the second cue\nof two lines\n\nNOTE and another\n",
         "\n\nKaraoke <00:00:03.000>style <00:03.500>words"},
        {3600000, 1250, "An hour in", "line:0\n3\n", "3\nline:0\nAn hour in"},
    };
    return cues;
}

// Copies byte for byte by length, so a zero byte in a frame would not cut the text short and would
// show up in a comparison.
std::string text_of(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The two optionals keep an element that is missing apart from one that is there but zero or
// empty.
struct CReadCue {
    int64_t time = 0;
    std::optional<uint64_t> duration;
    std::string data;
    std::optional<std::string> addition;
};

// Collects the cues in file order, which lets the tests check the muxing order too. It looks at
// block groups alone, because a cue needs a duration and a SimpleBlock has no place for one; a cue
// written as a SimpleBlock would make the count come out short.
std::vector<CReadCue> read_cues(const readback::CFile &file)
{
    std::vector<CReadCue> out;
    for (const CElement *cluster : file.segment()->children_with(id_of<KaxCluster>())) {
        const auto timecode =
            static_cast<int64_t>(cluster->child(id_of<KaxClusterTimecode>())->uint_value());
        for (const CElement *group : cluster->children_with(id_of<KaxBlockGroup>())) {
            const readback::CBlockView view =
                readback::decode_block(*group->child(id_of<KaxBlock>()));
            CReadCue cue;
            // A block stores its time relative to its cluster, as a signed 16-bit number, so the
            // two have to be added. The cue at 3600000 cannot share a cluster with the one at
            // 2500, which makes the hour-long gap a test of this sum as well.
            cue.time = timecode + view.timecode;
            cue.data = text_of(view.frame);
            if (const CElement *duration = group->child(id_of<KaxBlockDuration>())) {
                cue.duration = duration->uint_value();
            }
            // Stays nullopt for a block without additions, which is what the WebM run expects.
            if (const CElement *more =
                    group->find({id_of<KaxBlockAdditions>(), id_of<KaxBlockMore>()})) {
                // EXPECT and not ASSERT: a fatal assertion returns without a value, so it does not
                // compile in a function that returns one.
                EXPECT_EQ(more->child(id_of<KaxBlockAddID>())->uint_value(), 1u);
                cue.addition = text_of(more->child(id_of<KaxBlockAdditional>())->data);
            }
            out.push_back(cue);
        }
    }
    return out;
}

// Returns a reference into the parsed file's tree, so the file has to outlive it. With no track
// entry the count check fails first and at(0) then throws instead of reading past the end.
const CElement &only_entry(const readback::CFile &file)
{
    const std::vector<const CElement *> entries =
        file.segment()->child(id_of<KaxTracks>())->children_with(id_of<KaxTrackEntry>());
    EXPECT_EQ(entries.size(), 1u);
    return *entries.at(0);
}

// The parameter is true for WebM and false for Matroska.
class MkvmuxWebvtt : public testing::TestWithParam<bool> {};

TEST_P(MkvmuxWebvtt, CarriesHeaderCuesIdentifiersSettingsAndNotes)
{
    const bool webm = GetParam();
    const CTempDir dir;
    write_text(dir.file("in.vtt"), kFile);
    const std::string output = dir.file(webm ? "out.webm" : "out.mkv");
    const CRun run = run_mkvmux({"-o", output, dir.file("in.vtt"), "--language", "eng"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing in the sample may cause a warning, so an empty standard error shows that no block or
    // cue was left out.
    EXPECT_EQ(run.err, "");
    const readback::CFile file = readback::parse_file(output);
    ASSERT_TRUE(file.complete) << file.problem;

    const CElement &entry = only_entry(file);
    EXPECT_EQ(entry.child(id_of<KaxCodecID>())->string_value(),
              webm ? "D_WEBVTT/SUBTITLES" : "S_TEXT/WEBVTT");
    EXPECT_EQ(entry.child(id_of<KaxTrackType>())->uint_value(), 0x11u);
    const CElement *codec_private = entry.child(id_of<KaxCodecPrivate>());
    // For WebM the element must be missing altogether; an empty CodecPrivate would fail too.
    if (webm) {
        EXPECT_EQ(codec_private, nullptr);
    } else {
        ASSERT_NE(codec_private, nullptr);
        EXPECT_EQ(text_of(codec_private->data), kHeader);
    }

    const std::vector<CReadCue> cues = read_cues(file);
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(cues.size(), expected_cues().size()) << readback::dump(file);
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        const CExpectedCue &want = expected_cues()[i];
        EXPECT_EQ(cues[i].time, want.start);
        // Compares an optional with a plain number, so a block without a duration fails here as
        // well as one with a wrong duration.
        EXPECT_EQ(cues[i].duration, want.duration);
        EXPECT_EQ(cues[i].data, webm ? want.webm_block : want.matroska_text);
        // WebM blocks must have no addition at all, since the identifier and settings already
        // stand in the block's data.
        EXPECT_EQ(cues[i].addition, webm ? std::nullopt : want.addition);
    }

    // A cue point for every cue, with its duration.
    const CElement *index = file.segment()->child(id_of<KaxCues>());
    // Cues in Matroska's sense: the seek index of the segment, not the subtitle cues. The points
    // are expected in the same order as the blocks, one for each.
    ASSERT_NE(index, nullptr);
    const std::vector<const CElement *> points = index->children_with(id_of<KaxCuePoint>());
    ASSERT_EQ(points.size(), expected_cues().size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i]->child(id_of<KaxCueTime>())->uint_value(),
                  static_cast<uint64_t>(expected_cues()[i].start));
        const CElement *duration =
            points[i]->find({id_of<KaxCueTrackPositions>(), id_of<KaxCueDuration>()});
        ASSERT_NE(duration, nullptr);
        EXPECT_EQ(duration->uint_value(), expected_cues()[i].duration);
    }

    // Skipping comes last on purpose: the checks on the parsed file above have already run and
    // their failures still count, even on a machine without mediainfo.
    if (!mediainfo::unavailable().empty()) {
        GTEST_SKIP() << mediainfo::unavailable();
    }
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + output);
    ASSERT_TRUE(report.exited_normally()) << report.json;
    EXPECT_EQ(report.count("\"@type\": \"Text\""), 1) << report.json;
    EXPECT_EQ(report.count(webm ? "\"CodecID\": \"D_WEBVTT/SUBTITLES\""
                                : "\"CodecID\": \"S_TEXT/WEBVTT\""),
              1)
        << report.json;
    EXPECT_EQ(report.count("\"Format\": \"" + std::string(webm ? "WebM" : "Matroska") + "\""), 1)
        << report.json;
    EXPECT_EQ(report.count("\"Format_Version\": \"4\""), 1) << report.json;
    EXPECT_EQ(report.count("\"Language\": \"en\""), 1) << report.json;
    // The end of the last cue, 3600.000 + 1.250 seconds. It is counted from zero and not from the
    // first cue's start at 0.500, which would give 3600.750.
    EXPECT_EQ(report.count("\"Duration\": \"3601.250\""), 1) << report.json;
}

// The lambda names the two runs Matroska and WebM in the test's name, in place of the index 0 and
// 1.
INSTANTIATE_TEST_SUITE_P(Formats, MkvmuxWebvtt, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &format) {
                             return format.param ? "WebM" : "Matroska";
                         });

// What a player leaves out of a file, mkvmux leaves out too, with a warning
// naming the line; a file without the signature or without a cue is
// refused, and no output is made.
TEST(MkvmuxWebvttInput, LeavesOutWhatPlayersDoAndRefusesWhatIsNoWebvtt)
{
    struct CRow {
        const char *label;
        std::string file;
        int status;
        // Each entry is a part of the text to look for, not a whole line. An empty list means that
        // nothing may be printed.
        std::vector<std::string> messages; // on standard error, each once
        // Cues expected in the output; not looked at for a refused file, which has no output.
        size_t cues;
    };
    // A good cue to follow the bad one, so that the file is not refused for having no cues. Its
    // first newline ends the row's last line and the second makes the blank line, so rows that
    // append it leave off their own newline; the NOTE row, which has both already, drops them with
    // substr(2).
    const std::string cue = "\n\n00:10.000 --> 00:11.000\nkept\n";
    const CRow rows[] = {
        {"no signature",
         "WEBVT\n\n00:01.000 --> 00:02.000\nx\n",
         1,
         {"mkvmux: in.vtt: line 1: a WebVTT file starts with the line \"WEBVTT\", not "
          "\"WEBVT\"\n"},
         0},
        {"an SRT file",
         "1\n00:00:01,000 --> 00:00:02,000\nx\n",
         1,
         {"in.vtt: line 1: a WebVTT file starts with the line \"WEBVTT\", not \"1\""},
         0},
        {"no cue",
         "WEBVTT\n\nNOTE only a note\n",
         1,
         {"mkvmux: in.vtt: no WebVTT cues found\n"},
         0},
        {"comma before the fraction",
         "WEBVTT\n\n00:01,000 --> 00:02.000\nx\n\n00:03.000 --> 00:04\ny" + cue,
         0,
         {"mkvmux: warning: in.vtt: left out the cue at line 3 and 1 more like it: its timing "
          "line is not START --> END with times as [hh:]mm:ss.ttt\n"},
         1},
        {"one digit of minutes",
         "WEBVTT\n\n0:01.000 --> 0:02.000\nx" + cue,
         0,
         {"left out the cue at line 3: its timing line"},
         1},
        {"sixty seconds",
         "WEBVTT\n\nid\n00:60.000 --> 01:02.000\nx" + cue,
         0,
         {"left out the cue at line 4: its timing line"},
         1},
        {"end before start",
         "WEBVTT\n\n00:05.000 --> 00:04.000\nx" + cue,
         0,
         {"left out the cue at line 3: it ends at or before its start"},
         1},
        {"end at start",
         "WEBVTT\n\n00:05.000 --> 00:05.000\nx" + cue,
         0,
         {"left out the cue at line 3: it ends at or before its start"},
         1},
        {"STYLE after a cue",
         "WEBVTT" + cue + "\nSTYLE\n::cue { color: red }\n",
         0,
         {"left out the block at line 6: it is neither a cue nor a NOTE block (STYLE and "
          "REGION blocks belong before the first cue)"},
         1},
        {"a header of more lines, its first cue without a blank line",
         "WEBVTT\nKind: captions\n00:01.000 --> 00:02.000\nfirst" + cue,
         0,
         {},
         2},
        {"NOTE with a timing arrow on its first line is a bad timing line",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nfirst\n\nNOTE a --> b\n\n" + cue.substr(2),
         0,
         {"left out the cue at line 6: its timing line"},
         2},
        {"a setting with an arrow is left out",
         "WEBVTT\n\n00:01.000 --> 00:02.000 x-->y  align:end\nfirst\n",
         0,
         {},
         1},
        {"a timing line inside a cue's text starts the next cue",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nfirst\n00:03.000 --> 00:04.000\nsecond\n",
         0,
         {},
         2},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        // A new folder for each row, so that the listing checked for a refused file cannot contain
        // output of an earlier row.
        const CTempDir dir;
        write_text(dir.file("in.vtt"), row.file);
        // Run in the folder, so that messages name the input as given.
        const CRun run = run_program({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" -o out.mkv in.vtt",
                                      MKVMUX_PATH, dir.path()});
        EXPECT_EQ(run.status, row.status) << run.err;
        for (const std::string &message : row.messages) {
            const size_t at = run.err.find(message);
            EXPECT_NE(at, std::string::npos) << run.err;
            // Searches again from just after the first match to catch a message printed twice. If
            // there was no match, npos + 1 wraps to 0, the search finds nothing again, and the row
            // reports just the failure above.
            EXPECT_EQ(run.err.find(message, at + 1), std::string::npos) << run.err;
        }
        if (row.messages.empty()) {
            EXPECT_EQ(run.err, "");
        }
        if (row.status != 0) {
            // The input must be the sole entry left: neither an output nor a partial file may
            // remain. There is nothing to parse after that, hence the continue.
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.vtt"});
            continue;
        }
        const readback::CFile file = readback::parse_file(dir.file("out.mkv"));
        ASSERT_TRUE(file.complete) << file.problem;
        EXPECT_EQ(read_cues(file).size(), row.cues);
    }
}

// Cues out of start order are muxed in start order, each with its own
// NOTE blocks.
TEST(MkvmuxWebvttInput, CuesOutOfOrderAreSortedWithTheirNotes)
{
    const CTempDir dir;
    // The NOTE stands between the two cues and belongs to the one after it, so it must move to the
    // front along with "a" when the cues are sorted.
    write_text(dir.file("in.vtt"), "WEBVTT\n\nb\n00:05.000 --> 00:06.000\nsecond\n\n"
                                   "NOTE of the first\n\na\n00:01.000 --> 00:02.000\nfirst\n");
    ASSERT_EQ(run_mkvmux({"-q", "-o", dir.file("out.mkv"), dir.file("in.vtt")}).status, 0);
    const std::vector<CReadCue> cues = read_cues(readback::parse_file(dir.file("out.mkv")));
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].time, 1000);
    EXPECT_EQ(cues[0].data, "first");
    // The empty first line is the missing settings; the identifier and the NOTE follow.
    EXPECT_EQ(cues[0].addition, "\na\nNOTE of the first\n");
    EXPECT_EQ(cues[1].time, 5000);
    // No NOTE here, although one came right after this cue in the input.
    EXPECT_EQ(cues[1].addition, "\nb\n");
}

// Settings keep one space between two; one with "-->" in it, which a
// player ignores, is left out.
TEST(MkvmuxWebvttInput, SettingsAreKeptOneSpaceApart)
{
    const CTempDir dir;
    // The input mixes a tab, two spaces and a space at the end of the line, so that each kind of
    // gap has to shrink to one space or disappear.
    write_text(dir.file("in.vtt"),
               "WEBVTT\n\n00:01.000 --> 00:02.000 \tx-->y  align:end\tline:0 \nfirst\n");
    ASSERT_EQ(run_mkvmux({"-q", "-o", dir.file("out.mkv"), dir.file("in.vtt")}).status, 0);
    const std::vector<CReadCue> cues = read_cues(readback::parse_file(dir.file("out.mkv")));
    ASSERT_EQ(cues.size(), 1u);
    // The second newline ends the empty identifier line, as the cue has no identifier.
    EXPECT_EQ(cues[0].addition, "align:end line:0\n\n");
}

// WebM carries chapters now: --chapters and --chapter reach it.
TEST(MkvmuxWebvttInput, ChaptersGoIntoWebm)
{
    const CTempDir dir;
    write_file(dir.file("in.vtt"), sample_vtt());
    write_text(dir.file("chapters.txt"), "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Start\n");
    // One chapter comes from a file and one from the command line, to check that the two sources
    // are merged into a single edition.
    const CRun run = run_mkvmux({"-o", dir.file("out.webm"), dir.file("in.vtt"), "--chapters",
                                 dir.file("chapters.txt"), "--chapter", "0:02=Middle"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("2 chapters"), std::string::npos) << run.out;
    const readback::CFile file = readback::parse_file(dir.file("out.webm"));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *edition =
        file.segment()->find({id_of<KaxChapters>(), id_of<KaxEditionEntry>()});
    ASSERT_NE(edition, nullptr);
    // Chapter start times are in nanoseconds, unlike the block times above: 0:02 is 2000000000.
    std::vector<std::pair<uint64_t, std::string>> chapters;
    for (const CElement *atom : edition->children_with(id_of<KaxChapterAtom>())) {
        chapters.emplace_back(
            atom->child(id_of<KaxChapterTimeStart>())->uint_value(),
            atom->find({id_of<KaxChapterDisplay>(), id_of<KaxChapterString>()})->string_value());
    }
    const std::vector<std::pair<uint64_t, std::string>> expected = {{0, "Start"},
                                                                    {2000000000, "Middle"}};
    // Comparing whole lists checks the number and the order of the chapters as well as their
    // contents.
    EXPECT_EQ(chapters, expected);
}

// ---------------------------------------------------------------------------
// The timestamp form: [hh:]mm:ss.ttt, exactly.

TEST(WebvttTimestamp, ReadsBothFormsAndNothingElse)
{
    struct CRow {
        const char *text;
        // nullopt marks a text the parser must refuse.
        std::optional<int64_t> ms;
    };
    // 01:02.003 is 1 * 60000 + 2 * 1000 + 3 = 62003, with or without an hour of 00. Minutes and
    // seconds take exactly two digits and stay below 60, and the fraction takes exactly three.
    // Hours may have more than two digits, as in 123, but ten are refused. A space at the end is
    // refused too, so the whole text has to match.
    const CRow rows[] = {
        {"00:00.000", 0},
        {"01:02.003", 62003},
        {"00:01:02.003", 62003},
        {"123:00:00.001", 442800001},
        {"59:59.999", 3599999},
        {"1:02.003", std::nullopt},
        {"001:02.003", std::nullopt},
        {"00:1:02.003", std::nullopt},
        {"00:60.000", std::nullopt},
        {"60:00.000", std::nullopt},
        {"00:00:60.000", std::nullopt},
        {"00:60:00.000", std::nullopt},
        {"00:01.00", std::nullopt},
        {"00:01.0000", std::nullopt},
        {"00:01,000", std::nullopt},
        {"00:01", std::nullopt},
        {"00:01.000 ", std::nullopt},
        {"-00:01.000", std::nullopt},
        {"1234567890:00:00.000", std::nullopt},
        {"", std::nullopt},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.text);
        // No valid time is negative, so -1 left over after a true result would show that the
        // parser did not store a value.
        int64_t ms = -1;
        const bool read = parse_webvtt_timestamp(row.text, ms);
        EXPECT_EQ(read, row.ms.has_value());
        // The stored value matters just for accepted texts; what a refused one leaves in ms is not
        // tested.
        if (row.ms) {
            EXPECT_EQ(ms, *row.ms);
        }
    }
}

} // namespace

#endif

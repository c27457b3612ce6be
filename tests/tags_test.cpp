// The segment title and the tags: the host's tags of the file (format
// options) and of each track (stream metadata), read back whole with the
// libmatroska reader and mediainfo, and the statistics the trailer adds to
// every track in the room the head left for them.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <ebml/EbmlVoid.h>
#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/metadata_keys.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mediainfo.h"
#include "tests/support/mux_harness.h"

namespace {

using readback::CElement;
using readback::CFile;
using readback::id_of;
using namespace libmatroska;

using CNamedValues = std::vector<std::pair<std::string, std::string>>;

// The text mixes characters of two, three and four UTF-8 bytes (Æ, 東 and 🎬), so a conversion that
// works byte by byte or stops at U+FFFF changes it and fails the comparisons.
constexpr const char *kWhole = "Ærø – 東京 🎬";
// Packet times and durations are in milliseconds. At 40 ms a frame, 25 frames fill exactly 1 s,
// which keeps the expected bit rates whole numbers.
constexpr int64_t kFrameMs = 40;

// One Tag as the file holds it.
struct CReadTag {
    // Stays 0 when the Tag has no Targets or its Targets has no TargetTypeValue, so a test
    // expecting 50 also proves that the element was written.
    uint64_t target_type = 0;
    uint64_t track_uid = 0; // 0: no TagTrackUID
    // A list of pairs and not a map, because a name may occur twice (ARTIST does) and the tests
    // compare the written order.
    CNamedValues simple;
};

// Flattens the SimpleTags of each Tag, in file order, into records the tests can compare with ==.
// The segment is used unchecked, so callers first assert that the parse gave one.
std::vector<CReadTag> tags_in(const CFile &file)
{
    std::vector<CReadTag> tags;
    // Walks every Tags element of the segment and not just the first, so a second one would show
    // up in the counts the tests assert.
    for (const CElement *tags_element : file.segment()->children_with(id_of<KaxTags>())) {
        for (const CElement *tag : tags_element->children_with(id_of<KaxTag>())) {
            CReadTag read;
            const CElement *targets = tag->child(id_of<KaxTagTargets>());
            if (targets != nullptr) {
                if (const CElement *type = targets->child(id_of<KaxTagTargetTypeValue>())) {
                    read.target_type = type->uint_value();
                }
                if (const CElement *uid = targets->child(id_of<KaxTagTrackUID>())) {
                    read.track_uid = uid->uint_value();
                }
            }
            for (const CElement *simple : tag->children_with(id_of<KaxTagSimple>())) {
                const CElement *name = simple->child(id_of<KaxTagName>());
                const CElement *value = simple->child(id_of<KaxTagString>());
                read.simple.emplace_back(name != nullptr ? name->string_value() : "<none>",
                                         value != nullptr ? value->string_value() : "<none>");
            }
            tags.push_back(read);
        }
    }
    return tags;
}

// The statistics Tag of a track: the one naming _STATISTICS_TAGS.
const CReadTag *statistics_of(const std::vector<CReadTag> &tags, uint64_t track_uid)
{
    // The result points into the caller's vector and is valid only as long as that vector lives
    // and is not changed.
    for (const CReadTag &tag : tags) {
        for (const auto &[name, value] : tag.simple) {
            // The UID alone is not enough: a track's own host Tag carries the same TagTrackUID,
            // and only the marker name tells the two apart.
            if (tag.track_uid == track_uid && name == MKV_TAG_STATISTICS_TAGS) {
                return &tag;
            }
        }
    }
    // Callers assert on the null before they dereference, so a track without statistics gives a
    // readable failure.
    return nullptr;
}

// Gives the value of the first SimpleTag with this name. A name not found gives "<missing>", which
// no expected value equals, so the comparison fails with a clear text instead of a crash.
std::string value_of(const CReadTag &tag, const std::string &name)
{
    for (const auto &[tag_name, value] : tag.simple) {
        if (tag_name == name) {
            return value;
        }
    }
    return "<missing>";
}

// Puts the bytes into a file, since mediainfo is run on a path. The process ID in the name keeps
// test processes running side by side from overwriting each other's file.
std::string saved(const std::vector<uint8_t> &bytes, const std::string &name)
{
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + name;
    // The stream is a temporary that is destroyed at the end of this statement, so the data is
    // flushed and the file closed before the path is handed on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Every element below `element`, the element itself included.
void collect_ids(const CElement &element, std::vector<uint32_t> &ids)
{
    // The parent goes in before its children, so the list is in file order and is never empty.
    ids.push_back(element.id);
    for (const CElement &child : element.children) {
        collect_ids(child, ids);
    }
}

// The shortest laced form: a count byte of 2 (three headers less one), the lengths 1 and 1, then
// the headers. The third header has no length and takes what is left, here one byte.
std::vector<uint8_t> vorbis_config()
{
    return {0x02, 1, 1, 0x01, 0x03, 0x05};
}

// The parameter is true for WebM and false for Matroska. The parameterized cases run as
// Outputs/HostTags, so the plain HostTags tests further down form a suite of their own.
class HostTags : public testing::TestWithParam<bool> {};

// Sets tags on the file and on both streams, muxes one second, then checks the segment title, each
// Tag and its order, the element IDs used, and last what mediainfo makes of the file.
TEST_P(HostTags, TitleAndTagsReadBackWholeInTheirOrder)
{
    const bool webm = GetParam();
    harness::COutput output(webm ? harness::webm() : harness::matroska());
    output.add_video(HOST_CODEC_VP8);
    HostStream &audio = output.add_audio(HOST_CODEC_VORBIS);
    output.set_config(audio, vorbis_config());
    output.set_format_option(MKV_OPTION_TITLE, kWhole);
    output.set_format_option("tag:1", (std::string("ALBUM=") + kWhole).c_str());
    // ARTIST is given twice, here and as tag:6. Both must come back, each in its own place, so
    // names may not be merged.
    output.set_format_option("tag:2", "ARTIST=First artist");
    // Only the first '=' separates name and value; the later ones belong to the value.
    output.set_format_option("tag:3", "COMMENT=a=b, kept after the first '='");
    // An empty value is allowed and is written as an empty string. The test after this one shows
    // that an empty name is not.
    output.set_format_option("tag:4", "EMPTY=");
    // The literal is split because "\xFFb" would read the b as a further hex digit. The byte 0xFF
    // cannot occur in UTF-8 and must come back as U+FFFD, the bytes EF BF BD, with the text around
    // it kept.
    output.set_format_option("tag:5", "BROKEN=a\xFF"
                                      "b");
    output.set_format_option("tag:6", "ARTIST=Second artist");
    // There is no tag:7, and the numbered keys are read only up to the first gap. This entry must
    // therefore be absent from the expected list.
    output.set_format_option("tag:8", "UNREAD=after a number missing");
    output.set_metadata(audio, "description", "Track title");
    output.set_metadata(audio, "tag:1", "TITLE=Track title");
    output.set_metadata(audio, "tag:2", "BPS=1"); // a statistic: left out
    // The video stream is set after the audio stream, yet its Tag is expected first: the Tags
    // follow the order of the streams and not the order of these calls.
    output.set_metadata(*output.context().streams[0], "tag:1", "COMMENT=the picture");
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    for (int64_t i = 0; i < 25; ++i) {
        // Only the first video frame is a key frame. Both streams get 25 packets of 40 ms, so each
        // lasts 1 s.
        ASSERT_EQ(output.packet(0, i * kFrameMs, std::vector<uint8_t>(100, 1),
                                i == 0 ? HOST_PACKET_FLAG_KEY : 0, kFrameMs),
                  0);
        ASSERT_EQ(output.packet(1, i * kFrameMs, std::vector<uint8_t>(50, 2), 0, kFrameMs), 0);
    }
    ASSERT_EQ(output.trailer(), 0);

    const CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *title = file.segment()->find({id_of<KaxInfo>(), id_of<KaxTitle>()});
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->string_value(), kWhole);

    const std::vector<CReadTag> tags = tags_in(file);
    // The positions used below rest on this count: index 0 is the file's Tag, 1 and 2 are the
    // tracks' own, and the statistics come after them.
    ASSERT_EQ(tags.size(), 5u) << readback::dump(file); // global, two tracks', two statistics
    EXPECT_EQ(tags[0].target_type, 50u);
    // The file's Tag has no TagTrackUID, which is what makes it apply to the whole file.
    EXPECT_EQ(tags[0].track_uid, 0u);
    const CNamedValues global = {{"ALBUM", kWhole},
                                 {"ARTIST", "First artist"},
                                 {"COMMENT", "a=b, kept after the first '='"},
                                 {"EMPTY", ""},
                                 {"BROKEN", "a\xEF\xBF\xBD"
                                            "b"},
                                 {"ARTIST", "Second artist"}};
    // Comparing the whole list checks order, repeated names and the absence of UNREAD in one step.
    EXPECT_EQ(tags[0].simple, global);
    // Each track's own Tag names it by its TrackUID.
    const std::vector<const CElement *> entries =
        file.segment()->child(id_of<KaxTracks>())->children_with(id_of<KaxTrackEntry>());
    ASSERT_EQ(entries.size(), 2u);
    // The UID is taken from the TrackEntry in the same file, so the test holds the link between
    // the two elements and not a fixed number.
    EXPECT_EQ(tags[1].track_uid, entries[0]->child(id_of<KaxTrackUID>())->uint_value());
    EXPECT_EQ(tags[1].simple, (CNamedValues{{"COMMENT", "the picture"}}));
    EXPECT_EQ(tags[2].track_uid, entries[1]->child(id_of<KaxTrackUID>())->uint_value());
    EXPECT_EQ(tags[2].target_type, 50u);
    // BPS was set on this stream too. Only TITLE may remain, so that a host value cannot stand
    // beside the one the trailer measures.
    EXPECT_EQ(tags[2].simple, (CNamedValues{{"TITLE", "Track title"}}));
    const CReadTag *audio_statistics = statistics_of(tags, tags[2].track_uid);
    ASSERT_NE(audio_statistics, nullptr);
    // 1250 bytes are 10000 bits, and over 1 s that is the rate. The host's "BPS=1" must not show
    // here either.
    EXPECT_EQ(value_of(*audio_statistics, "BPS"), "10000"); // 25 x 50 bytes in 1 s

    // WebM keeps only Tags, Tag, Targets, TargetTypeValue, TagTrackUID,
    // SimpleTag, TagName and TagString; Matroska is written the same way.
    const std::vector<uint32_t> allowed = {id_of<KaxTags>(),        id_of<KaxTag>(),
                                           id_of<KaxTagTargets>(),  id_of<KaxTagTargetTypeValue>(),
                                           id_of<KaxTagTrackUID>(), id_of<KaxTagSimple>(),
                                           id_of<KaxTagName>(),     id_of<KaxTagString>()};
    std::vector<uint32_t> ids;
    // The list starts with the ID of Tags itself, which is why the allowed IDs include it. Any
    // other element at any depth below, a Void included, fails the check.
    collect_ids(*file.segment()->child(id_of<KaxTags>()), ids);
    for (const uint32_t id : ids) {
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), id), allowed.end()) << std::hex << id;
    }

    // The external tool comes last, so on a machine without it the checks above have already run.
    // Failures they recorded still count, as a skip does not hide them.
    const std::string missing = mediainfo::unavailable();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const mediainfo::CReport report =
        mediainfo::run("--Output=JSON " + saved(output.bytes(), webm ? "tags.webm" : "tags.mkv"));
    ASSERT_TRUE(report.exited_normally());
    EXPECT_EQ(report.count(std::string("\"Title\": \"") + kWhole + "\""), 1) << report.json;
    EXPECT_EQ(report.count(std::string("\"ALBUM\": \"") + kWhole + "\""), 1) << report.json;
    EXPECT_EQ(report.count("\"Comment\": \"the picture\""), 1) << report.json;
    // There is no closing quote in this pattern, so text after the track title in the same value
    // is allowed.
    EXPECT_EQ(report.count("\"Title\": \"Track title"), 1) << report.json;
}

// The generator replaces the default numeric suffix, so that results read Matroska or Webm.
INSTANTIATE_TEST_SUITE_P(Outputs, HostTags, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &row) {
                             return row.param ? "Webm" : "Matroska";
                         });

// A malformed entry must stop the header before a single byte is written, with one report that
// names the key and the form a tag needs.
TEST(HostTags, EntriesThatAreNoTagFailTheHeaderNamingThem)
{
    struct CRow {
        // Selects where the entry is set, which also decides how the report begins: "Format
        // option" or "Stream 0: metadata".
        bool format_option; // else the first stream's metadata
        const char *key;
        const char *value;
        // Only the start is fixed here, as the rest of the wording may change; the test looks for
        // NAME=VALUE separately.
        const char *report_start;
    };
    const CRow rows[] = {
        {true, "tag:1", "ARTIST", "Format option \"tag:1\""},
        {true, "tag:1", "=nameless", "Format option \"tag:1\""},
        {false, "tag:1", "", "Stream 0: metadata \"tag:1\""},
        {false, "tag:1", "no equals sign", "Stream 0: metadata \"tag:1\""},
    };
    for (bool webm : {false, true}) {
        for (const CRow &row : rows) {
            SCOPED_TRACE(std::string(webm ? "WebM " : "Matroska ") + row.key + "=" + row.value);
            harness::COutput output(webm ? harness::webm() : harness::matroska());
            HostStream &video = output.add_video(HOST_CODEC_VP8);
            if (row.format_option) {
                output.set_format_option(row.key, row.value);
            } else {
                output.set_metadata(video, row.key, row.value);
            }
            // Clears what earlier rows reported, so that the count of 1 below belongs to this
            // header call alone.
            harness::reset_sink();
            EXPECT_EQ(output.header(), -1);
            const harness::CSinkState sink = harness::sink_state();
            EXPECT_EQ(sink.reports, 1);
            EXPECT_EQ(sink.code, MKV_ERROR_WRITE);
            // rfind with position 0 can match only at the start, so this means "begins with".
            EXPECT_EQ(sink.description.rfind(row.report_start, 0), 0u) << sink.description;
            EXPECT_NE(sink.description.find("NAME=VALUE"), std::string::npos) << sink.description;
            // The tags are checked before anything goes out, so not even the EBML head is in the
            // output.
            EXPECT_TRUE(output.bytes().empty());
            // After a failed header the trailer has nothing to finish and must fail as well.
            EXPECT_EQ(output.trailer(), -1);
        }
    }
}

// Writes to a memory stream and expects the host's tag alone: exactly one Tag, and no space kept
// after it for statistics.
TEST(HostTags, LiveOutputKeepsTheHostsTagsWithoutStatistics)
{
    harness::COutput output(harness::webm());
    // The output is exchanged before the header call, because the header is what lays out the head
    // and decides on the room for statistics.
    output.use_output(host_output_open_memory_stream());
    output.add_video(HOST_CODEC_VP8);
    output.set_format_option("tag:1", "ARTIST=Live");
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.packet(0, 0, {0x10, 0x02, 0x00}, HOST_PACKET_FLAG_KEY, kFrameMs), 0);
    ASSERT_EQ(output.trailer(), 0);
    int64_t size = 0;
    const uint8_t *data = host_output_memory_data(output.output(), &size);
    ASSERT_NE(data, nullptr);
    const CFile file = readback::parse(data, static_cast<size_t>(size));
    // tags_in and the lookups below dereference the segment, so a parse without one must stop the
    // test here.
    ASSERT_NE(file.segment(), nullptr) << file.problem;
    const std::vector<CReadTag> tags = tags_in(file);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].simple, (CNamedValues{{"ARTIST", "Live"}}));
    // Nothing but the Tags between the head and the first cluster: no room
    // for statistics that never come.
    const CElement *tags_element = file.segment()->child(id_of<KaxTags>());
    const CElement *cluster = file.segment()->child(id_of<KaxCluster>());
    ASSERT_NE(cluster, nullptr);
    // The end of Tags is the start of the Cluster, so there is no Void and no other element in
    // between.
    EXPECT_EQ(tags_element->end(), cluster->position);
}

// Without tracks there are no statistics; the file's tags stay as the head
// wrote them, and an output of attachments alone has them too.
TEST(HostTags, OutputsWithoutTracksKeepTheFilesTags)
{
    // Both cases lack tracks, and the trailer must still succeed and leave the one host Tag
    // readable.
    for (bool attachment : {false, true}) {
        SCOPED_TRACE(attachment ? "an attachment" : "no stream");
        harness::COutput output;
        if (attachment) {
            output.add_attachment("a.txt", "text/plain", {'a'});
        }
        output.set_format_option("tag:1", "ARTIST=Nobody");
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        ASSERT_EQ(output.trailer(), 0);
        const CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        const std::vector<CReadTag> tags = tags_in(file);
        // Exactly one Tag means that no statistics Tag was added, not even an empty one.
        ASSERT_EQ(tags.size(), 1u) << readback::dump(file);
        EXPECT_EQ(tags[0].simple, (CNamedValues{{"ARTIST", "Nobody"}}));
        bool listed = false;
        // The seek head is the first child of the segment. Its entries are pairs of element ID and
        // position; only the ID matters here.
        for (const auto &[id, position] :
             readback::seek_entries(file.segment()->children.front())) {
            listed = listed || id == id_of<KaxTags>();
        }
        EXPECT_TRUE(listed);
    }
}

// What the statistics of one track must say.
struct CStatisticsRow {
    // Label for the failure trace, not a value from the file.
    const char *name;
    // All values are the exact text of the TagString, so rounding and the nine decimals of a
    // duration are part of the check.
    std::string bps;
    std::string duration;
    std::string frames;
    std::string bytes;
};

// Five tracks with different starts and lengths go through one output. The statistics of each are
// checked against the rows, and then the Tags element is checked to have grown only into the space
// reserved for it.
TEST(Statistics, EveryTrackHasItsOwnInTheRoomTheHeadLeft)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_VP8);                             // 1: from 0
    HostStream &delayed = output.add_audio(HOST_CODEC_PCM_S16LE); // 2: a codec delay
    // The delay is in nanoseconds, 6.5 ms, and is taken off the duration: 2 s become 1.9935 s.
    output.set_metadata(delayed, "codec_delay", "6500000");
    output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT); // 3: late, past 100 hours
    output.add_audio(HOST_CODEC_PCM_S16LE);                  // 4: from before 0
    output.add_audio(HOST_CODEC_PCM_S16LE);                  // 5: no packet
    output.set_format_option("tag:1", "ARTIST=Somebody");
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    // A copy of the output before any packet. It shows where the head put its Tags, to compare
    // with the finished file.
    const std::vector<uint8_t> head = output.bytes();
    for (int64_t i = 0; i < 50; ++i) {
        ASSERT_EQ(output.packet(0, i * kFrameMs, std::vector<uint8_t>(1000, 1),
                                i % 25 == 0 ? HOST_PACKET_FLAG_KEY : 0, kFrameMs),
                  0);
        ASSERT_EQ(output.packet(1, i * kFrameMs, std::vector<uint8_t>(500, 2), 0, kFrameMs), 0);
        // Starts at -20 ms. The last packet starts at 49 * 40 - 20 = 1940 ms and ends at 1980 ms;
        // the part before 0 is not counted.
        ASSERT_EQ(output.packet(3, i * kFrameMs - 20, std::vector<uint8_t>(10, 3), 0, kFrameMs), 0);
    }
    harness::CPacketSpec cue;
    cue.stream = 2;
    cue.pts = 10000;
    cue.data = std::vector<uint8_t>(7, 'a');
    cue.subtitle_duration = 1500;
    // The cue is sent twice, changed in between. Two cues of 7 bytes make the expected 2 frames
    // and 14 bytes.
    ASSERT_EQ(output.packet(cue), 0);
    cue.pts = 360000000; // 100 hours
    cue.subtitle_duration = 2000;
    ASSERT_EQ(output.packet(cue), 0);
    // The two clock readings enclose the trailer call, which writes the date. Both have whole
    // seconds like the date itself, so the comparisons include equality.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(output.trailer(), 0);
    const std::time_t after = std::time(nullptr);

    const std::vector<uint8_t> bytes = output.bytes();
    const CFile file = readback::parse(bytes);
    ASSERT_TRUE(file.complete) << file.problem;
    const std::vector<CReadTag> tags = tags_in(file);
    // Row i belongs to the track with UID i + 1. Bit rates are whole numbers: 4000 bits in 1.98 s
    // are 2020.2, written as 2020, and 112 bits in almost 100 hours are 0.
    const CStatisticsRow rows[] = {
        {"video from 0", "200000", "00:00:02.000000000", "50", "50000"},
        // 2 s less 6.5 ms: 25000 bytes in 1.9935 s
        {"a codec delay", "100326", "00:00:01.993500000", "50", "25000"},
        // 10 s to 100 h 2 s
        {"a late start past 100 hours", "0", "99:59:52.000000000", "2", "14"},
        // from -20 ms, counted from 0 to 1980 ms
        {"from before 0", "2020", "00:00:01.980000000", "50", "500"},
        {"no packet", "0", "00:00:00.000000000", "0", "0"},
    };
    const std::string writing_app =
        file.segment()->find({id_of<KaxInfo>(), id_of<KaxWritingApp>()})->string_value();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const CStatisticsRow &row = rows[i];
        SCOPED_TRACE(row.name);
        // Each track needs its statistics, also the one that never had a packet.
        const CReadTag *statistics = statistics_of(tags, i + 1);
        ASSERT_NE(statistics, nullptr) << readback::dump(file);
        EXPECT_EQ(statistics->target_type, 50u);
        EXPECT_EQ(value_of(*statistics, "BPS"), row.bps);
        EXPECT_EQ(value_of(*statistics, "DURATION"), row.duration);
        EXPECT_EQ(value_of(*statistics, "NUMBER_OF_FRAMES"), row.frames);
        EXPECT_EQ(value_of(*statistics, "NUMBER_OF_BYTES"), row.bytes);
        // Must equal WritingApp in Info of the same file, so readers can tell that the statistics
        // belong to the program that wrote it last.
        EXPECT_EQ(value_of(*statistics, "_STATISTICS_WRITING_APP"), writing_app);
        EXPECT_EQ(value_of(*statistics, "_STATISTICS_TAGS"),
                  "BPS DURATION NUMBER_OF_FRAMES NUMBER_OF_BYTES");
        const std::string date = value_of(*statistics, "_STATISTICS_WRITING_DATE_UTC");
        std::tm civil{};
        char end = 0;
        // The final %c matches only if something follows the seconds, which would make the result
        // 7. A result of 6 thus means the text ends there.
        ASSERT_EQ(std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &civil.tm_year,
                              &civil.tm_mon, &civil.tm_mday, &civil.tm_hour, &civil.tm_min,
                              &civil.tm_sec, &end),
                  6)
            << date;
        // sscanf also accepts one-digit fields. The length of 19 makes sure that they are padded,
        // as in "2020-01-02 03:04:05".
        ASSERT_EQ(date.size(), 19u) << date;
        // struct tm counts years from 1900 and months from 0.
        civil.tm_year -= 1900;
        civil.tm_mon -= 1;
        // timegm reads the fields as UTC; mktime would take them as local time and shift the
        // result by the zone.
        const std::time_t written = timegm(&civil);
        EXPECT_GE(written, before) << date;
        EXPECT_LE(written, after) << date;
    }
    // The host's tags stay as the head wrote them, in front.
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].simple, (CNamedValues{{"ARTIST", "Somebody"}}));

    // The Tags and the Void after them fill the span the head gave them:
    // its Tags and Void, up to the first cluster.
    const CElement &segment = *file.segment();
    const CElement *tags_element = segment.child(id_of<KaxTags>());
    ASSERT_NE(tags_element, nullptr);
    const CFile head_file = readback::parse(head);
    const CElement *head_tags = head_file.segment()->child(id_of<KaxTags>());
    ASSERT_NE(head_tags, nullptr);
    // The trailer rewrites Tags in place. A moved element would leave the positions after it
    // wrong.
    EXPECT_EQ(tags_element->position, head_tags->position);
    const CElement *cluster = segment.child(id_of<KaxCluster>());
    ASSERT_NE(cluster, nullptr);
    size_t index = 0;
    // Compares addresses and not IDs, to find the index of this very element. The pointer comes
    // from the same list of children, so the loop ends.
    while (&segment.children[index] != tags_element) {
        ++index;
    }
    const CElement &filler = segment.children[index + 1];
    EXPECT_EQ(filler.id, id_of<libebml::EbmlVoid>());
    // Together these two checks leave no gap: Tags, then the Void, then the first Cluster. A Tags
    // element that outgrew its room would run into the Cluster.
    EXPECT_EQ(filler.position, tags_element->end());
    EXPECT_EQ(filler.end(), cluster->position);
    // The seek head finds them.
    bool listed = false;
    // Seek positions count from the start of the segment's data, not from the start of the file,
    // hence the subtraction.
    for (const auto &[id, position] : readback::seek_entries(segment.children.front())) {
        listed = listed || (id == id_of<KaxTags>() &&
                            position == tags_element->position - file.segment_data_start());
    }
    EXPECT_TRUE(listed);

    const std::string missing = mediainfo::unavailable();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + saved(bytes, "stats.mkv"));
    ASSERT_TRUE(report.exited_normally());
    // mediainfo takes the video's bit rate and every track's frame count
    // and duration from the statistics (the file's frame count is the
    // video's).
    EXPECT_EQ(report.count("\"BitRate\": \"200000\""), 1) << report.json;
    // Three tracks have 50 frames (UIDs 1, 2 and 4), and the file's own count makes the fourth
    // match.
    EXPECT_EQ(report.count("\"FrameCount\": \"50\""), 4) << report.json;
    EXPECT_EQ(report.count("\"Duration\": \"1.993500000\""), 1) << report.json;
    EXPECT_EQ(report.count("\"FrameCount\": \"2\""), 1) << report.json;
}

// The room the head leaves holds the statistics of many tracks.
TEST(Statistics, ManyTracksFitTheRoom)
{
    // More than 255 tracks, so the higher TrackUIDs need two bytes, and the statistics take far
    // more space than in the other tests.
    constexpr int kTracks = 300;
    for (bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        harness::COutput output(webm ? harness::webm() : harness::matroska());
        for (int i = 0; i < kTracks; ++i) {
            output.add_video(HOST_CODEC_VP8);
        }
        ASSERT_EQ(output.header(), 0);
        for (int i = 0; i < kTracks; ++i) {
            // Track i gets one packet of i + 1 bytes. Each track then has its own byte total, and
            // statistics assigned to the wrong track are noticed.
            ASSERT_EQ(output.packet(i, i, std::vector<uint8_t>(static_cast<size_t>(i) + 1, 1),
                                    HOST_PACKET_FLAG_KEY, kFrameMs),
                      0);
        }
        ASSERT_EQ(output.trailer(), 0);
        const CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        const std::vector<CReadTag> tags = tags_in(file);
        // No host tags are set here, so the Tags hold the statistics alone, one for each track.
        ASSERT_EQ(tags.size(), static_cast<size_t>(kTracks));
        for (int i = 0; i < kTracks; ++i) {
            const CReadTag *statistics = statistics_of(tags, static_cast<uint64_t>(i) + 1);
            ASSERT_NE(statistics, nullptr) << i;
            EXPECT_EQ(value_of(*statistics, "NUMBER_OF_BYTES"), std::to_string(i + 1));
        }
    }
}

} // namespace

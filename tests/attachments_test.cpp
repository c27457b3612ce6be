// Files attached to an output: streams of media type HOST_MEDIA_ATTACHMENT
// become AttachedFiles before the clusters, take no track number and no
// packet, and a WebM output or a malformed one fails the header naming the
// stream and its file.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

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

// Serves as both spacing and duration, so the blocks of a track abut: packet i covers i * 40 to (i
// + 1) * 40 ms, and ten packets end at 400 ms.
constexpr int64_t kFrameMs = 40;

// Builds 1004 bytes that are the same on each call, because the test calls it once for the input
// and again for the expected data. The cast wraps i * 7 at 256: i = 37 gives 259, stored as 3.
std::vector<uint8_t> font_bytes()
{
    std::vector<uint8_t> bytes = {0x00, 0x01, 0x00, 0x00};
    for (int i = 0; i < 1000; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 7));
    }
    return bytes;
}

// A missing element becomes a visible word, so the comparison fails with a readable message
// instead of dereferencing null.
std::string text_of(const CElement *element)
{
    return element != nullptr ? element->string_value() : "<missing>";
}

// Muxes attachments interleaved with tracks, then reads the file back: first the attachment
// contents, then track numbers, the seek entry and finally MediaInfo's view of the names.
TEST(Attachments, BecomeAttachedFilesBeforeTheClustersAndTracksKeepTheirNumbers)
{
    harness::COutput output;
    // The attachments are streams 0, 2 and 3, around video stream 1 and audio stream 4. The gaps
    // matter: numbering by stream index gives tracks 2 and 5, while merely counting the tracks
    // would give 1 and 2.
    output.add_attachment("Ærø – 東京 🎬.ttf", "font/ttf", font_bytes());
    HostStream &video = output.add_video(HOST_CODEC_VP8); // stream 1
    // Without a media type the file must come back as application/octet-stream, which the expected
    // table below states.
    HostStream &cover = output.add_attachment("cover.png", nullptr, {0x89, 'P', 'N', 'G'});
    output.set_metadata(cover, MKV_METADATA_DESCRIPTION, "the cover");
    // An attachment of no bytes is valid: its FileData element must still be present, only empty.
    output.add_attachment("empty.txt", "text/plain", {});
    output.add_audio(HOST_CODEC_PCM_S16LE); // stream 4
    (void)video;
    ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
    for (int64_t i = 0; i < 10; ++i) {
        ASSERT_EQ(output.packet(1, i * kFrameMs, {0x10, 0x02, 0x00},
                                i == 0 ? HOST_PACKET_FLAG_KEY : 0, kFrameMs),
                  0);
        ASSERT_EQ(output.packet(4, i * kFrameMs, {1, 2, 3, 4}, 0, kFrameMs), 0);
    }
    // An attachment takes no packet.
    harness::reset_sink();
    // The sink was reset just before, so the single report counted here belongs to this packet.
    // The trailer must still succeed afterwards: refusing a packet for an attachment does not
    // spoil the output.
    EXPECT_EQ(output.packet(0, 0, {1, 2, 3}, HOST_PACKET_FLAG_KEY, kFrameMs), -1);
    EXPECT_EQ(harness::sink_state().reports, 1);
    EXPECT_NE(harness::sink_state().description.find("attachment"), std::string::npos);
    ASSERT_EQ(output.trailer(), 0);

    const std::vector<uint8_t> bytes = output.bytes();
    const CFile file = readback::parse(bytes);
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &segment = *file.segment();
    const std::vector<const CElement *> all = segment.children_with(id_of<KaxAttachments>());
    ASSERT_EQ(all.size(), 1u) << readback::dump(file);
    const CElement &attachments = *all[0];
    EXPECT_LT(attachments.position, segment.child(id_of<KaxCluster>())->position);
    const std::vector<const CElement *> files = attachments.children_with(id_of<KaxAttached>());
    ASSERT_EQ(files.size(), 3u);
    struct CExpected {
        const char *name;
        const char *media_type;
        // nullptr means that the FileDescription element must be absent, not present and empty.
        const char *description;
        std::vector<uint8_t> data;
    };
    const CExpected expected[] = {
        {"Ærø – 東京 🎬.ttf", "font/ttf", nullptr, font_bytes()},
        {"cover.png", "application/octet-stream", "the cover", {0x89, 'P', 'N', 'G'}},
        {"empty.txt", "text/plain", nullptr, {}},
    };
    // Inserting a repeated UID leaves the set unchanged, so its final size equals the number of
    // files only when the UIDs differ from one another.
    std::set<uint64_t> uids;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const CElement &attached = *files[i];
        EXPECT_EQ(text_of(attached.child(id_of<KaxFileName>())), expected[i].name);
        EXPECT_EQ(text_of(attached.child(id_of<KaxMimeType>())), expected[i].media_type);
        const CElement *description = attached.child(id_of<KaxFileDescription>());
        if (expected[i].description == nullptr) {
            EXPECT_EQ(description, nullptr);
        } else {
            EXPECT_EQ(text_of(description), expected[i].description);
        }
        const CElement *data = attached.child(id_of<KaxFileData>());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->data, expected[i].data);
        const CElement *uid = attached.child(id_of<KaxFileUID>());
        ASSERT_NE(uid, nullptr);
        EXPECT_NE(uid->uint_value(), 0u);
        uids.insert(uid->uint_value());
    }
    EXPECT_EQ(uids.size(), files.size()) << "FileUIDs repeat";

    // Two tracks, numbered after their streams: 2 and 5.
    const std::vector<const CElement *> entries =
        segment.child(id_of<KaxTracks>())->children_with(id_of<KaxTrackEntry>());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->child(id_of<KaxTrackNumber>())->uint_value(), 2u);
    EXPECT_EQ(entries[1]->child(id_of<KaxTrackNumber>())->uint_value(), 5u);
    std::set<uint64_t> block_tracks;
    for (const readback::CFileBlock &block : readback::blocks_of(file)) {
        block_tracks.insert(block.track);
    }
    // Comparing the whole set also shows that the refused packet for stream 0 left no block, which
    // would have appeared under another track number.
    EXPECT_EQ(block_tracks, (std::set<uint64_t>{2, 5}));

    // The seek entries are read from the segment's first child, so the seek head has to come
    // first. Their positions count from the start of the segment's data, not of the file, hence
    // the subtraction.
    bool listed = false;
    for (const auto &[id, position] : readback::seek_entries(segment.children.front())) {
        listed = listed || (id == id_of<KaxAttachments>() &&
                            position == attachments.position - file.segment_data_start());
    }
    EXPECT_TRUE(listed);

    // GTEST_SKIP leaves the test at once, so the check that needs the external program comes after
    // all those that do not.
    const std::string missing = mediainfo::unavailable();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    // The process id keeps test processes that run at the same time from writing the same file.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "attached.mkv";
    // The stream is a temporary, destroyed at the end of this statement; the file is therefore
    // flushed and closed before MediaInfo opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const mediainfo::CReport report = mediainfo::run("--Output=JSON " + path);
    ASSERT_TRUE(report.exited_normally());
    EXPECT_EQ(report.count("\"Attachments\": \"Ærø – 東京 🎬.ttf / cover.png / empty.txt\""), 1)
        << report.json;
}

TEST(Attachments, WebmAndMalformedOnesFailTheHeaderNamingTheStream)
{
    struct CRow {
        const char *label;
        bool webm;
        const char *filename; // nullptr: no key
        const char *media_type;
        int32_t size; // handed over with NULL bytes when not 3
        int32_t code;
        const char *report; // in the description
    };
    // Each row spoils one thing, so the expected code and text point to a single cause. Some texts
    // stop early, since only the beginning of the description is compared.
    const CRow rows[] = {
        {"WebM", true, "font.ttf", "font/ttf", 3, MKV_ERROR_UNSUPPORTED,
         "Stream 1: WebM carries no attachments; the attachment \"font.ttf\" cannot be written."},
        {"no file name", false, nullptr, "font/ttf", 3, MKV_ERROR_WRITE,
         "Stream 1: an attachment needs its file name (metadata \"filename\")."},
        {"an empty file name", false, "", "font/ttf", 3, MKV_ERROR_WRITE,
         "Stream 1: an attachment needs its file name"},
        {"a media type beyond ASCII", false, "a.ttf", "font/ttf\xC3\xA9", 3, MKV_ERROR_WRITE,
         "Stream 1: attachment \"a.ttf\": metadata \"mimetype\" must be a media type"},
        {"an empty media type", false, "a.ttf", "", 3, MKV_ERROR_WRITE,
         "Stream 1: attachment \"a.ttf\": metadata \"mimetype\""},
        {"bytes missing", false, "a.ttf", "font/ttf", 100, MKV_ERROR_BAD_POINTER,
         "Stream 1: attachment \"a.ttf\": its bytes are missing"},
        {"a negative size", false, "a.ttf", "font/ttf", -1, MKV_ERROR_BAD_POINTER,
         "Stream 1: attachment \"a.ttf\": its bytes are missing"},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output(row.webm ? harness::webm() : harness::matroska());
        // The video takes stream 0, which makes the attachment stream 1, the number the expected
        // reports name.
        output.add_video(HOST_CODEC_VP8);
        HostStream &attachment = output.add_attachment(row.filename, row.media_type, {1, 2, 3});
        // A size other than 3 is paired with a null pointer: 100 claims bytes that are not there,
        // and -1 is no size at all. Both must give the bad-pointer code, unlike the empty
        // attachment of the test above.
        if (row.size != 3) {
            attachment.codec->codec_config = nullptr;
            attachment.codec->codec_config_size = row.size;
        }
        harness::reset_sink();
        EXPECT_EQ(output.header(), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.reports, 1);
        EXPECT_EQ(sink.code, row.code);
        // rfind with position 0 can match only at the very start, so the description must begin
        // with the row's text.
        EXPECT_EQ(sink.description.rfind(row.report, 0), 0u) << sink.description;
        // A refused header must leave the output empty, so the attachments have to be checked
        // before the first byte is written.
        EXPECT_TRUE(output.bytes().empty());
        // After a failed header write_trailer releases the context and returns failure without
        // writing a trailer.
        EXPECT_EQ(output.trailer(), -1);
    }
}

} // namespace

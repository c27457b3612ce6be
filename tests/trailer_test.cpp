// The finished file: seek heads, clusters, cues, Duration and segment size
// after write_trailer, and what a failed header leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVoid.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

using readback::CElement;
using readback::CFile;
using readback::hex;
using readback::id_of;
using namespace libmatroska;

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

// The main seek head, the Cues when they fit, and a Void together fill exactly this many bytes
// from the start of the segment data. Info therefore begins at this offset in every row of the
// first test, with or without Cues in front.
constexpr uint64_t kReservedSize = 4099;

// The ID as a SeekID holds it: its bytes, most significant first.
std::vector<uint8_t> id_bytes(uint32_t id)
{
    // The shift test looks at everything still left of the ID, not at the single byte, so leading
    // zero bytes are dropped while a zero byte inside the ID is kept. 0x4DBB gives nothing for
    // shifts 24 and 16, then 4D and BB. An ID of 0 would give an empty vector.
    std::vector<uint8_t> bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((id >> shift) != 0) {
            bytes.push_back(static_cast<uint8_t>(id >> shift));
        }
    }
    return bytes;
}

std::vector<uint32_t> ids_of(const CElement &master)
{
    // Order and duplicates are kept, so comparing the result with a list checks the sequence and
    // the number of direct children as well as which ones are there. Grandchildren are not
    // visited.
    std::vector<uint32_t> ids;
    for (const CElement &child : master.children) {
        ids.push_back(child.id);
    }
    return ids;
}

// One Seek entry in a form that can be compared. The position counts from the first byte of the
// segment's data, not from the start of the file; entry_for makes the same conversion for parsed
// elements.
struct CSeekEntry {
    std::vector<uint8_t> id;
    uint64_t position;
    // Lets whole vectors of entries be compared with EXPECT_EQ, which makes the order of the
    // entries part of the check.
    bool operator==(const CSeekEntry &other) const
    {
        return id == other.id && position == other.position;
    }
};

// GoogleTest finds this operator by argument lookup and uses it to print entries when a comparison
// fails, so it has to stay in the same namespace as CSeekEntry.
std::ostream &operator<<(std::ostream &out, const CSeekEntry &entry)
{
    return out << "{" << hex(entry.id) << " @" << entry.position << "}";
}

std::vector<CSeekEntry> entries_of(const CElement &seek_head)
{
    // An entry that lacks its ID or its position still yields a CSeekEntry, with empty bytes or
    // the largest 64-bit value. It then differs from anything entry_for makes for a parsed
    // element, so the comparison fails with a printed entry instead of a null dereference.
    std::vector<CSeekEntry> entries;
    for (const CElement *seek : seek_head.children_with(id_of<KaxSeek>())) {
        const CElement *id = seek->child(id_of<KaxSeekID>());
        const CElement *position = seek->child(id_of<KaxSeekPosition>());
        entries.push_back(CSeekEntry{id != nullptr ? id->data : std::vector<uint8_t>{},
                                     position != nullptr ? position->uint_value() : ~uint64_t{0}});
    }
    return entries;
}

// The entry a seek head should hold for an element of the parsed file.
CSeekEntry entry_for(const CFile &file, const CElement &element)
{
    // Seek positions are relative to the segment data. When that data starts at byte 49, an Info
    // element at byte 4148 gets the position 4148 - 49 = 4099. The element must lie inside the
    // segment, or the unsigned subtraction wraps.
    return CSeekEntry{id_bytes(element.id), element.position - file.segment_data_start()};
}

int64_t output_position(HostByteOutput *output)
{
    // Seeking by zero from the current place moves nothing and returns where the output stands.
    return host_seek(output, 0, HOST_SEEK_CUR);
}

// Three audio packets far enough apart to open three clusters.
void write_three_clusters(harness::COutput &output)
{
    // The last argument is the packet's duration, which counts towards the segment's Duration.
    // ASSERT_EQ leaves only this helper when a packet is refused, and the calling test goes on to
    // its own checks.
    for (int64_t pts : {0, 6000, 12000}) {
        ASSERT_EQ(output.packet(0, pts, {1, 2, 3}, 0, 20), 0);
    }
}

std::string temporary_path(const char *name)
{
    // The process ID keeps test processes that run at the same time apart. Two calls with the same
    // name in one process give the same path, so a loop has to remove its file before the next
    // round.
    return std::string(::testing::TempDir()) + name + std::to_string(getpid());
}

// The first `count` bytes of a file.
std::vector<uint8_t> file_head(const std::string &path, size_t count)
{
    // The buffer is cut to what was really read: a short file gives fewer bytes and one that
    // cannot be opened gives none. Callers must check the size before they index into the result.
    std::vector<uint8_t> bytes(count);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

int64_t size_on_disk(const std::string &path)
{
    // This asks the file system, so bytes still buffered inside the process are not counted. A
    // failed stat gives -1, which cannot be mistaken for an empty file's 0.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

} // namespace

TEST(Trailer, MainSeekHeadIndexesEveryTopElementAtItsPosition)
{
    // Chapters are tried in Matroska rows only. The packets flag decides whether clusters with
    // content, and with them Cues, are expected.
    struct CRow {
        const char *label;
        bool webm;
        bool chapters;
        bool packets;
    };
    const CRow rows[] = {
        {"Matroska", false, false, false},
        {"Matroska with chapters", false, true, false},
        {"Matroska with clusters", false, true, true},
        {"WebM", true, false, false},
        {"WebM with clusters", true, false, true},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        harness::COutput output(row.webm ? harness::webm() : harness::matroska());
        output.add_audio(row.webm ? HOST_CODEC_VORBIS : HOST_CODEC_PCM_S16LE);
        // The WebM rows use Vorbis instead of PCM, and a Vorbis track cannot be decoded without
        // its setup headers, so the configuration has to be in place before header() runs.
        if (row.webm) {
            output.set_config(*output.context().streams[0], {0x02, 1, 1, 0x01, 0x03, 0x05});
        }
        if (row.chapters) {
            output.add_chapter(0, 1, 1000, 0, "One");
        }
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        if (row.packets) {
            write_three_clusters(output);
        }
        ASSERT_EQ(output.trailer(), 0);

        const CFile file = readback::parse(output.bytes());
        // The parse has to be complete before segment() is dereferenced below; the problem text
        // and the dump show where reading stopped.
        ASSERT_TRUE(file.complete) << file.problem << "\n" << readback::dump(file);
        const CElement &segment = *file.segment();
        // Guards the direct indexing of children 0 and 1.
        ASSERT_GE(segment.children.size(), 2u);
        const CElement &seek_head = segment.children[0];
        ASSERT_EQ(seek_head.id, id_of<KaxSeekHead>()) << readback::dump(segment);
        EXPECT_EQ(seek_head.position, file.segment_data_start());
        // Cues that fit the reserved space follow the seek head there.
        const bool cues_in_front = segment.children[1].id == id_of<KaxCues>();
        // The packets of these rows produce few enough cue points for the Cues to fit the reserved
        // space, so Cues directly after the seek head are expected exactly when packets were
        // written.
        EXPECT_EQ(cues_in_front, row.packets) << readback::dump(segment);
        // With Cues in front the Void moves to index 2, so three children are needed before it is
        // read.
        ASSERT_GE(segment.children.size(), cues_in_front ? 3u : 2u);
        // This check and the next ones prove that the reserved space has no gap: the Void starts
        // where the seek head or the Cues end, and it ends where Info starts.
        const CElement &filler = segment.children[cues_in_front ? 2 : 1];
        EXPECT_EQ(filler.id, id_of<libebml::EbmlVoid>());
        EXPECT_EQ(filler.position, segment.children[cues_in_front ? 1 : 0].end());
        const CElement *info = segment.child(id_of<KaxInfo>());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(filler.end(), info->position);
        // The reserved space keeps its full size however much of it the seek head and the Cues
        // take, since the Void covers the rest.
        EXPECT_EQ(info->position - file.segment_data_start(), kReservedSize);

        // The order matters, because the vectors are compared element by element: Info, Tracks,
        // Chapters, Tags, one Cluster, Cues, and last the seek head at the end of the file.
        std::vector<CSeekEntry> expected = {entry_for(file, *info),
                                            entry_for(file, *segment.child(id_of<KaxTracks>()))};
        if (row.chapters) {
            expected.push_back(entry_for(file, *segment.child(id_of<KaxChapters>())));
        }
        // The Tags holding the track's statistics.
        const CElement *tags = segment.child(id_of<KaxTags>());
        ASSERT_NE(tags, nullptr) << readback::dump(segment);
        expected.push_back(entry_for(file, *tags));
        // A single Cluster entry is expected even when three clusters were written. The complete
        // list is in the second seek head, which ClusterSeekHeadListsEveryCluster checks.
        expected.push_back(entry_for(file, *segment.child(id_of<KaxCluster>())));
        // Audio blocks are cue points in a file without video; a file without
        // cue points has no Cues to list.
        const CElement *cues = segment.child(id_of<KaxCues>());
        ASSERT_EQ(cues != nullptr, row.packets) << readback::dump(segment);
        if (cues != nullptr) {
            expected.push_back(entry_for(file, *cues));
        }
        // Matroska output ends with a second seek head, and the first one must point to it. WebM
        // output has none, so its list stops earlier.
        if (!row.webm) {
            ASSERT_EQ(segment.children.back().id, id_of<KaxSeekHead>());
            expected.push_back(entry_for(file, segment.children.back()));
        }
        EXPECT_EQ(entries_of(seek_head), expected) << readback::dump(seek_head);
    }
}

TEST(Trailer, ClusterSeekHeadListsEveryCluster)
{
    harness::COutput output;
    output.add_audio(HOST_CODEC_PCM_S16LE);
    ASSERT_EQ(output.header(), 0);
    write_three_clusters(output);
    ASSERT_EQ(output.trailer(), 0);

    const CFile file = readback::parse(output.bytes());
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &segment = *file.segment();
    // The count is checked first, so that an expected list built from too few clusters cannot
    // match a seek head that is just as short.
    const std::vector<const CElement *> clusters = segment.children_with(id_of<KaxCluster>());
    ASSERT_EQ(clusters.size(), 3u) << readback::dump(file);
    std::vector<CSeekEntry> expected;
    for (const CElement *cluster : clusters) {
        expected.push_back(entry_for(file, *cluster));
    }
    // The cluster seek head is written after everything else, so it is taken as the last child. A
    // lookup by ID could give the main seek head, which has the same ID.
    const CElement &cluster_seek_head = segment.children.back();
    ASSERT_EQ(cluster_seek_head.id, id_of<KaxSeekHead>());
    EXPECT_EQ(entries_of(cluster_seek_head), expected) << readback::dump(cluster_seek_head);
}

TEST(Trailer, OutputWithoutPacketsIsACompleteFile)
{
    for (bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        harness::COutput output(webm ? harness::webm() : harness::matroska());
        output.add_video(HOST_CODEC_VP8);
        ASSERT_EQ(output.header(), 0);
        // The slot holds the muxer's context from header() until trailer(), and the check after
        // the trailer expects it to be empty again.
        EXPECT_NE(output.slot_value(), nullptr);
        ASSERT_EQ(output.trailer(), 0);
        EXPECT_EQ(output.slot_value(), nullptr);

        const std::vector<uint8_t> bytes = output.bytes();
        const CFile file = readback::parse(bytes);
        ASSERT_TRUE(file.complete) << file.problem;
        const CElement &segment = *file.segment();
        // No Cues (there is no cue point), and no Duration (there is no
        // content): the format allows neither empty.
        // The Tags hold the track's statistics, in the room the head left
        // for them before the Void.
        std::vector<uint32_t> expected = {id_of<KaxSeekHead>(), id_of<libebml::EbmlVoid>(),
                                          id_of<KaxInfo>(),     id_of<KaxTracks>(),
                                          id_of<KaxTags>(),     id_of<libebml::EbmlVoid>(),
                                          id_of<KaxCluster>()};
        // Only Matroska gets the seek head for clusters, and it is there even though the single
        // cluster holds no blocks.
        if (!webm) {
            expected.push_back(id_of<KaxSeekHead>());
        }
        EXPECT_EQ(ids_of(segment), expected) << readback::dump(segment);

        const CElement *cluster = segment.child(id_of<KaxCluster>());
        ASSERT_NE(cluster, nullptr);
        // The cluster holds its timecode, zero, and no block.
        ASSERT_EQ(ids_of(*cluster), std::vector<uint32_t>{id_of<KaxClusterTimecode>()});
        EXPECT_EQ(cluster->child(id_of<KaxClusterTimecode>())->uint_value(), 0u);
        EXPECT_EQ(segment.child(id_of<KaxCues>()), nullptr);
        // The main seek head must not list Cues either, or a player would follow the entry to an
        // element that was never written.
        for (const auto &[id, position] : readback::seek_entries(segment.children[0])) {
            EXPECT_NE(id, id_of<KaxCues>()) << position;
        }
        // The Duration placeholder became a Void of its size, in its place.
        const CElement *info = segment.child(id_of<KaxInfo>());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->child(id_of<KaxDuration>()), nullptr);
        // WebM has no SegmentUID.
        std::vector<uint32_t> info_children = {id_of<KaxTimecodeScale>(), id_of<KaxMuxingApp>(),
                                               id_of<KaxWritingApp>(), id_of<libebml::EbmlVoid>(),
                                               id_of<KaxDateUTC>()};
        // SegmentUID comes last in Info, so adding it here keeps the expected order for Matroska.
        if (!webm) {
            info_children.push_back(id_of<KaxSegmentUID>());
        }
        EXPECT_EQ(ids_of(*info), info_children) << readback::dump(*info);
        const CElement *filler = info->child(id_of<libebml::EbmlVoid>());
        ASSERT_NE(filler, nullptr);
        // EC is the Void ID and 85 a one-byte size of 5, so the element takes 1 + 1 + 5 = 7 bytes.
        // That is the room of a Duration with a two-byte ID, a one-byte size and a four-byte
        // float, so nothing after it has to move.
        EXPECT_EQ(hex(std::vector<uint8_t>(bytes.begin() + filler->position,
                                           bytes.begin() + filler->end())),
                  "EC 85 00 00 00 00 00");

        // The segment reaches exactly to the end of the file, so its size field was filled in with
        // the real value.
        EXPECT_EQ(segment.data_size, bytes.size() - file.segment_data_start());
        // The trailer patches earlier parts of the file, so these two checks make sure that it
        // neither cuts nor extends the output by doing so and that it leaves the position at the
        // end.
        EXPECT_EQ(host_output_size(output.output()), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(output_position(output.output()), static_cast<int64_t>(bytes.size()));
    }
}

TEST(Trailer, DurationIsRewrittenInPlaceWithTheLatestEnd)
{
    harness::COutput output;
    output.add_audio(HOST_CODEC_PCM_S16LE);
    ASSERT_EQ(output.header(), 0);
    // Taken before any packet, this copy is what the finished file is compared with byte by byte
    // below.
    const std::vector<uint8_t> header = output.bytes();
    // The first packet ends at 10000 + 40 = 10040 and the second, sent later, at 2000 + 40 = 2040.
    // The Duration must come from the latest end, not from the last packet.
    ASSERT_EQ(output.packet(0, 10000, {1, 2}, 0, 40), 0);
    ASSERT_EQ(output.packet(0, 2000, {3, 4}, 0, 40), 0);
    ASSERT_EQ(output.trailer(), 0);
    const std::vector<uint8_t> bytes = output.bytes();

    const CFile before = readback::parse(header);
    const CFile after = readback::parse(bytes);
    ASSERT_TRUE(after.complete) << after.problem;
    const CElement *old_info = before.segment()->child(id_of<KaxInfo>());
    const CElement *new_info = after.segment()->child(id_of<KaxInfo>());
    ASSERT_NE(old_info, nullptr);
    ASSERT_NE(new_info, nullptr);
    // The same position and the same size mean that Info was patched where it stood and not
    // written again elsewhere.
    EXPECT_EQ(new_info->position, old_info->position);
    EXPECT_EQ(new_info->data_size, old_info->data_size);
    const CElement *duration = new_info->child(id_of<KaxDuration>());
    ASSERT_NE(duration, nullptr);
    // An exact comparison works here, because a four-byte float holds whole numbers of this size
    // without rounding.
    EXPECT_EQ(duration->float_value(), 10040.0);
    EXPECT_EQ(duration->data_size, 4u);

    // Everything from Info to the Tags, which the statistics join in the
    // room left before the first cluster, is unchanged but the Duration's
    // four data bytes.
    const CElement *cluster = after.segment()->child(id_of<KaxCluster>());
    const CElement *tags = after.segment()->child(id_of<KaxTags>());
    ASSERT_NE(cluster, nullptr);
    ASSERT_NE(tags, nullptr);
    // Together with the next check this keeps the loop's index inside both buffers: it stays below
    // the Tags, which lie before the first cluster, which starts no later than the end of the
    // header copy.
    ASSERT_LE(cluster->position, header.size());
    ASSERT_LT(tags->position, cluster->position);
    for (uint64_t i = new_info->position; i < tags->position; ++i) {
        // Only the Duration's data is skipped. Its ID and size bytes are still compared, so a
        // change of its width would show.
        if (i >= duration->data_start() && i < duration->end()) {
            continue;
        }
        ASSERT_EQ(bytes[i], header[i]) << "offset " << i;
    }
}

TEST(Trailer, FailedHeaderLeavesNothingMoreAndReleasesTheContext)
{
    harness::COutput output(harness::webm());
    output.add_video(HOST_CODEC_H264);
    // Clears the count, so that the single report expected next can only come from header().
    harness::reset_sink();
    ASSERT_EQ(output.header(), -1);
    EXPECT_EQ(harness::sink_state().reports, 1);
    // Whatever the failed header had written by then is the reference for the rest of the test: no
    // later call may add to it or change it.
    const std::vector<uint8_t> head = output.bytes();
    EXPECT_NE(output.slot_value(), nullptr);

    harness::reset_sink();
    // A packet after a failed header is refused with one report of its own and writes nothing. The
    // context is still in the slot at this point, since only the trailer releases it.
    EXPECT_EQ(output.packet(0, 0, {1, 2, 3}, HOST_PACKET_FLAG_KEY, 40), -1);
    EXPECT_EQ(harness::sink_state().reports, 1);
    EXPECT_EQ(output.bytes(), head);

    // The trailer releases the context without a report of its own: the
    // host keeps the report that says why the header failed.
    harness::reset_sink();
    // The trailer returns -1 although it does its work of releasing the context, because the file
    // was never properly begun.
    EXPECT_EQ(output.trailer(), -1);
    EXPECT_EQ(harness::sink_state().reports, 0);
    EXPECT_EQ(output.slot_value(), nullptr);
    EXPECT_EQ(output.bytes(), head);

    // With the slot empty, another trailer call fails too and leaves the bytes alone.
    harness::reset_sink();
    EXPECT_EQ(output.trailer(), -1);
    EXPECT_EQ(output.bytes(), head);
}

TEST(Trailer, SecondTrailerFindsNoContext)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    ASSERT_EQ(output.header(), 0);
    ASSERT_EQ(output.trailer(), 0);
    const std::vector<uint8_t> bytes = output.bytes();
    // The first trailer released the context, so the second has nothing to work on. It must fail
    // without writing the closing elements again.
    EXPECT_EQ(output.trailer(), -1);
    EXPECT_EQ(output.bytes(), bytes);
}

// A file output keeps its bytes buffered until a flush: only a header that
// succeeded flushes them.
TEST(Trailer, OnlyASuccessfulHeaderFlushesTheOutput)
{
    // H.264 in WebM makes the header fail and VP8 lets it succeed, so the two rounds differ in the
    // codec alone.
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing header" : "good header");
        const std::string path = temporary_path("matroskaenc_flush_");
        HostByteOutput *file_output = host_output_open_file(path.c_str());
        ASSERT_NE(file_output, nullptr);
        {
            harness::COutput output(harness::webm());
            // Sends the muxer's writes to a real file instead of the harness's own output. The
            // file belongs to this test, which closes it after the inner block has destroyed the
            // harness object.
            output.context().output = file_output;
            output.add_video(fails ? HOST_CODEC_H264 : HOST_CODEC_VP8);
            ASSERT_EQ(output.header(), fails ? -1 : 0);
            // This size includes bytes that are still buffered, while size_on_disk does not. After
            // a failed header the two differ: some bytes were written, but none has reached the
            // disk. The check for more than zero keeps that case from passing when nothing was
            // written at all.
            const int64_t written = host_output_size(file_output);
            EXPECT_GT(written, 0);
            EXPECT_EQ(size_on_disk(path), fails ? 0 : written);
            // Called for its release of the context. The result is not checked, because it depends
            // on whether the header succeeded.
            output.trailer();
        }
        // Closing writes out what is still buffered, so the file can be read back in both rounds,
        // even after the failed header.
        EXPECT_EQ(host_output_close(file_output), 0);
        const CFile file = readback::parse_file(path);
        EXPECT_EQ(file.complete, true) << file.problem;
        // The next round uses the same path and expects to start from an empty file.
        unlink(path.c_str());
    }
}

TEST(Trailer, LoadedModuleWritesACompleteFile)
{
    for (bool webm : {false, true}) {
        SCOPED_TRACE(webm ? "WebM" : "Matroska");
        std::string why;
        // The descriptor comes from the loaded module here, not from harness::webm() or
        // harness::matroska(), so this also covers loading. The reason for a failure is returned
        // in why.
        const MuxerDescriptor *descriptor = harness::loaded_descriptor(webm, &why);
        ASSERT_NE(descriptor, nullptr) << why;
        harness::COutput output(descriptor);
        output.add_video(HOST_CODEC_VP8);
        ASSERT_EQ(output.header(), 0);
        // One key frame is enough for one cue point, which the last check counts.
        ASSERT_EQ(output.packet(0, 0, {0x10, 0x02, 0x00}, HOST_PACKET_FLAG_KEY, 40), 0);
        ASSERT_EQ(output.trailer(), 0);
        const CFile file = readback::parse(output.bytes());
        ASSERT_TRUE(file.complete) << file.problem;
        EXPECT_EQ(file.ebml_head()->child(id_of<libebml::EDocType>())->string_value(),
                  webm ? "webm" : "matroska");
        const CElement *cues = file.segment()->child(id_of<KaxCues>());
        ASSERT_NE(cues, nullptr);
        EXPECT_EQ(cues->children_with(id_of<KaxCuePoint>()).size(), 1u);
    }
}

// A segment whose size does not fit the 5-byte size field keeps "unknown";
// one that fits gets its real size. The host's file output is moved far
// ahead after the header (the file stays sparse), so the trailer ends near
// or beyond 2^35 bytes.
TEST(Trailer, SegmentSizeBeyondTheSizeFieldStaysUnknown)
{
    // A five-byte EBML size has 5 × 7 = 35 bits for the value. The pattern with all of them set
    // means an unknown size, so the largest size that can be stored is 2^35 - 2.
    constexpr int64_t kFieldLimit = int64_t{1} << 35;
    // The segment header follows 40 bytes of EBML head and takes 9 bytes itself: a four-byte ID
    // and a five-byte size.
    constexpr size_t kHeadBytes = 40 + 9;
    struct CRow {
        const char *label;
        int64_t skip_to;
        bool fits;
    };
    // The first row stops 2^20 bytes short of the limit, which leaves 1 MiB for what the trailer
    // writes. The second adds the 49 head bytes to the limit, so the segment data reaches 2^35
    // bytes even before the trailer adds anything.
    const CRow rows[] = {
        {"just fits", kFieldLimit - (int64_t{1} << 20), true},
        {"too large", kFieldLimit + static_cast<int64_t>(kHeadBytes), false},
    };
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string path = temporary_path("matroskaenc_large_");
        HostByteOutput *file_output = host_output_open_file(path.c_str());
        ASSERT_NE(file_output, nullptr);
        int64_t file_size = 0;
        {
            harness::COutput output;
            output.context().output = file_output;
            output.add_audio(HOST_CODEC_PCM_S16LE);
            ASSERT_EQ(output.header(), 0);
            ASSERT_EQ(host_seek(file_output, row.skip_to, HOST_SEEK_SET), row.skip_to);
            ASSERT_EQ(output.trailer(), 0);
            // Read while the output is still open, since the handle cannot be used after the close
            // below.
            file_size = host_output_size(file_output);
            EXPECT_EQ(output_position(file_output), file_size);
        }
        EXPECT_EQ(host_output_close(file_output), 0);
        // Only the first 49 bytes are read back, because the file is about 32 GiB long by its
        // size.
        const std::vector<uint8_t> head = file_head(path, kHeadBytes);
        // Removed before the checks that follow, so a failure there does not leave the file
        // behind.
        unlink(path.c_str());
        ASSERT_EQ(head.size(), kHeadBytes);
        const std::vector<uint8_t> segment_head(head.begin() + 40, head.end());
        // The size field counts only what comes after it, so the EBML head and the segment's own
        // ID and size are taken off.
        const uint64_t size = static_cast<uint64_t>(file_size) - kHeadBytes;
        if (!row.fits) {
            ASSERT_GE(size, static_cast<uint64_t>(kFieldLimit));
            // 0F is the length marker 08 with its three value bits set, and the four FF bytes
            // follow, so all 35 bits are ones: the unknown size, left as it was.
            EXPECT_EQ(hex(segment_head), "18 53 80 67 0F FF FF FF FF");
            continue;
        }
        // The bound is 2^35 - 1 and not 2^35, since a size of exactly 2^35 - 1 would look like the
        // unknown one.
        ASSERT_LT(size, static_cast<uint64_t>(kFieldLimit - 1));
        // The marker bit 08 shares the first byte with the top three bits of the size, and the
        // rest follows with the highest byte first. A size of 0x7FFF00000 would give 0F FF F0 00
        // 00.
        const std::vector<uint8_t> expected = {0x18,
                                               0x53,
                                               0x80,
                                               0x67,
                                               static_cast<uint8_t>(0x08 | (size >> 32)),
                                               static_cast<uint8_t>(size >> 24),
                                               static_cast<uint8_t>(size >> 16),
                                               static_cast<uint8_t>(size >> 8),
                                               static_cast<uint8_t>(size)};
        EXPECT_EQ(hex(segment_head), hex(expected));
    }
}

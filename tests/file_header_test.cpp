// The head of every output: EBML head, segment header, the reserved Void and
// the segment information, read back from the written bytes.
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVersion.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxVersion.h>

#include "tests/support/codec_fixtures.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

using readback::CElement;
using readback::CFile;
using readback::hex;
using readback::id_of;
using readback::unhex;

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

// These heads are compared as text with what hex() prints, so they need its exact form: upper-case
// pairs with one space between. The second literal therefore starts with a space. After the ID
// comes the size byte: 9F states 31 bytes of data here, and A3 states 35 for Matroska, whose
// DocType is four letters longer. Lengthening a value means changing that byte too.
constexpr const char *kWebmEbmlHead =
    "1A 45 DF A3 9F 42 86 81 01 42 F7 81 01 42 F2 81 04 42 F3 81 08"
    " 42 82 84 77 65 62 6D 42 87 81 02 42 85 81 02";
constexpr const char *kMatroskaEbmlHead =
    "1A 45 DF A3 A3 42 86 81 01 42 F7 81 01 42 F2 81 04 42 F3 81 08"
    " 42 82 88 6D 61 74 72 6F 73 6B 61 42 87 81 02 42 85 81 02";
// The Segment ID, then a size field of five bytes whose value bits are all ones, which EBML
// reserves for an unknown size. The five-byte width leaves room for the real size later without
// moving any data.
constexpr const char *kUnknownSegmentHead = "18 53 80 67 0F FF FF FF FF";
constexpr size_t kSegmentHeadSize = 9;
constexpr uint64_t kReservedDataSize = 4096;
// One ID byte, two size bytes and 4096 data bytes: 1 + 2 + 4096 = 4099. In 50 00 the leading 01
// bits mark a two-byte size and the rest is 0x1000, which is 4096.
constexpr uint64_t kReservedSize = 4099; // EC 50 00 and the data
constexpr int64_t kClockSlackSeconds = 60;
constexpr size_t kUidSize = 16;

// A range that runs past the end gives an empty vector, not a shortened one, so output that is too
// short shows up as a failed comparison and is not read beyond its end.
std::vector<uint8_t> slice(const std::vector<uint8_t> &bytes, uint64_t from, uint64_t count)
{
    if (from + count > bytes.size()) {
        return {};
    }
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The whole element as written: head and data.
std::vector<uint8_t> element_bytes(const std::vector<uint8_t> &bytes, const CElement &element)
{
    return slice(bytes, element.position, element.head_size + element.data_size);
}

// Lists direct children only, in file order and with repeats kept. Comparing the result with a
// fixed list therefore catches a missing, extra, doubled or misplaced child at once.
std::vector<uint32_t> ids_of(const CElement &master)
{
    std::vector<uint32_t> ids;
    for (const CElement &child : master.children) {
        ids.push_back(child.id);
    }
    return ids;
}

// The two output kinds and their EBML heads.
struct CHeaderCase {
    const char *label;
    bool webm;
    // Hex text, not bytes: a test either passes it through unhex() first or compares it with hex()
    // output.
    const char *ebml_head;
};

const CHeaderCase kHeaderCases[] = {
    {"webm", true, kWebmEbmlHead},
    {"matroska", false, kMatroskaEbmlHead},
};

const MuxerDescriptor *descriptor_of(bool webm)
{
    return webm ? harness::webm() : harness::matroska();
}

} // namespace

// Reads the output after header() and before any trailer, so it pins the state of a file that is
// still being written: the segment size is unknown and the reserved space is still empty.
TEST(FileHeader, HeaderWritesExactHeadSegmentHeadAndReservedSpace)
{
    for (const CHeaderCase &row : kHeaderCases) {
        SCOPED_TRACE(row.label);
        harness::COutput output(descriptor_of(row.webm));
        output.add_video(HOST_CODEC_VP8);
        // A fatal assertion inside these loops leaves the whole test, so a failing row also keeps
        // the rows after it from running. The trace label tells which row it was.
        ASSERT_EQ(output.header(), 0);
        const std::vector<uint8_t> bytes = output.bytes();

        const std::vector<uint8_t> head = unhex(row.ebml_head);
        EXPECT_EQ(hex(slice(bytes, 0, head.size())), hex(head));
        EXPECT_EQ(hex(slice(bytes, head.size(), kSegmentHeadSize)), kUnknownSegmentHead);

        // For WebM the head is 4 + 1 + 31 = 36 bytes, so segment data starts at 45; for Matroska
        // it is 40 bytes and the data starts at 49.
        const uint64_t data_start = head.size() + kSegmentHeadSize;
        EXPECT_EQ(hex(slice(bytes, data_start, 3)), "EC 50 00");
        EXPECT_EQ(slice(bytes, data_start + 3, kReservedDataSize),
                  std::vector<uint8_t>(kReservedDataSize, 0));

        const CFile file = readback::parse(bytes);
        ASSERT_NE(file.segment(), nullptr) << readback::dump(file);
        // A file cut short here still reads to its end.
        EXPECT_TRUE(file.complete) << file.problem;
        EXPECT_TRUE(file.segment()->unknown_size);
        EXPECT_EQ(file.segment()->size_length, 5u);
        EXPECT_EQ(file.segment_data_start(), data_start);
        const CElement *info = file.segment()->child(id_of<libmatroska::KaxInfo>());
        ASSERT_NE(info, nullptr) << readback::dump(file);
        // Info has to follow the reserved element directly. Any other distance would mean that
        // something was written between them or that the reserved size changed.
        EXPECT_EQ(info->position - data_start, kReservedSize);
    }
}

// CodecDelay and SeekPreRoll, written for Opus, are elements of version 4;
// the version needed to read the file stays 2.
TEST(FileHeader, OutputWithOpusDeclaresDocTypeVersion4)
{
    for (const CHeaderCase &row : kHeaderCases) {
        SCOPED_TRACE(row.label);
        harness::COutput output(descriptor_of(row.webm));
        output.add_video(HOST_CODEC_VP8);
        HostStream &opus = output.add_audio(HOST_CODEC_OPUS);
        output.set_config(opus, codec_fixtures::kOpusStereoHead);
        ASSERT_EQ(output.header(), 0) << harness::sink_state().description;
        std::vector<uint8_t> head = unhex(row.ebml_head);
        // The head ends with the four bytes 42 85 81 02, so the fifth byte from the end is the
        // value of the element before it, DocTypeVersion. One byte replaces one byte, so the size
        // stated at the front of the head stays right.
        head[head.size() - 5] = 0x04; // 42 87 81 04: DocTypeVersion 4
        EXPECT_EQ(hex(slice(output.bytes(), 0, head.size())), hex(head));
    }
}

TEST(FileHeader, InfoHoldsExactlyItsSixChildrenInOrder)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    ASSERT_EQ(output.header(), 0);
    const std::vector<uint8_t> bytes = output.bytes();
    const CFile file = readback::parse(bytes);
    const CElement *info = file.segment()->child(id_of<libmatroska::KaxInfo>());
    ASSERT_NE(info, nullptr) << readback::dump(file);

    // The order matters as much as the content, since the whole vectors are compared. A new child
    // of Info has to be added here at the place where it is written.
    const std::vector<uint32_t> expected = {
        id_of<libmatroska::KaxTimecodeScale>(), id_of<libmatroska::KaxMuxingApp>(),
        id_of<libmatroska::KaxWritingApp>(),    id_of<libmatroska::KaxDuration>(),
        id_of<libmatroska::KaxDateUTC>(),       id_of<libmatroska::KaxSegmentUID>(),
    };
    EXPECT_EQ(ids_of(*info), expected) << readback::dump(*info);

    const CElement *scale = info->child(id_of<libmatroska::KaxTimecodeScale>());
    ASSERT_NE(scale, nullptr);
    // Comparing raw bytes pins the width of the size and the value as well as the number: 0F 42 40
    // is 1,000,000 nanoseconds, so one tick is a millisecond.
    EXPECT_EQ(hex(element_bytes(bytes, *scale)), "2A D7 B1 83 0F 42 40");
    const CElement *duration = info->child(id_of<libmatroska::KaxDuration>());
    ASSERT_NE(duration, nullptr);
    // No packet or trailer has been written yet, so the duration is still zero, held as a
    // four-byte float.
    EXPECT_EQ(hex(element_bytes(bytes, *duration)), "44 89 84 00 00 00 00");
}

TEST(FileHeader, ApplicationNamesCarryTheLibraryVersions)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    ASSERT_EQ(output.header(), 0);
    const CFile file = readback::parse(output.bytes());
    const CElement *info = file.segment()->child(id_of<libmatroska::KaxInfo>());
    ASSERT_NE(info, nullptr);

    const CElement *muxing = info->child(id_of<libmatroska::KaxMuxingApp>());
    const CElement *writing = info->child(id_of<libmatroska::KaxWritingApp>());
    ASSERT_NE(muxing, nullptr);
    ASSERT_NE(writing, nullptr);
    // The expected text is built from the version strings of the linked libraries, so an upgrade
    // of either library needs no edit here.
    EXPECT_EQ(muxing->string_value(), "libebml v" + libebml::EbmlCodeVersion + " + libmatroska v" +
                                          libmatroska::KaxCodeVersion);
    // WritingApp names this plug-in with the version its pkg-config file gives.
    std::ifstream pc(MATROSKAENC_BINARY_DIR "/matroskaenc.pc");
    std::string line;
    std::string version;
    while (std::getline(pc, line)) {
        // rfind with position 0 matches only at the start of the line, and "Version: " is 9
        // characters long, so substr(9) leaves the bare number. Trailing blanks would be kept.
        if (line.rfind("Version: ", 0) == 0) {
            version = line.substr(9);
        }
    }
    // If the file cannot be opened, the loop reads nothing, so that case ends here as well instead
    // of in a confusing name mismatch.
    ASSERT_FALSE(version.empty()) << "no Version in matroskaenc.pc";
    EXPECT_EQ(writing->string_value(), "matroskaenc " + version);
}

TEST(FileHeader, DateUtcIsTheTimeOfWriting)
{
    harness::COutput output;
    output.add_video(HOST_CODEC_H264);
    // The clock is read on both sides of header(), so a slow run widens the accepted range instead
    // of failing the test.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(output.header(), 0);
    const int64_t after = static_cast<int64_t>(std::time(nullptr));

    const CFile file = readback::parse(output.bytes());
    const CElement *date =
        file.segment()->find({id_of<libmatroska::KaxInfo>(), id_of<libmatroska::KaxDateUTC>()});
    ASSERT_NE(date, nullptr) << readback::dump(file);
    EXPECT_EQ(date->data_size, 8u);
    // EBML stores a date as nanoseconds counted from 2001, while these bounds are Unix seconds.
    // The comparison relies on int_value() handing dates back in Unix seconds.
    EXPECT_GE(date->int_value(), before - kClockSlackSeconds);
    EXPECT_LE(date->int_value(), after + kClockSlackSeconds);
}

TEST(FileHeader, SegmentUidIsAFreshVersion4Uuid)
{
    std::vector<std::vector<uint8_t>> uids;
    for (int i = 0; i < 2; ++i) {
        harness::COutput output;
        output.add_video(HOST_CODEC_H264);
        ASSERT_EQ(output.header(), 0);
        const CFile file = readback::parse(output.bytes());
        const CElement *uid = file.segment()->find(
            {id_of<libmatroska::KaxInfo>(), id_of<libmatroska::KaxSegmentUID>()});
        ASSERT_NE(uid, nullptr) << readback::dump(file);
        // Fatal, because the checks below index bytes 6 and 8 directly.
        ASSERT_EQ(uid->data.size(), kUidSize);
        // The high half of byte 6 is the UUID version and the top two bits of byte 8 are its
        // variant, binary 10. Bytes such as 4A and B3 pass: 4A & F0 = 40 and B3 & C0 = 80.
        EXPECT_EQ(uid->data[6] & 0xF0, 0x40) << hex(uid->data);
        EXPECT_EQ(uid->data[8] & 0xC0, 0x80) << hex(uid->data);
        uids.push_back(uid->data);
    }
    EXPECT_NE(uids[0], uids[1]);
}

TEST(FileHeader, TrailerFillsInTheRealSegmentSize)
{
    for (const CHeaderCase &row : kHeaderCases) {
        SCOPED_TRACE(row.label);
        harness::COutput output(descriptor_of(row.webm));
        output.add_video(HOST_CODEC_VP8);
        ASSERT_EQ(output.header(), 0);
        ASSERT_EQ(output.trailer(), 0);
        const std::vector<uint8_t> bytes = output.bytes();
        const CFile file = readback::parse(bytes);
        ASSERT_TRUE(file.complete) << file.problem << "\n" << readback::dump(file);
        const CElement *segment = file.segment();
        ASSERT_NE(segment, nullptr);
        EXPECT_FALSE(segment->unknown_size);
        // The width is the same as in the header, so the real size takes the place of the unknown
        // one without shifting the data behind it.
        EXPECT_EQ(segment->size_length, 5u);
        EXPECT_EQ(segment->data_size, bytes.size() - file.segment_data_start());
        EXPECT_EQ(segment->end(), bytes.size());
        // Two top-level elements, the EBML head and the segment: nothing may be left outside the
        // segment after the trailer.
        EXPECT_EQ(file.top.size(), 2u) << readback::dump(file);
    }
}

TEST(FileHeader, OnlyTheExactNameWebmSelectsWebm)
{
    struct CNameCase {
        const char *name;
        const char *doc_type;
        bool webm;
    };
    const CNameCase cases[] = {
        {"webm", "webm", true},
        {"WEBM", "matroska", false},
        {"webmx", "matroska", false},
        {"lib_matroska", "matroska", false},
    };
    for (const CNameCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a copy of the WebM descriptor and changes only the name, so a
        // different result can come from the name alone. The copy is declared before the output
        // that is given its address, and so outlives it.
        MuxerDescriptor descriptor = *harness::webm();
        descriptor.name = row.name;
        harness::COutput output(&descriptor);
        output.add_video(HOST_CODEC_VP8);
        // Without a chapter there would be no edition to look into, and the edition UID check
        // below could not tell the two kinds apart.
        output.add_chapter(0, 1, 1000, 0, "Opening");
        ASSERT_EQ(output.header(), 0);
        ASSERT_EQ(output.trailer(), 0);

        const std::vector<uint8_t> bytes = output.bytes();
        const CFile file = readback::parse(bytes);
        ASSERT_TRUE(file.complete) << file.problem;
        const CElement *doc_type = file.ebml_head()->child(id_of<libebml::EDocType>());
        ASSERT_NE(doc_type, nullptr);
        EXPECT_EQ(doc_type->string_value(), row.doc_type);
        EXPECT_EQ(hex(slice(bytes, 0, file.ebml_head()->end())),
                  row.webm ? kWebmEbmlHead : kMatroskaEbmlHead);

        const CElement &segment = *file.segment();
        const uint32_t seek_head_id = id_of<libmatroska::KaxSeekHead>();
        // Both keep chapters; WebM's edition has no UID.
        EXPECT_EQ(
            segment.find({id_of<libmatroska::KaxChapters>(), id_of<libmatroska::KaxEditionEntry>(),
                          id_of<libmatroska::KaxEditionUID>()}) != nullptr,
            !row.webm);
        // Matroska ends with the cluster seek head; WebM has only the main one.
        EXPECT_EQ(segment.children_with(seek_head_id).size(), row.webm ? 1u : 2u);
        EXPECT_EQ(segment.children.back().id == seek_head_id, !row.webm) << readback::dump(segment);
    }
}

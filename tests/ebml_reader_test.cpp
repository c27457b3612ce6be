/*
 * Checks an EBML reader against small Matroska files spelled out as hex, so that the expected
 * offsets, sizes and values can be worked out by hand. Helpers join the hex pieces into bytes,
 * readback::parse turns these into a CFile tree, and the tests compare elements of that tree, or
 * the blocks decoded from them, with constants. Table-driven suites cover value types, block
 * headers and the exact problem texts, while the cut and damage tests compare or probe what
 * survives in a shortened file. The offset constants tie the tests together: changing the length
 * of a hex piece moves the positions expected in many of them. The tests share constants and
 * helpers but no mutable state, so none needs another to have run first.
 */
#include "tests/support/ebml_reader.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <ebml/EbmlCrc32.h>
#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVoid.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxTracks.h>
#include <matroska/KaxSemantic.h>

namespace {

using readback::CBlockView;
using readback::CElement;
using readback::CFile;
using readback::EValueType;
using readback::id_of;
using namespace libmatroska;

// The Matroska EBML head as the writer renders it (40 bytes).
const char *const ebml_head_hex = "1A 45 DF A3 A3 42 86 81 01 42 F7 81 01 42 F2 81 04 42 F3 81 08"
                                  " 42 82 88 6D 61 74 72 6F 73 6B 61 42 87 81 02 42 85 81 02";
// Segment heads with a 5-byte size field: 54 data bytes, or the unknown marker.
const char *const segment_head_hex = "18 53 80 67 08 00 00 00 36";
// The size field stays 5 bytes wide in both variants, with its data bits all ones here to mean
// unknown. Both heads therefore take 9 bytes, and the offsets below hold for either form of the
// fixture.
const char *const open_segment_head_hex = "18 53 80 67 0F FF FF FF FF";
// Info with TimecodeScale 1000000 and Duration 1234.5 (19 bytes).
const char *const info_hex = "15 49 A9 66 8E 2A D7 B1 83 0F 42 40 44 89 84 44 9A 50 00";
// One zero byte of padding between Info and Cluster, which shows that the reader keeps a Void in
// the tree instead of skipping it.
const char *const void_hex = "EC 81 00";
// Cluster at timecode 0: a key SimpleBlock (track 1, tc 0, 01 02 03 04) and a
// BlockGroup (Block track 1, tc 20, 05 06 07; BlockDuration 40). 32 bytes.
const char *const cluster_hex = "1F 43 B6 75 9B E7 81 00 A3 88 81 00 00 80 01 02 03 04"
                                " A0 8C A1 87 81 00 14 00 05 06 07 9B 81 28";

// Offsets in the fixture: head 0..39, Segment 40 (data 49), Info 49, Void 68,
// Cluster 71 (data 76): ClusterTimecode 76, SimpleBlock 79, BlockGroup 89
// (Block 91, BlockDuration 100); the file ends at 103.
constexpr uint64_t segment_position = 40;
// 40 + 4 ID bytes + 5 size bytes = 49.
constexpr uint64_t segment_data_start = 49;
constexpr uint64_t info_position = 49;
// Info takes a 5-byte head and 14 data bytes: 49 + 19 = 68.
constexpr uint64_t void_position = 68;
// The Void takes 3 bytes: 68 + 3 = 71.
constexpr uint64_t cluster_position = 71;
// One past the last byte: 71 + 32 = 103. The 54 data bytes in the finite Segment head are 103 -
// 49, so a longer or shorter piece needs that size changed too.
constexpr uint64_t fixture_size = 103;

// Joins hex pieces into one byte vector. Each piece is decoded separately, so it must hold whole
// bytes: unhex throws on a digit left without its pair, even if the next piece would supply it.
std::vector<uint8_t> concat(std::initializer_list<std::string> parts)
{
    std::vector<uint8_t> bytes;
    for (const std::string &part : parts) {
        const std::vector<uint8_t> piece = readback::unhex(part);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

// Builds the 103-byte file described above. The flag swaps just the Segment's size field, so the
// two results have the same length and differ in that field alone.
std::vector<uint8_t> fixture(bool open_segment)
{
    return concat({ebml_head_hex, open_segment ? open_segment_head_hex : segment_head_hex, info_hex,
                   void_hex, cluster_hex});
}

// A file whose segment holds `segment_payload` and has an unknown size.
std::vector<uint8_t> with_segment_payload(const std::string &segment_payload)
{
    // The payload begins at offset 49, right after the two heads. Offsets expected by the tables
    // follow from this: a first child is at 49, and a child inside a master with a 5-byte head is
    // at 54. The open Segment saves each row from having to state a matching Segment size.
    return concat({ebml_head_hex, open_segment_head_hex, segment_payload});
}

// Copies the first `length` bytes, which imitates a file whose writing stopped there. `length`
// must not exceed bytes.size(), since the iterator arithmetic does not check it; zero gives an
// empty file.
std::vector<uint8_t> prefix(const std::vector<uint8_t> &bytes, size_t length)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// Works through the head by hand: a 4-byte ID and the size byte A3, which is 35 once the length
// marker 0x80 is taken off. Five head bytes and 35 data bytes bring the next element to offset 40.
TEST(EbmlReader, ReadsTheEbmlHeadWithTheLibraryValues)
{
    const CFile file = readback::parse(fixture(false));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *head = file.ebml_head();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->id, 0x1A45DFA3u);
    EXPECT_EQ(head->name, "EBMLHead");
    EXPECT_EQ(head->position, 0u);
    EXPECT_EQ(head->head_size, 5u);
    EXPECT_EQ(head->size_length, 1u);
    EXPECT_EQ(head->data_size, 35u);
    EXPECT_TRUE(head->is_master);
    ASSERT_EQ(head->children.size(), 7u);
    EXPECT_EQ(head->child(id_of<libebml::EDocType>())->string_value(), "matroska");
    EXPECT_EQ(head->child(id_of<libebml::EDocTypeVersion>())->uint_value(), 2u);
    EXPECT_EQ(head->child(id_of<libebml::EMaxIdLength>())->uint_value(), 4u);
    EXPECT_EQ(head->children[0].position, 5u);
    // The last child must end exactly where the Segment starts; otherwise the reader has lost or
    // invented bytes among the seven children.
    EXPECT_EQ(head->children[6].end(), segment_position);
}

// Pins the layout of the finite fixture. head_size counts the ID plus the size field, data_size
// counts what follows, and end() is the sum of position and both, for the Segment 40 + 9 + 54 =
// 103.
TEST(EbmlReader, ReadsPositionsAndSizesOfEveryElement)
{
    const CFile file = readback::parse(fixture(false));
    ASSERT_TRUE(file.complete) << file.problem;
    ASSERT_EQ(file.top.size(), 2u);
    const CElement *segment = file.segment();
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->name, "Segment");
    EXPECT_EQ(segment->position, segment_position);
    EXPECT_EQ(segment->head_size, 9u);
    EXPECT_EQ(segment->size_length, 5u);
    EXPECT_EQ(segment->data_size, 54u);
    EXPECT_FALSE(segment->unknown_size);
    EXPECT_FALSE(segment->truncated);
    EXPECT_EQ(file.segment_data_start(), segment_data_start);
    EXPECT_EQ(segment->end(), fixture_size);

    struct CExpected {
        uint32_t id;
        const char *name;
        uint64_t position;
        uint64_t head_size;
        uint64_t data_size;
    };
    // The rows are in file order because the loop below pairs them with the children by index.
    const std::vector<CExpected> expected = {
        {id_of<KaxInfo>(), "Info", info_position, 5, 14},
        {id_of<libebml::EbmlVoid>(), "EBMLVoid", void_position, 2, 1},
        {id_of<KaxCluster>(), "Cluster", cluster_position, 5, 27},
    };
    // The count has to match before the loop, which indexes the children by the length of the
    // expected list.
    ASSERT_EQ(segment->children.size(), expected.size()) << readback::dump(file);
    for (size_t i = 0; i < expected.size(); ++i) {
        const CElement &child = segment->children[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(child.id, expected[i].id);
        EXPECT_EQ(child.name, expected[i].name);
        EXPECT_EQ(child.position, expected[i].position);
        EXPECT_EQ(child.head_size, expected[i].head_size);
        EXPECT_EQ(child.data_size, expected[i].data_size);
    }
    EXPECT_EQ(segment->children[1].data, std::vector<uint8_t>{0x00});
    EXPECT_FALSE(segment->children[1].is_master);
}

TEST(EbmlReader, ReadsInfoAndClusterValues)
{
    const CFile file = readback::parse(fixture(false));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &segment = *file.segment();
    // find() descends one ID per path entry, starting among the children of the element it is
    // called on, so the path begins below the Segment.
    EXPECT_EQ(segment.find({id_of<KaxInfo>(), id_of<KaxTimecodeScale>()})->uint_value(), 1000000u);
    EXPECT_DOUBLE_EQ(segment.find({id_of<KaxInfo>(), id_of<KaxDuration>()})->float_value(), 1234.5);

    const CElement *cluster = segment.child(id_of<KaxCluster>());
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->child(id_of<KaxClusterTimecode>())->uint_value(), 0u);
    const std::vector<const CElement *> simple_blocks =
        cluster->children_with(id_of<KaxSimpleBlock>());
    ASSERT_EQ(simple_blocks.size(), 1u);
    // The Cluster's data starts at 71 + 5 = 76, and its timecode element takes 3 bytes, giving 79.
    EXPECT_EQ(simple_blocks[0]->position, 79u);
    EXPECT_EQ(simple_blocks[0]->head_size, 2u);
    // An element's data keeps the raw payload, block header included: the track, two timecode
    // bytes and the flags precede the four frame bytes. Splitting them is left to decode_block.
    EXPECT_EQ(readback::hex(simple_blocks[0]->data), "81 00 00 80 01 02 03 04");
    const CElement *duration = cluster->find({id_of<KaxBlockGroup>(), id_of<KaxBlockDuration>()});
    ASSERT_NE(duration, nullptr);
    // The BlockGroup at 89 has a 2-byte head, so its Block is at 91; that one takes 2 + 7 bytes,
    // which puts BlockDuration at 100.
    EXPECT_EQ(duration->position, 100u);
    EXPECT_EQ(duration->uint_value(), 40u);
    const CElement *block = cluster->find({id_of<KaxBlockGroup>(), id_of<KaxBlock>()});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->position, 91u);
    EXPECT_EQ(block->type, EValueType::binary);
    // Looking up something absent is not an error: find() gives a null pointer and children_with()
    // an empty list.
    EXPECT_EQ(cluster->find({id_of<KaxBlockGroup>(), id_of<KaxReferenceBlock>()}), nullptr);
    EXPECT_EQ(cluster->children_with(id_of<KaxCues>()).size(), 0u);
}

// With the size unknown the reader has to work out the extent itself. The Segment is then reported
// with the same 54 data bytes as in the finite form, and unknown_size tells the two apart.
TEST(EbmlReader, UnknownSizeSegmentRunsToTheEndOfTheFile)
{
    const CFile file = readback::parse(fixture(true));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *segment = file.segment();
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(segment->unknown_size);
    EXPECT_EQ(segment->size_length, 5u);
    EXPECT_EQ(segment->head_size, 9u);
    EXPECT_EQ(segment->data_size, 54u);
    EXPECT_EQ(segment->end(), fixture_size);
    ASSERT_EQ(segment->children.size(), 3u);
    EXPECT_EQ(segment->children[2].position, cluster_position);
}

// A Cluster of unknown size can only end where an element begins that cannot be inside it. Here
// the second Cluster's ID does that, so it must become a sibling of the first one and not its
// child.
TEST(EbmlReader, UnknownSizeClusterEndsAtTheNextCluster)
{
    // Cluster 1 (unknown size, 1-byte marker) with a SimpleBlock, then a
    // finite Cluster 2, then Cues: both are Segment children.
    const CFile file =
        readback::parse(with_segment_payload("1F 43 B6 75 FF E7 81 00 A3 88 81 00 00 80 01 02 03 04"
                                             " 1F 43 B6 75 83 E7 81 14"
                                             " 1C 53 BB 6B 80"));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &segment = *file.segment();
    ASSERT_EQ(segment.children.size(), 3u) << readback::dump(file);
    const CElement &first = segment.children[0];
    EXPECT_TRUE(first.unknown_size);
    EXPECT_EQ(first.head_size, 5u);
    // Timecode element 3 bytes plus SimpleBlock 10 bytes. The first Cluster therefore covers 49 to
    // 67, and the second has to start at 67.
    EXPECT_EQ(first.data_size, 13u);
    // A third child here would mean that the following Cluster had been swallowed.
    EXPECT_EQ(first.children.size(), 2u);
    const CElement &second = segment.children[1];
    EXPECT_EQ(second.position, first.end());
    EXPECT_EQ(second.child(id_of<KaxClusterTimecode>())->uint_value(), 20u);
    EXPECT_EQ(segment.children[2].name, "Cues");
}

// One value to read back. `path` leads from the Segment to the element, and of the value fields
// just the one that belongs to `type` is compared; the others are filled with zero or an empty
// string. `data_hex` is compared for each row.
struct CValueRow {
    const char *label;
    std::string segment_payload;
    std::vector<uint32_t> path;
    EValueType type;
    uint64_t uint_value;
    int64_t int_value;
    double float_value;
    std::string string_value;
    std::string data_hex;
};

// GoogleTest prints a parameter through this operator, so a failure names the row by its label
// instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &out, const CValueRow &row)
{
    return out << row.label;
}

class EbmlReaderValues : public testing::TestWithParam<CValueRow> {};

// Parses a file made for the row, walks to the element and checks its type, raw bytes and typed
// value. Types without a scalar accessor in the switch, such as binary, are settled by the raw
// bytes.
TEST_P(EbmlReaderValues, ReadsTheValueTheLibraryClassReads)
{
    const CValueRow &row = GetParam();
    const CFile file = readback::parse(with_segment_payload(row.segment_payload));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement *element = file.segment();
    for (uint32_t step : row.path) {
        // Checked before each step, so a missing parent fails the test here instead of being
        // dereferenced for the next level.
        ASSERT_NE(element, nullptr);
        element = element->child(step);
    }
    ASSERT_NE(element, nullptr) << readback::dump(file);
    EXPECT_EQ(element->type, row.type);
    EXPECT_EQ(readback::hex(element->data), row.data_hex);
    switch (row.type) {
    case EValueType::uinteger:
        EXPECT_EQ(element->uint_value(), row.uint_value);
        break;
    case EValueType::sinteger:
    // Dates are read through the signed accessor too, as seconds since the Unix epoch.
    case EValueType::date:
        EXPECT_EQ(element->int_value(), row.int_value);
        break;
    case EValueType::floating:
        EXPECT_DOUBLE_EQ(element->float_value(), row.float_value);
        break;
    case EValueType::string:
    case EValueType::utf8:
        EXPECT_EQ(element->string_value(), row.string_value);
        break;
    default:
        break;
    }
    // An ID the library does not know has no name to report, whereas a known element must have
    // one. This catches a known ID that falls back to raw bytes.
    if (row.type == EValueType::unknown) {
        EXPECT_EQ(element->name, "");
    } else {
        EXPECT_NE(element->name, "");
    }
}

// Seconds from the Unix epoch to 2001-01-01, the origin of EBML dates.
constexpr int64_t ebml_date_origin = 978307200;

// Edge cases among the rows: an integer with no data bytes reads as 0; 1234.5 is stored once in 4
// and once in 8 bytes and must read the same; the single byte FE is sign-extended to -2; a date of
// 0 lands on 2001-01-01, thus 978307200. ID 0x4FFF stays in the tree with its byte 07 instead of
// ending the parse. Labels become test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, EbmlReaderValues,
    testing::Values(
        CValueRow{"UnsignedInteger",
                  "15 49 A9 66 87 2A D7 B1 83 0F 42 40",
                  {id_of<KaxInfo>(), id_of<KaxTimecodeScale>()},
                  EValueType::uinteger,
                  1000000,
                  0,
                  0,
                  "",
                  "0F 42 40"},
        CValueRow{"EmptyUnsignedIntegerIsZero",
                  "15 49 A9 66 84 2A D7 B1 80",
                  {id_of<KaxInfo>(), id_of<KaxTimecodeScale>()},
                  EValueType::uinteger,
                  0,
                  0,
                  0,
                  "",
                  ""},
        CValueRow{"Float32",
                  "15 49 A9 66 87 44 89 84 44 9A 50 00",
                  {id_of<KaxInfo>(), id_of<KaxDuration>()},
                  EValueType::floating,
                  0,
                  0,
                  1234.5,
                  "",
                  "44 9A 50 00"},
        CValueRow{"Float64",
                  "15 49 A9 66 8B 44 89 88 40 93 4A 00 00 00 00 00",
                  {id_of<KaxInfo>(), id_of<KaxDuration>()},
                  EValueType::floating,
                  0,
                  0,
                  1234.5,
                  "",
                  "40 93 4A 00 00 00 00 00"},
        CValueRow{"AsciiString",
                  "16 54 AE 6B 88 AE 86 86 84 74 65 73 74",
                  {id_of<KaxTracks>(), id_of<KaxTrackEntry>(), id_of<KaxCodecID>()},
                  EValueType::string,
                  0,
                  0,
                  0,
                  "test",
                  "74 65 73 74"},
        CValueRow{"Utf8MuxingApp",
                  "15 49 A9 66 87 4D 80 84 74 65 73 74",
                  {id_of<KaxInfo>(), id_of<KaxMuxingApp>()},
                  EValueType::utf8,
                  0,
                  0,
                  0,
                  "test",
                  "74 65 73 74"},
        CValueRow{"Utf8String",
                  "15 49 A9 66 85 7B A9 82 C3 A9",
                  {id_of<KaxInfo>(), id_of<KaxTitle>()},
                  EValueType::utf8,
                  0,
                  0,
                  0,
                  "\xC3\xA9",
                  "C3 A9"},
        CValueRow{"Date",
                  "15 49 A9 66 8B 44 61 88 00 00 00 00 00 00 00 00",
                  {id_of<KaxInfo>(), id_of<KaxDateUTC>()},
                  EValueType::date,
                  0,
                  ebml_date_origin,
                  0,
                  "",
                  "00 00 00 00 00 00 00 00"},
        CValueRow{"SignedInteger",
                  "1F 43 B6 75 88 E7 81 00 A0 83 FB 81 FE",
                  {id_of<KaxCluster>(), id_of<KaxBlockGroup>(), id_of<KaxReferenceBlock>()},
                  EValueType::sinteger,
                  0,
                  -2,
                  0,
                  "",
                  "FE"},
        CValueRow{"Binary",
                  "15 49 A9 66 93 73 A4 90 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF",
                  {id_of<KaxInfo>(), id_of<KaxSegmentUID>()},
                  EValueType::binary,
                  0,
                  0,
                  0,
                  "",
                  "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"},
        CValueRow{"Crc32",
                  "15 49 A9 66 86 BF 84 01 02 03 04",
                  {id_of<KaxInfo>(), id_of<libebml::EbmlCrc32>()},
                  EValueType::binary,
                  0,
                  0,
                  0,
                  "",
                  "01 02 03 04"},
        CValueRow{"UnknownIdIsKeptAsRawBytes",
                  "15 49 A9 66 84 4F FF 81 07",
                  {id_of<KaxInfo>(), 0x4FFF},
                  EValueType::unknown,
                  0,
                  0,
                  0,
                  "",
                  "07"}),
    [](const testing::TestParamInfo<CValueRow> &row) { return std::string(row.param.label); });

// Asking for a value of the wrong type is a mistake in the calling test, so it throws logic_error
// instead of returning a default that could pass for data. Masters have no scalar value at all.
TEST(EbmlReader, ValueAccessorsRefuseOtherTypes)
{
    const CFile file = readback::parse(fixture(false));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &doc_type = *file.ebml_head()->child(id_of<libebml::EDocType>());
    EXPECT_THROW(doc_type.uint_value(), std::logic_error);
    EXPECT_THROW(doc_type.float_value(), std::logic_error);
    EXPECT_THROW(file.segment()->string_value(), std::logic_error);
    EXPECT_THROW(file.segment()->int_value(), std::logic_error);
    // The EBML head alone parses without a Segment, so there is no data start to return.
    EXPECT_THROW(readback::parse(readback::unhex(ebml_head_hex)).segment_data_start(),
                 std::logic_error);
}

// A block payload and what decode_block should make of it. `id` matters because the same flags
// byte is read differently in a SimpleBlock and in a Block.
struct CBlockRow {
    const char *label;
    uint32_t id;
    std::string payload_hex;
    uint64_t track;
    int16_t timecode;
    uint8_t flags;
    bool keyframe;
    bool invisible;
    bool discardable;
    int lacing;
    size_t frame_count;
    std::string frame_hex;
};

std::ostream &operator<<(std::ostream &out, const CBlockRow &row)
{
    return out << row.label;
}

class EbmlReaderBlocks : public testing::TestWithParam<CBlockRow> {};

// Builds the element by hand, with nothing but an ID and data, so the block header is tested apart
// from the parser.
TEST_P(EbmlReaderBlocks, DecodesTheBlockHeader)
{
    const CBlockRow &row = GetParam();
    CElement block;
    block.id = row.id;
    block.data = readback::unhex(row.payload_hex);
    const CBlockView view = readback::decode_block(block);
    EXPECT_EQ(view.track, row.track);
    EXPECT_EQ(view.timecode, row.timecode);
    // The raw byte is kept next to the fields derived from it, which lets a row show flag bits
    // that the decoded fields leave out.
    EXPECT_EQ(view.flags, row.flags);
    EXPECT_EQ(view.keyframe, row.keyframe);
    EXPECT_EQ(view.invisible, row.invisible);
    EXPECT_EQ(view.discardable, row.discardable);
    EXPECT_EQ(view.lacing, row.lacing);
    EXPECT_EQ(view.frame_count, row.frame_count);
    EXPECT_EQ(readback::hex(view.frame), row.frame_hex);
}

// The track number is a variable-length integer: 81 is 1, and 40 81 is 129 after the marker bit is
// removed. The timecode is a signed big-endian 16-bit value, so FF EC is -20. Flags 88 set key
// (80) and invisible (08). In a Block, 81 gives neither key nor discardable, as those bits belong
// to SimpleBlock. Flags 82 mean Xiph lacing; the count byte 01 stands for two frames, and `frame`
// keeps the lacing bytes and both frames unsplit.
INSTANTIATE_TEST_SUITE_P(
    Headers, EbmlReaderBlocks,
    testing::Values(CBlockRow{"KeySimpleBlock", id_of<KaxSimpleBlock>(), "81 00 00 80 01 02 03 04",
                              1, 0, 0x80, true, false, false, 0, 1, "01 02 03 04"},
                    CBlockRow{"BlockInGroup", id_of<KaxBlock>(), "81 00 14 00 05 06 07", 1, 20,
                              0x00, false, false, false, 0, 1, "05 06 07"},
                    CBlockRow{"DiscardableNonKey", id_of<KaxSimpleBlock>(), "82 FF EC 01 AA", 2,
                              -20, 0x01, false, false, true, 0, 1, "AA"},
                    CBlockRow{"Invisible", id_of<KaxSimpleBlock>(), "81 7F FF 88 BB", 1, 32767,
                              0x88, true, true, false, 0, 1, "BB"},
                    CBlockRow{"TwoByteTrackNumber", id_of<KaxSimpleBlock>(), "40 81 80 00 80 CC",
                              129, -32768, 0x80, true, false, false, 0, 1, "CC"},
                    CBlockRow{"BlockIgnoresSimpleBlockBits", id_of<KaxBlock>(), "81 00 00 81 DD", 1,
                              0, 0x81, false, false, false, 0, 1, "DD"},
                    CBlockRow{"XiphLacedIsReported", id_of<KaxSimpleBlock>(),
                              "81 00 00 82 01 01 AA BB", 1, 0, 0x82, true, false, false, 1, 2,
                              "01 01 AA BB"},
                    CBlockRow{"EmptyFrame", id_of<KaxSimpleBlock>(), "81 00 00 80", 1, 0, 0x80,
                              true, false, false, 0, 1, ""}),
    [](const testing::TestParamInfo<CBlockRow> &row) { return std::string(row.param.label); });

// Separates two kinds of refusal: an element that is not a block gives invalid_argument, while a
// block with a bad payload gives runtime_error.
TEST(EbmlReader, DecodeBlockRefusesOtherElementsAndShortPayloads)
{
    CElement block;
    block.id = id_of<KaxBlockDuration>();
    block.data = {0x81, 0x00, 0x00, 0x80};
    EXPECT_THROW(readback::decode_block(block), std::invalid_argument);
    block.id = id_of<KaxSimpleBlock>();
    // In order: no bytes; no flags byte; a track number whose first byte 00 has no length marker;
    // and flags that announce lacing with no frame count after them.
    for (const char *payload : {"", "81 00 00", "00 00 00 80", "81 00 00 82"}) {
        block.data = readback::unhex(payload);
        EXPECT_THROW(readback::decode_block(block), std::runtime_error) << payload;
    }
}

// Joins the two halves that are tested separately above: the blocks now come out of parse() and go
// straight into decode_block.
TEST(EbmlReader, DecodesTheFixtureBlocks)
{
    const CFile file = readback::parse(fixture(false));
    ASSERT_TRUE(file.complete) << file.problem;
    const CElement &cluster = *file.segment()->child(id_of<KaxCluster>());
    const CBlockView simple = readback::decode_block(*cluster.child(id_of<KaxSimpleBlock>()));
    EXPECT_EQ(simple.track, 1u);
    EXPECT_TRUE(simple.keyframe);
    EXPECT_EQ(simple.frame, (std::vector<uint8_t>{1, 2, 3, 4}));
    const CBlockView grouped =
        readback::decode_block(*cluster.find({id_of<KaxBlockGroup>(), id_of<KaxBlock>()}));
    // Bytes 00 14, the offset from the Cluster's timecode. It is not added to that timecode, which
    // is 0 here anyway.
    EXPECT_EQ(grouped.timecode, 20);
    EXPECT_EQ(grouped.frame, (std::vector<uint8_t>{5, 6, 7}));
}

// Every element of `tree` that ends at or before `limit`, by position.
using Shape = std::tuple<uint32_t, uint64_t, uint64_t, std::vector<uint8_t>>;
// Adds to `out` and never clears it, so the recursion can gather one flat map from the whole tree.
// Positions work as keys because a child starts after its parent's head, so no two elements share
// one.
void collect_whole(const std::vector<CElement> &tree, uint64_t limit,
                   std::map<uint64_t, Shape> &out)
{
    for (const CElement &element : tree) {
        // Elements of unknown size are left out because their data_size depends on where the file
        // ends, so it would differ between the full and the cut file without any error.
        if (!element.truncated && !element.unknown_size && element.end() <= limit) {
            out[element.position] =
                Shape(element.id, element.head_size, element.data_size, element.data);
        }
        // Descends even when the element itself was left out: a truncated or open parent can still
        // hold children that are whole, and those are what the comparison is about.
        collect_whole(element.children, limit, out);
    }
}

// Parses the first `cut` bytes and requires the whole elements found there to equal those of the
// full file that end by `cut`. Comparing maps works both ways: an element that was lost and one
// that was made up both fail.
void check_cut(const std::vector<uint8_t> &full_bytes, const CFile &full, size_t cut,
               bool expect_complete)
{
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const CFile file = readback::parse(prefix(full_bytes, cut));
    EXPECT_EQ(file.complete, expect_complete) << readback::dump(file);
    // A problem text and an incomplete file must come together; neither may appear without the
    // other.
    EXPECT_EQ(file.problem.empty(), file.complete) << file.problem;
    std::map<uint64_t, Shape> whole_before_cut;
    collect_whole(full.top, cut, whole_before_cut);
    std::map<uint64_t, Shape> read_back;
    collect_whole(file.top, cut, read_back);
    EXPECT_EQ(read_back, whole_before_cut);
}

// Tries each length from 0 to 102. A Segment that claims 54 bytes is short at any cut after offset
// 40, and an empty input counts as a problem too, which leaves 40 as the sole complete cut.
TEST(EbmlReader, CutFileKeepsTheWholeElementsAndReportsTheCut)
{
    const std::vector<uint8_t> bytes = fixture(false);
    // Guards the hand-written offsets: if the hex pieces change length, the test stops here and
    // not with a list of confusing mismatches.
    ASSERT_EQ(bytes.size(), fixture_size);
    const CFile full = readback::parse(bytes);
    ASSERT_TRUE(full.complete) << full.problem;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // Only the end of the EBML head is a boundary between top-level elements.
        check_cut(bytes, full, cut, cut == segment_position);
    }
}

// An open Segment promises no size, so ending between two of its children is a valid end. A cut at
// 49, which leaves it with no children, counts as such a boundary; a cut inside Info, the Void or
// the Cluster does not.
TEST(EbmlReader, CutUnknownSizeSegmentIsCompleteOnlyBetweenItsChildren)
{
    const std::vector<uint8_t> bytes = fixture(true);
    const CFile full = readback::parse(bytes);
    ASSERT_TRUE(full.complete) << full.problem;
    const std::vector<size_t> boundaries = {segment_position, segment_data_start, void_position,
                                            cluster_position};
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const bool boundary =
            std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        check_cut(bytes, full, cut, boundary);
    }
    // The Block starts at 91, so 92 bytes keep its ID but not its size. The BlockGroup must then
    // appear as truncated and without children, next to the whole timecode and SimpleBlock.
    const CFile cut_in_cluster = readback::parse(prefix(bytes, 92));
    ASSERT_NE(cut_in_cluster.segment(), nullptr);
    const CElement &cluster = cut_in_cluster.segment()->children.back();
    EXPECT_TRUE(cluster.truncated);
    ASSERT_EQ(cluster.children.size(), 3u) << readback::dump(cut_in_cluster);
    EXPECT_TRUE(cluster.children[2].truncated);
    EXPECT_TRUE(cluster.children[2].children.empty());
}

// An input and the exact text the parser should leave in `problem`; rewording a message in the
// reader means updating its row.
struct CProblemRow {
    const char *label;
    std::vector<uint8_t> bytes;
    std::string problem;
};

std::ostream &operator<<(std::ostream &out, const CProblemRow &row)
{
    return out << row.label;
}

class EbmlReaderProblems : public testing::TestWithParam<CProblemRow> {};

// Damaged input is reported through the returned CFile and not by an exception, so whatever was
// read before the problem can still be dumped.
TEST_P(EbmlReaderProblems, StopsWithAProblemText)
{
    const CProblemRow &row = GetParam();
    const CFile file = readback::parse(row.bytes);
    EXPECT_FALSE(file.complete);
    EXPECT_EQ(file.problem, row.problem) << readback::dump(file);
}

// A chain of `depth` Clusters, each holding the next (8-byte sizes).
std::vector<uint8_t> nested_clusters(int depth)
{
    const std::vector<uint8_t> cluster_id = readback::unhex("1F 43 B6 75");
    const size_t head = cluster_id.size() + 8;
    std::vector<uint8_t> bytes;
    // Works from the innermost Cluster outwards, because a head can be written only once the size
    // of its content is known. The innermost one has size 0, the next 12, then 24. `level` just
    // counts the passes.
    for (int level = depth - 1; level >= 0; --level) {
        std::vector<uint8_t> outer = cluster_id;
        const uint64_t size = bytes.size();
        // A first byte of 01 marks an 8-byte size field; the loop below fills the other seven
        // bytes, highest first. The fixed width gives each level a 12-byte head however large its
        // content, so the offsets stay easy to compute.
        outer.push_back(0x01);
        for (int shift = 48; shift >= 0; shift -= 8) {
            outer.push_back(static_cast<uint8_t>(size >> shift));
        }
        EXPECT_EQ(outer.size(), head);
        outer.insert(outer.end(), bytes.begin(), bytes.end());
        bytes = outer;
    }
    // The bytes go back to hex because concat takes text pieces.
    return concat({ebml_head_hex, open_segment_head_hex, readback::hex(bytes)});
}

// The numbers follow from the layout. For the overflowing child, a Segment of 16 bytes (90) has
// its data at 45; Info's head uses 5, so 11 remain for its 14. For the cut SimpleBlock, data
// starts at 81 and the input ends at 85, leaving 4. The open Void reports 127, the seven one-bits
// of FF. For the nesting, 49 + 63 * 12 = 805 is the 64th Cluster, which is level 65 with the
// Segment counted as the first.
INSTANTIATE_TEST_SUITE_P(
    Input, EbmlReaderProblems,
    testing::Values(
        CProblemRow{"Empty", {}, "the input is empty"},
        CProblemRow{"CutInsideTheFirstId", prefix(fixture(false), 2),
                    "the input ends inside the element ID at offset 0"},
        CProblemRow{"CutAfterTheFirstId", prefix(fixture(false), 4),
                    "the input ends inside the head of element 0x1A45DFA3 at offset 0"},
        CProblemRow{"CutInsideTheHeadData", prefix(fixture(false), 5),
                    "EBMLHead (0x1A45DFA3) at offset 0 claims 35 data bytes but only 0 remain in "
                    "the input"},
        CProblemRow{"CutInsideASimpleBlock", prefix(fixture(true), 85),
                    "SimpleBlock (0xA3) at offset 79 claims 8 data bytes but only 4 remain in the "
                    "input"},
        CProblemRow{"ChildOverflowsItsParent", concat({ebml_head_hex, "18 53 80 67 90", info_hex}),
                    "Info (0x1549A966) at offset 45 claims 14 data bytes but only 11 remain in its "
                    "parent"},
        CProblemRow{"ZeroIdByte", concat({ebml_head_hex, "00 81 00"}),
                    "invalid element ID byte 0x00 at offset 40"},
        CProblemRow{"FiveByteId", concat({ebml_head_hex, "08 11 22 33 44 81 00"}),
                    "invalid element ID byte 0x08 at offset 40"},
        CProblemRow{"SizeFieldTooLong", with_segment_payload("EC 00 00"),
                    "invalid size field of element 0xEC at offset 49"},
        CProblemRow{"FloatOfThreeBytes", with_segment_payload("15 49 A9 66 86 44 89 83 00 00 00"),
                    "the library does not accept element 0x4489 at offset 54 with data size 3"},
        CProblemRow{"UnknownSizeLeaf", with_segment_payload("EC FF"),
                    "the library does not accept element 0xEC at offset 49 with data size 127"},
        CProblemRow{"TooDeeplyNested", nested_clusters(70),
                    "Cluster (0x1F43B675) at offset 805 nests deeper than 64 levels"}),
    [](const testing::TestParamInfo<CProblemRow> &row) { return std::string(row.param.label); });

TEST(EbmlReader, SurvivesRandomlyDamagedFiles)
{
    // Damaged copies of the fixture: the reader must neither crash nor read
    // past the input, and must give a problem text whenever it stops early.
    std::mt19937 random(20240601);
    // The open form leaves the end of the Segment to the reader, so more of the damaged copies get
    // past the Segment head than a claimed size would allow.
    const std::vector<uint8_t> original = fixture(true);
    for (int round = 0; round < 5000; ++round) {
        std::vector<uint8_t> bytes = original;
        // One to four writes. They may hit the same byte or write the value already there, so some
        // rounds parse without a problem; the check below allows for that.
        const int damaged = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < damaged; ++i) {
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        // The new length runs from 0 to the full size inclusive, so both empty and uncut copies
        // occur.
        bytes.resize(random() % (bytes.size() + 1));
        const CFile file = readback::parse(bytes);
        // The generator has a fixed seed, so the round number in the message is enough to
        // reproduce a failing input.
        ASSERT_EQ(file.problem.empty(), file.complete) << "round " << round;
        for (const CElement &element : file.top) {
            ASSERT_LE(element.position + element.head_size, bytes.size()) << "round " << round;
        }
    }
}

// Parsing from disk must give the same tree as parsing the same bytes in memory; comparing the two
// dumps covers it in one step.
TEST(EbmlReader, ParsesFilesFromDisk)
{
    const std::string path = testing::TempDir() + "ebml_reader_test_fixture.mkv";
    const std::vector<uint8_t> bytes = fixture(false);
    FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    // Closing flushes the buffered bytes; before that, the reader could see a short or empty file.
    std::fclose(out);
    const CFile from_disk = readback::parse_file(path);
    // Deleting the file cleans up and also prepares the last check, which opens the same path
    // again and expects it to be missing.
    std::remove(path.c_str());
    EXPECT_TRUE(from_disk.complete) << from_disk.problem;
    EXPECT_EQ(readback::dump(from_disk), readback::dump(readback::parse(bytes)));

    const CFile missing = readback::parse_file(path);
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.problem, "cannot open " + path);
}

// hex() writes upper case with single spaces, while unhex() is more lenient: it takes either case,
// line breaks, and pairs with no space between them.
TEST(EbmlReader, HexHelpersRoundTrip)
{
    const std::vector<uint8_t> bytes = {0x1A, 0x45, 0xDF, 0xA3, 0x00, 0xFF};
    EXPECT_EQ(readback::hex(bytes), "1A 45 DF A3 00 FF");
    EXPECT_EQ(readback::hex(bytes.data(), 0), "");
    EXPECT_EQ(readback::unhex("1a 45 DF\na3 00ff"), bytes);
    EXPECT_TRUE(readback::unhex("").empty());
    // A lone digit, a byte split by a space, letters that are not hex digits, and a separator
    // other than white space.
    for (const char *bad : {"1", "1 A", "GG", "1A-45"}) {
        EXPECT_THROW(readback::unhex(bad), std::invalid_argument) << bad;
    }
}

// Looks for single lines instead of comparing the full text, so other parts of the dump may
// change. The leading spaces are part of the check, two for each level of nesting: four for a
// SimpleBlock within Segment and Cluster. The document type is at 21 because the head's 5 bytes
// and four 4-byte elements precede it.
TEST(EbmlReader, DumpListsTheTree)
{
    const std::string text = readback::dump(readback::parse(fixture(true)));
    EXPECT_NE(text.find("Segment 0x18538067 @40 head 9 data 54 [unknown size]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    SimpleBlock 0xA3 @79 head 2 data 8 = 81 00 00 80 01 02 03 04\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  EBMLDocType 0x4282 @21 head 3 data 8 = \"matroska\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(complete)"), std::string::npos) << text;
}

} // namespace

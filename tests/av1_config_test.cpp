/*
 * Checks the AV1 code in three stages: parsing a sequence header, building the configuration
 * record around it, and removing temporal delimiters from packets. Payloads are spelled out as bit
 * strings, turned into bytes by with_trailing_bits and wrapped into OBUs by
 * av1_sequence_header_obu. Tables of rows then feed parameterised tests, each row holding an input
 * and the exact result or message expected. The same payloads serve the parser table and the
 * record table, so a changed bit has to be followed up in both. The tables copy these constants
 * during start-up, in the order of definition, so a constant must stand above the tables that use
 * it.
 */
#include "codecs/av1_config.h"

#include <ostream>
#include <string>

#include "matroskaenc/host_constants.h"
#include "codecs/av1_temporal_unit.h"
#include "tests/support/builder_check.h"
#include "tests/support/codec_fixtures.h"

#include <gtest/gtest.h>

using builder_check::Bytes;
using builder_check::cat;
using builder_check::CExactBytes;
using builder_check::refusal_of;

namespace {

using codec_fixtures::av1_sequence_header_obu;
using codec_fixtures::with_trailing_bits;

const Bytes &kMainPayload = codec_fixtures::kAv1MainPayload;

// Professional profile, 12-bit 4:2:0 with colocated chroma, two operating
// points, timing and decoder model, high tier level 5.0 (12), BT.2020 PQ.
const Bytes kProfessionalPayload = with_trailing_bits(
    "010 0 0 1" // seq_profile 2, still_picture, reduced header, timing_info_present
    " 00000000000000000000001111101001" // num_units_in_display_tick 1001
    " 00000000000000001110101001100000" // time_scale 60000
    " 1 1"     // equal_picture_interval, num_ticks_per_picture_minus_1 0 (uvlc "1")
    " 1 01001" // decoder_model_info_present, buffer_delay_length_minus_1 9
    " 00000000000000000000001111101001" // num_units_in_decoding_tick
    " 11111 01111"                      // buffer_removal_time and frame_presentation_time lengths
    " 1 00001"                          // initial_display_delay_present, two operating points
    " 000100000011 01100 1"             // op 0: idc 0x103, level 12, high tier
    " 1 0000000001 0000000010 1"        // decoder model for op 0: delays 1 and 2, low delay
    " 1 0011"                           // initial display delay for op 0: 4
    " 000000000001 01001 0"             // op 1: idc 1, level 9, main tier
    " 0 0"                              // no decoder model, no initial display delay for op 1
    " 1111 1111 0000000001111111 0000000000111111" // 16-bit sizes: 128x64 (minus 1: 127, 63)
    " 1 0011 010" // frame ids, delta_frame_id_length_minus_2, additional_minus_1
    " 1 0 0"      // 128x128 superblocks, no filter intra, no intra edge
    " 0 0 0 0 0"  // no compound tools, no order hint
    " 0 0"        // seq_choose_screen_content_tools 0, seq_force_screen_content_tools 0
    " 1 0 1"      // superres, no cdef, restoration
    " 1 1"        // high_bitdepth, twelve_bit
    " 0 1 00001001 00010000 00001001" // mono_chrome 0; BT.2020 primaries, PQ, BT.2020 NCL
    " 1 1 1 10" // color_range, subsampling_x, subsampling_y, chroma_sample_position 2
    " 1 1");    // separate_uv_delta_q, film_grain_params_present

// High profile still picture with a reduced header, 10-bit 4:4:4 sRGB.
const Bytes kReducedStillPayload = with_trailing_bits(
    "001 1 1 00101"        // seq_profile 1, still_picture, reduced header, seq_level_idx[0] 5
    " 0011 0011 1111 1111" // 4-bit sizes: 16x16
    " 0 0 0"               // 64x64 superblocks, no filter intra, no intra edge
    " 0 0 0"               // superres, cdef, restoration
    " 1"                   // high_bitdepth (profile 1 has no mono_chrome)
    " 1 00000001 00001101 00000000" // colour description: BT.709, sRGB, identity
    " 0 0");                        // separate_uv_delta_q, film_grain_params_present

// Main profile, monochrome.
const Bytes kMonochromePayload = with_trailing_bits(
    "000 0 0 0 0 00000 000000000000 00000" // level 2.0 (0): no tier bit
    " 0000 0000 0 0"                       // 1-bit sizes: 1x1
    " 0 000 0000 0 0 0" // frame ids, three intra tools, four compound tools, order hint,
                        // seq_choose_screen_content_tools, seq_force_screen_content_tools
    " 0 0 0"            // superres, cdef, restoration
    " 0 1 0 1"          // high_bitdepth, mono_chrome, no colour description, color_range
    " 0");              // film_grain_params_present

// Professional profile, 10-bit: 4:2:2 without a subsampling field.
const Bytes kProfessional422Payload = with_trailing_bits(
    "010 0 0 0 0 00000 000000000000 01101 0" // level 5.1 (13), main tier
    " 0000 0000 0 0"                         // 1x1
    " 0 000 0000 0 0 0" // no frame ids, tools, order hint or screen content tools
    " 0 0 0"            // superres, cdef, restoration
    " 1 0 0 0 1"        // high_bitdepth, twelve_bit 0, mono_chrome 0, no colour
                        // description, color_range
    " 0 0");            // separate_uv_delta_q, film_grain_params_present

// Gives the size field of an OBU as a single LEB128 byte. That holds only for payloads below 128
// bytes, because the top bit would announce another byte; the main payload has 11.
Bytes size_byte(const Bytes &payload)
{
    return {static_cast<uint8_t>(payload.size())};
}

// Two bytes long, which is why messages about an OBU right after it name byte 2.
const Bytes &kTemporalDelimiter = codec_fixtures::kAv1TemporalDelimiter;
// The first byte holds the type shifted left by three, plus 2 for "has a size field": 5 * 8 + 2 =
// 0x2A. With its header and size byte the OBU takes 5 bytes.
const Bytes kMetadataObu = {0x2A, 0x03, 0x01, 0x02, 0x03};    // type 5, 3 bytes
// 6 * 8 + 2 = 0x32 by the same rule; 6 bytes in all. Cutting the last one leaves a stated size of
// 4 with 3 bytes behind it.
const Bytes kFrameObu = {0x32, 0x04, 0x10, 0x20, 0x30, 0x40}; // type 6, 4 bytes
// The four fixed bytes of a record; the sequence header OBU follows at byte 4.
const Bytes &kMainRecordHeader = codec_fixtures::kAv1MainRecordHeader;
const Bytes &kMainRecord = codec_fixtures::kAv1MainRecord;

struct CHeaderRow {
    const char *name;
    Bytes payload;
    // The rows fill this struct by position, and neighbouring fields of the same type can be
    // swapped without a compile error, so a new field has to go to the same place in the struct
    // and in the rows.
    struct {
        uint8_t seq_profile;
        bool still_picture;
        bool reduced_still_picture_header;
        // The real count, while the bitstream stores it minus one: the professional payload's
        // 00001 means two points.
        uint8_t operating_point_count;
        // The index as coded, not the level's number: 12 stands for level 5.0.
        uint8_t seq_level_idx_0;
        // False also when the stream has no tier bit, as with the low levels 0 and 5 in the
        // monochrome and reduced payloads.
        bool seq_tier_0;
        // Width and height are real sizes, one more than the coded values: the reduced payload's
        // 1111 gives 16, the professional one's 127 and 63 give 128 and 64.
        uint32_t max_frame_width;
        uint32_t max_frame_height;
        bool high_bitdepth;
        bool twelve_bit;
        bool mono_chrome;
        bool subsampling_x;
        bool subsampling_y;
        uint8_t chroma_sample_position;
    } expected;
};

// GoogleTest finds this overload through the row's namespace and prints the name in failure
// messages instead of a dump of the object's bytes.
void PrintTo(const CHeaderRow &row, std::ostream *out)
{
    *out << row.name;
}

// profile, still, reduced, operating points, level, tier, width, height,
// high bit depth, 12-bit, mono, subsampling x and y, sample position
const CHeaderRow kHeaderRows[] = {
    {"Main",
     kMainPayload,
     {0, false, false, 1, 8, false, 1920, 1080, false, false, false, true, true, 0}},
    {"ProfessionalWithTimingAndTwoOperatingPoints",
     kProfessionalPayload,
     {2, false, false, 2, 12, true, 128, 64, true, true, false, true, true, 2}},
    {"ReducedStillPicture444",
     kReducedStillPayload,
     {1, true, true, 1, 5, false, 16, 16, true, false, false, false, false, 0}},
    {"Monochrome",
     kMonochromePayload,
     {0, false, false, 1, 0, false, 1, 1, false, false, true, true, true, 0}},
    {"Professional10Bit422",
     kProfessional422Payload,
     {2, false, false, 1, 13, false, 1, 1, true, false, false, true, false, 0}},
};

class Av1SequenceHeaderParsed : public ::testing::TestWithParam<CHeaderRow> {};

// Compares the parsed fields one by one with EXPECT, so a shifted bit position shows every field
// it disturbs and not just the first.
TEST_P(Av1SequenceHeaderParsed, FieldsOfOperatingPointZeroAndColourConfiguration)
{
    const CHeaderRow &row = GetParam();
    const CExactBytes payload(row.payload);
    const CAv1SequenceHeader header = parse_av1_sequence_header(payload.data(), payload.size());
    const auto &e = row.expected;
    EXPECT_EQ(header.seq_profile, e.seq_profile);
    EXPECT_EQ(header.still_picture, e.still_picture);
    EXPECT_EQ(header.reduced_still_picture_header, e.reduced_still_picture_header);
    EXPECT_EQ(header.operating_point_count, e.operating_point_count);
    // The professional payload tells the operating points apart: point 0 has level 12 and high
    // tier, point 1 level 9 and main tier. Reading the last point instead of the first would fail
    // here.
    EXPECT_EQ(header.seq_level_idx_0, e.seq_level_idx_0);
    EXPECT_EQ(header.seq_tier_0, e.seq_tier_0);
    EXPECT_EQ(header.max_frame_width, e.max_frame_width);
    EXPECT_EQ(header.max_frame_height, e.max_frame_height);
    EXPECT_EQ(header.high_bitdepth, e.high_bitdepth);
    EXPECT_EQ(header.twelve_bit, e.twelve_bit);
    EXPECT_EQ(header.mono_chrome, e.mono_chrome);
    // Subsampling is often implied instead of coded. Monochrome counts as 4:2:0, so both flags are
    // true; professional 10-bit is 4:2:2, so only the horizontal one is. Of the payloads here,
    // only the 12-bit one carries the two bits itself.
    EXPECT_EQ(header.subsampling_x, e.subsampling_x);
    EXPECT_EQ(header.subsampling_y, e.subsampling_y);
    EXPECT_EQ(header.chroma_sample_position, e.chroma_sample_position);
}

INSTANTIATE_TEST_SUITE_P(Av1Config, Av1SequenceHeaderParsed, ::testing::ValuesIn(kHeaderRows),
                         builder_check::row_name<CHeaderRow>);

// The input may be a run of OBUs or a finished record; the output is a record in both cases.
struct CRecordRow {
    const char *name;
    Bytes config;
    Bytes expected;
};

void PrintTo(const CRecordRow &row, std::ostream *out)
{
    *out << row.name;
}

// The second record byte is profile * 32 + level: 2 * 32 + 12 = 0x4C for the professional payload.
// The third packs tier, high bit depth, 12-bit, monochrome, the two subsampling flags and two bits
// of sample position: 1 1 1 0 1 1 10 = 0xEE. Header 0x08 has no size flag, so the builder must set
// it, giving 0x0A, and add the size. The two-byte size 0x8B 0x00 also means 11 and is rewritten as
// 0x0B. A finished record keeps its fourth byte, such as 0x13, and its metadata.
const CRecordRow kRecordRows[] = {
    {"SequenceHeaderObu", av1_sequence_header_obu(kMainPayload), kMainRecord},
    {"AfterATemporalDelimiter", cat({kTemporalDelimiter, av1_sequence_header_obu(kMainPayload)}),
     kMainRecord},
    {"FirstTemporalUnitKeepsOnlyTheSequenceHeader",
     cat({kTemporalDelimiter, kMetadataObu, av1_sequence_header_obu(kMainPayload), kFrameObu}),
     kMainRecord},
    {"WithoutSizeFieldGetsOne", cat({{0x08}, kMainPayload}), kMainRecord},
    {"ExtensionHeaderIsKept", cat({{0x0E, 0x20}, size_byte(kMainPayload), kMainPayload}),
     cat({kMainRecordHeader, {0x0E, 0x20}, size_byte(kMainPayload), kMainPayload})},
    {"SizeFieldInTwoBytesIsWrittenInOne",
     cat({{0x0A, static_cast<uint8_t>(0x80 | kMainPayload.size()), 0x00}, kMainPayload}),
     kMainRecord},
    {"Professional", av1_sequence_header_obu(kProfessionalPayload),
     cat({{0x81, 0x4C, 0xEE, 0x00}, av1_sequence_header_obu(kProfessionalPayload)})},
    {"ReducedStillPicture", av1_sequence_header_obu(kReducedStillPayload),
     cat({{0x81, 0x25, 0x40, 0x00}, av1_sequence_header_obu(kReducedStillPayload)})},
    {"Monochrome", av1_sequence_header_obu(kMonochromePayload),
     cat({{0x81, 0x00, 0x1C, 0x00}, av1_sequence_header_obu(kMonochromePayload)})},
    {"Professional422", av1_sequence_header_obu(kProfessional422Payload),
     cat({{0x81, 0x4D, 0x48, 0x00}, av1_sequence_header_obu(kProfessional422Payload)})},
    {"RecordIsCopiedUnchanged", kMainRecord, kMainRecord},
    {"RecordWithMetadataAndPresentationDelayIsCopiedUnchanged",
     cat({{0x81, 0x08, 0x0C, 0x13}, av1_sequence_header_obu(kMainPayload), kMetadataObu}),
     cat({{0x81, 0x08, 0x0C, 0x13}, av1_sequence_header_obu(kMainPayload), kMetadataObu})},
};

class Av1ConfigBuilt : public ::testing::TestWithParam<CRecordRow> {};

// Compares whole records, so an extra OBU, a size field in a longer form or a wrong header bit all
// fail the same check.
TEST_P(Av1ConfigBuilt, RecordHoldsTheSequenceHeaderWithItsSize)
{
    const CRecordRow &row = GetParam();
    EXPECT_EQ(builder_check::built_by(build_av1_config, row.config), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Av1Config, Av1ConfigBuilt, ::testing::ValuesIn(kRecordRows),
                         builder_check::row_name<CRecordRow>);

// The message belongs to the expectation: it names the byte offset or the values at fault, so
// rewording it in the builder means changing the row too.
struct CRefusedRow {
    const char *name;
    Bytes config;
    const char *message;
};

void PrintTo(const CRefusedRow &row, std::ostream *out)
{
    *out << row.name;
}

// Drops bytes from the end. `dropped` must not exceed the size, or the end iterator would fall
// before the beginning; the cast keeps the iterator arithmetic signed.
Bytes cut(const Bytes &bytes, size_t dropped)
{
    return Bytes(bytes.begin(), bytes.end() - static_cast<long>(dropped));
}

// Offsets add up from the parts: 4 record bytes, a 13-byte sequence header and 5 bytes of metadata
// put the frame at byte 22. In the size row, the fifth byte 0x10 is shifted by 28 and gives
// exactly 2^32, the first value beyond the limit. The row cut by 8 shortens the payload before
// wrapping it, so the OBU is consistent and only the header parser can notice. 0x60 begins with
// 011, profile 3; 0x08 has the reduced flag set but not the still-picture flag. 0x82 is taken for
// a record because its top bit is set, as in 0x81.
const CRefusedRow kRefusedRows[] = {
    {"NoConfiguration",
     {},
     "AV1 needs a Sequence Header OBU or a configuration record as codec configuration; there "
     "is none."},
    {"OnlyATemporalDelimiter", kTemporalDelimiter,
     "AV1 configuration holds no Sequence Header OBU."},
    {"ObuRunsPastTheEnd", cut(av1_sequence_header_obu(kMainPayload), 1),
     "AV1 configuration: the OBU at byte 0 runs past the end: 11 payload bytes stated, 10 "
     "left."},
    {"ForbiddenBitOfALaterObu", cat({kTemporalDelimiter, {0x8A, 0x00}}),
     "AV1 configuration: the OBU at byte 2 has its forbidden bit set."},
    {"SizeFieldCutShort",
     {0x12, 0x80},
     "AV1 configuration: the OBU at byte 0 ends inside its size field."},
    {"SizeFieldOfNineBytes", cat({{0x0A}, Bytes(8, 0x80), {0x00}}),
     "AV1 configuration: the OBU at byte 0 has a size field longer than 8 bytes."},
    {"SizeAboveTheLargestObu",
     {0x0A, 0x80, 0x80, 0x80, 0x80, 0x10},
     "AV1 configuration: the OBU at byte 0 states a size above 2^32 - 1."},
    {"ExtensionHeaderMissing",
     {0x0C},
     "AV1 configuration: the OBU at byte 0 ends inside its extension header."},
    {"SequenceHeaderCutShort", av1_sequence_header_obu(cut(kMainPayload, 8)),
     "AV1 sequence header is truncated."},
    {"ReservedProfile", av1_sequence_header_obu({0x60, 0x00}),
     "AV1 sequence header has the reserved seq_profile 3."},
    {"ReducedHeaderOfAMovingPicture", av1_sequence_header_obu({0x08, 0x00}),
     "AV1 sequence header is a reduced still-picture header of a moving picture."},
    {"RecordOfAnotherVersion",
     cat({{0x82, 0x08, 0x0C, 0x00}, av1_sequence_header_obu(kMainPayload)}),
     "AV1 configuration record begins with 130, not 129 (marker 1, version 1)."},
    {"RecordCutShort", {0x81, 0x08, 0x0C}, "AV1 configuration record is truncated: 3 bytes."},
    {"RecordWithoutSequenceHeader", cat({kMainRecordHeader, kMetadataObu}),
     "AV1 configuration record holds no Sequence Header OBU."},
    // configOBUs hold metadata after the sequence header (of 13 bytes, at 4), nothing else.
    {"RecordWithAFrameAfterItsSequenceHeader",
     cat({kMainRecordHeader, av1_sequence_header_obu(kMainPayload), kMetadataObu, kFrameObu}),
     "AV1 configuration record holds an OBU of type 6 at byte 22 after its sequence header; a "
     "record holds only metadata OBUs there."},
    {"RecordWithBytesAfterItsSequenceHeaderThatAreNoObu",
     cat({kMainRecordHeader, av1_sequence_header_obu(kMainPayload), {0x80, 0x01}}),
     "AV1 configuration record: the OBU at byte 17 has its forbidden bit set."},
    {"SequenceHeaderFollowedByBytesThatAreNoObu",
     cat({av1_sequence_header_obu(kMainPayload), {0x0A, 0x05, 0x00}}),
     "AV1 configuration: the OBU at byte 13 runs past the end: 5 payload bytes stated, 1 left."},
    {"RecordStatesAnotherLevel",
     cat({{0x81, 0x09, 0x0C, 0x00}, av1_sequence_header_obu(kMainPayload)}),
     "AV1 configuration record states seq_level_idx_0 9; its sequence header has 8."},
    {"RecordStatesAnotherChromaPosition",
     cat({{0x81, 0x08, 0x0D, 0x00}, av1_sequence_header_obu(kMainPayload)}),
     "AV1 configuration record states chroma_sample_position 1; its sequence header has 0."},
};

class Av1ConfigRefused : public ::testing::TestWithParam<CRefusedRow> {};

// A refusal has to carry the write error and the row's message; a record that is built after all
// fails the test.
TEST_P(Av1ConfigRefused, RaisesAWriteErrorNamingTheFault)
{
    const CRefusedRow &row = GetParam();
    builder_check::expect_write_refusal(build_av1_config, row.config, row.message);
}

INSTANTIATE_TEST_SUITE_P(Av1Config, Av1ConfigRefused, ::testing::ValuesIn(kRefusedRows),
                         builder_check::row_name<CRefusedRow>);

// Every cut of a sequence header is refused, never read past its end.
TEST(Av1Config, EveryTruncatedSequenceHeaderIsRefused)
{
    // These three payloads take different paths through the parser: the plain main profile, the
    // one with timing and decoder models, and the reduced header that skips most fields.
    for (const Bytes *payload : {&kMainPayload, &kProfessionalPayload, &kReducedStillPayload}) {
        // The trailing bits take the last byte or a part of it; every
        // shorter cut ends before the film-grain flag.
        for (size_t size = 0; size + 1 < payload->size(); ++size) {
            // Each cut gets a buffer of its own, so the bytes dropped from the payload do not lie
            // behind it. Size 0 is included: an empty header must be refused as well.
            const CExactBytes bytes(
                Bytes(payload->begin(), payload->begin() + static_cast<long>(size)));
            // Only the refusal itself is checked, not its text, since the field at which the data
            // runs out changes with the size.
            EXPECT_TRUE(
                refusal_of([&] { parse_av1_sequence_header(bytes.data(), bytes.size()); }).raised)
                << "size " << size;
        }
    }
}

// ---------------------------------------------------------------------------
// Temporal units

struct CUnitRow {
    // Names the layout of delimiters the row covers; it is also what PrintTo shows on failure.
    const char *name;
    Bytes unit;
    Bytes expected;
    // Chooses which half of the pointer checks in the test applies: true when at most leading
    // delimiters go, false when one between or after other OBUs has to go too.
    bool in_place; // the result points into the packet
};

void PrintTo(const CUnitRow &row, std::ostream *out)
{
    *out << row.name;
}

// Wrapped once here for the packet rows: 13 bytes, made of the header byte, the size byte and 11
// bytes of payload.
const Bytes kSequenceHeader = av1_sequence_header_obu(kMainPayload);
// 0x30 is type 6 without the size flag. The closing 0x12 0x00 looks like a temporal delimiter but
// is payload of this OBU, so a scan for those two bytes would wrongly remove it.
const Bytes kUnsizedFrame = {0x30, 0x55, 0x66, 0x12, 0x00}; // runs to the end

// A delimiter with an extension header takes three bytes, 0x16 0x00 0x00, so a fixed skip of two
// would not do. In the last row the frame and the metadata are separated by a delimiter; joining
// them into one run of 6 + 5 = 11 bytes needs a copy.
const CUnitRow kUnitRows[] = {
    {"LeadingDelimiterIsSkipped", cat({kTemporalDelimiter, kSequenceHeader, kFrameObu}),
     cat({kSequenceHeader, kFrameObu}), true},
    {"WithoutDelimiterStaysAsItIs", cat({kFrameObu, kMetadataObu}), cat({kFrameObu, kMetadataObu}),
     true},
    {"DelimiterWithExtensionIsSkipped", cat({{0x16, 0x00, 0x00}, kFrameObu}), kFrameObu, true},
    {"RepeatedLeadingDelimitersAreSkipped",
     cat({kTemporalDelimiter, kTemporalDelimiter, kFrameObu}), kFrameObu, true},
    {"OnlyADelimiterLeavesNothing", kTemporalDelimiter, {}, true},
    {"EmptyPacketStaysEmpty", {}, {}, true},
    {"UnsizedLastObuRunsToTheEnd", cat({kTemporalDelimiter, kUnsizedFrame}), kUnsizedFrame, true},
    {"LaterDelimitersAreRemovedInACopy",
     cat({kTemporalDelimiter, kFrameObu, kTemporalDelimiter, kMetadataObu, kTemporalDelimiter}),
     cat({kFrameObu, kMetadataObu}), false},
};

class Av1TemporalUnit : public ::testing::TestWithParam<CUnitRow> {};

// Checks the bytes that remain and also where they lie, since packets with only leading delimiters
// are to pass without a copy.
TEST_P(Av1TemporalUnit, TemporalDelimitersAreRemoved)
{
    const CUnitRow &row = GetParam();
    const CExactBytes unit(row.unit);
    std::vector<uint8_t> scratch;
    // The result is a pointer and a size, not an owner: it refers to the packet or to `scratch`,
    // so both must outlive it.
    const CAv1BlockPayload payload = strip_temporal_delimiters(unit.data(), unit.size(), scratch);
    EXPECT_EQ(Bytes(payload.data, payload.data + payload.size), row.expected);
    if (row.in_place) {
        // In place, the payload is the tail of the packet. The first row has 2 + 13 + 6 = 21
        // bytes, of which 19 remain, so the pointer lies 2 bytes in. A lone delimiter leaves size
        // 0 and a pointer to the packet's end.
        EXPECT_EQ(payload.data, unit.data() + (unit.size() - payload.size));
        // A capacity of zero shows that the vector never allocated; a size of zero would not rule
        // out an allocation.
        EXPECT_EQ(scratch.capacity(), 0u);
    } else {
        EXPECT_EQ(payload.data, scratch.data());
    }
}

INSTANTIATE_TEST_SUITE_P(Av1Config, Av1TemporalUnit, ::testing::ValuesIn(kUnitRows),
                         builder_check::row_name<CUnitRow>);

// The walk over the OBUs must refuse a size that exceeds the packet instead of passing on a
// shortened frame.
TEST(Av1TemporalUnit, ObuThatDoesNotFitIsRefused)
{
    // The frame loses its last byte but still states 4, which leaves 3; it starts at byte 2, after
    // the delimiter. The message below names these numbers.
    const CExactBytes unit(cat({kTemporalDelimiter, cut(kFrameObu, 1)}));
    std::vector<uint8_t> scratch;
    const auto refusal =
        refusal_of([&] { strip_temporal_delimiters(unit.data(), unit.size(), scratch); });
    EXPECT_EQ(refusal.code, MKV_ERROR_WRITE);
    EXPECT_EQ(refusal.message,
              "AV1 packet: the OBU at byte 2 runs past the end: 4 payload bytes stated, 3 left.");
}

} // namespace

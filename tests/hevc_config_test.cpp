/*
 * Checks how an HEVC codec configuration, given either as Annex-B units or as a finished decoder
 * configuration record, becomes the record that is written. Two tables drive most of it:
 * kRecordRows pairs an input with the exact bytes build_hevc_config must return, and kRefusedRows
 * pairs a faulty input with the exact message it must raise. Separate tests call parse_hevc_sps
 * and hevc_config_is_annex_b directly, for the fields behind the record header and for the choice
 * between the two forms. The rows are put together from shared parameter sets, so changing one of
 * those changes many rows.
 */
#include "codecs/hevc_config.h"

#include <ostream>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tests/support/builder_check.h"
#include "tests/support/codec_fixtures.h"

#include <gtest/gtest.h>

using builder_check::Bytes;
using builder_check::cat;
using builder_check::CExactBytes;
using builder_check::refusal_of;

namespace {

using codec_fixtures::hevc_array;
using codec_fixtures::hevc_main_header;

// The row tables below copy the bytes behind these references while static objects are being
// initialised, so the fixtures must already be constructed by then.
const Bytes &kVps = codec_fixtures::kHevcVps;
const Bytes &kSps = codec_fixtures::kHevcSps;
const Bytes &kPps = codec_fixtures::kHevcPps;
// Differs from kPps so that a row can show both the number and the order of the PPS units kept.
const Bytes kOtherPps = {0x44, 0x01, 0xC1, 0x72};
// User data unregistered (type 5, 16 bytes), then the trailing bits.
const Bytes kPrefixSei = {0x4E, 0x01, 0x05, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                          0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x80};
// The unit type is bits 1 to 6 of the first byte: 0x50 >> 1 is 40, or 0x28, a suffix SEI. In the
// same way 0x4E gives 0x27, the prefix SEI. The array types in the rows below are these numbers.
const Bytes kSuffixSei = {0x50, 0x01, 0x05, 0x01, 0x00, 0x80};
const Bytes kAud = {0x46, 0x01, 0x50};

// Range extensions 4:4:4 12-bit, high tier level 4.0 (120), two temporal
// sub-layers (each with its profile and level: 88 + 8 bits to skip), no
// temporal id nesting, a conformance window. Nothing after the bit depths
// is read, so the SPS stops there.
const Bytes kRextSps = {0x42, 0x01, 0x02, 0x24, 0x08, 0x00, 0x00, 0x03, 0x00, 0x98, 0x08,
                        0x00, 0x00, 0x03, 0x00, 0x00, 0x78, 0xC0, 0x00, 0x04, 0x08, 0x00,
                        0x00, 0x03, 0x00, 0x98, 0x08, 0x00, 0x00, 0x03, 0x00, 0x00, 0x75,
                        0x44, 0x00, 0x1E, 0x04, 0x00, 0x87, 0x3E, 0x52, 0x96};

const Bytes &kStart4 = codec_fixtures::kStartCode4;
const Bytes &kStart3 = codec_fixtures::kStartCode3;
// Three arrays, for VPS, SPS and PPS, without the 23-byte header in front. Rows that append a
// further array must therefore pair them with a header that counts four.
const Bytes &kMainArrays = codec_fixtures::kHevcMainArrays;
const Bytes &kMainRecord = codec_fixtures::kHevcMainRecord;

struct CRecordRow {
    const char *name;
    Bytes config;
    Bytes expected;
};

// GoogleTest finds this through the row's own namespace and prints the name on failure; without
// it, it would dump the raw bytes of the struct.
void PrintTo(const CRecordRow &row, std::ostream *out)
{
    *out << row.name;
}

// Annex-B input is rebuilt: arrays come out in the order VPS, SPS, PPS, prefix SEI whatever the
// input order, while access unit delimiters and suffix SEI are dropped. A finished record passes
// through byte for byte, even with arrays or length sizes that the rebuilt form does not use. In
// the range extensions row, header byte 1 is 0x24: tier 1 shifted left by 5, plus profile 4. Byte
// 21 is 0x13: two temporal layers shifted left by 3, no nesting bit, and 3 for four-byte lengths.
const CRecordRow kRecordRows[] = {
    {"FourByteStartCodes", cat({kStart4, kVps, kStart4, kSps, kStart4, kPps}), kMainRecord},
    {"ThreeByteStartCodesAndTrailingZeros",
     cat({kStart3, kVps, {0x00}, kStart3, kSps, {0x00, 0x00}, kStart4, kPps, {0x00}}), kMainRecord},
    {"ArraysInTheirOrderAndOtherUnitsLeftOut",
     cat({kStart4, kAud, kStart4, kPrefixSei, kStart4, kPps, kStart3, kSps, kStart3, kVps, kStart3,
          kSuffixSei}),
     cat({hevc_main_header(4), kMainArrays, hevc_array(0x27, {kPrefixSei})})},
    {"EveryPpsIsKeptInItsOrder",
     cat({kStart4, kVps, kStart4, kSps, kStart4, kPps, kStart4, kOtherPps}),
     cat({hevc_main_header(3), hevc_array(0x20, {kVps}), hevc_array(0x21, {kSps}),
          hevc_array(0x22, {kPps, kOtherPps})})},
    {"EmptyUnitsBetweenStartCodesAreSkipped",
     cat({kStart4, kStart4, kVps, kStart3, kStart3, kSps, kStart4, kPps}), kMainRecord},
    {"RangeExtensionsWithSubLayers", cat({kStart4, kVps, kStart4, kRextSps, kStart4, kPps}),
     cat({{0x01, 0x24, 0x08, 0x00, 0x00, 0x00, 0x98, 0x08, 0x00, 0x00, 0x00, 0x00,
           0x78, 0xF0, 0x00, 0xFC, 0xFF, 0xFC, 0xFC, 0x00, 0x00, 0x13, 0x03},
          hevc_array(0x20, {kVps}),
          hevc_array(0x21, {kRextSps}),
          hevc_array(0x22, {kPps})})},
    {"RecordIsCopiedUnchanged", kMainRecord, kMainRecord},
    {"RecordWithTwoByteLengthsAndMoreArraysIsCopiedUnchanged",
     cat({{0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x5D, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x0D, 0x05},
          kMainArrays,
          hevc_array(0x27, {kPrefixSei}),
          hevc_array(0xA8, {kSuffixSei})}),
     cat({{0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x5D, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x0D, 0x05},
          kMainArrays,
          hevc_array(0x27, {kPrefixSei}),
          hevc_array(0xA8, {kSuffixSei})})},
};

class HevcConfigBuilt : public ::testing::TestWithParam<CRecordRow> {};

TEST_P(HevcConfigBuilt, RecordHoldsTheParameterSetsInTheirArrays)
{
    const CRecordRow &row = GetParam();
    EXPECT_EQ(builder_check::built_by(build_hevc_config, row.config), row.expected);
}

// The last argument generates the test names, which GoogleTest requires to be unique within the
// suite and made of letters, digits and underscores. A new row needs a name that fits.
INSTANTIATE_TEST_SUITE_P(HevcConfig, HevcConfigBuilt, ::testing::ValuesIn(kRecordRows),
                         builder_check::row_name<CRecordRow>);

// In the bitstream a 03 is inserted after two zero bytes and must be dropped before fields are
// read. In kRextSps the bytes 08 00 00 03 00 are the compatibility flags 0x08000000; with the 03
// left in, every later field would be shifted by a byte.
TEST(HevcConfig, SpsFieldsAreReadWithoutEmulationPreventionBytes)
{
    const CExactBytes main(kSps);
    const CHevcSpsFields sps = parse_hevc_sps(main.data(), main.size());
    EXPECT_EQ(sps.general_profile_space, 0);
    EXPECT_FALSE(sps.general_tier_flag);
    EXPECT_EQ(sps.general_profile_idc, 1);
    EXPECT_EQ(sps.general_profile_compatibility_flags, 0x60000000u);
    EXPECT_EQ(sps.general_constraint_indicator_flags, 0x900000000000u);
    EXPECT_EQ(sps.general_level_idc, 93);
    EXPECT_EQ(sps.sps_max_sub_layers_minus1, 0);
    EXPECT_TRUE(sps.sps_temporal_id_nesting_flag);
    EXPECT_EQ(sps.chroma_format_idc, 1);
    EXPECT_EQ(sps.bit_depth_luma_minus8, 0);
    EXPECT_EQ(sps.bit_depth_chroma_minus8, 0);

    const CExactBytes rext(kRextSps);
    const CHevcSpsFields fields = parse_hevc_sps(rext.data(), rext.size());
    EXPECT_TRUE(fields.general_tier_flag);
    EXPECT_EQ(fields.general_profile_idc, 4);
    EXPECT_EQ(fields.general_profile_compatibility_flags, 0x08000000u);
    EXPECT_EQ(fields.general_constraint_indicator_flags, 0x980800000000u);
    EXPECT_EQ(fields.general_level_idc, 120);
    EXPECT_EQ(fields.sps_max_sub_layers_minus1, 1);
    EXPECT_FALSE(fields.sps_temporal_id_nesting_flag);
    // Reached only when the sub-layer data is skipped correctly. With two sub-layers there are two
    // bytes of flags, C0 00, and then 88 + 8 bits, which is 12 bytes once the inserted 03 bytes
    // are gone. A wrong skip would show in this value and the bit depths.
    EXPECT_EQ(fields.chroma_format_idc, 3);
    EXPECT_EQ(fields.bit_depth_luma_minus8, 4);
    EXPECT_EQ(fields.bit_depth_chroma_minus8, 4);
}

TEST(HevcConfig, AnnexBIsRecognisedByItsStartCode)
{
    const uint8_t four[] = {0x00, 0x00, 0x00, 0x01, 0x40};
    const uint8_t three[] = {0x00, 0x00, 0x01, 0x40};
    // Four zeros before the 01: a start code has to stand at the very first byte with two or three
    // zeros, so one that begins a byte later does not count.
    const uint8_t five[] = {0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_TRUE(hevc_config_is_annex_b(four, sizeof four));
    EXPECT_TRUE(hevc_config_is_annex_b(three, sizeof three));
    EXPECT_FALSE(hevc_config_is_annex_b(five, sizeof five));
    EXPECT_FALSE(hevc_config_is_annex_b(kMainRecord.data(), kMainRecord.size()));
    // The same bytes cut to two: the stated size decides, not what lies behind it. The null case
    // below likewise must return false without reading.
    EXPECT_FALSE(hevc_config_is_annex_b(three, 2));
    EXPECT_FALSE(hevc_config_is_annex_b(nullptr, 0));
}

struct CRefusedRow {
    const char *name;
    Bytes config;
    // The complete text, so rewording a message in the builder means changing its row here.
    const char *message;
};

void PrintTo(const CRefusedRow &row, std::ostream *out)
{
    *out << row.name;
}

// kSps with its bytes from the bit depths on replaced: 5D is the level,
// then A0 = 1 (SPS 0) 010 (4:2:0) 0000 (width's code begins), and so on.
Bytes sps_ending(const Bytes &tail)
{
    // Keeps the first 18 bytes, up to and including the level, so the tail starts at the SPS id.
    // The tails are written bit by bit, and their Exp-Golomb codes decide which check is reached.
    return cat({Bytes(kSps.begin(), kSps.begin() + 18), tail});
}

Bytes record_with_length_size(uint8_t byte21)
{
    Bytes record = kMainRecord;
    // The low two bits of byte 21 are the NAL unit length size minus one: 0x0E ends in binary 10,
    // which is 2 and so means three-byte lengths.
    record[21] = byte21;
    return record;
}

// The main SPS with nuh_layer_id 1 (42 09): an SPS of an enhancement layer.
Bytes sps_of_layer_1()
{
    Bytes sps = kSps;
    // The layer id is the last bit of the first byte followed by the top five bits of the second:
    // 0x09 >> 3 is 1. The low three bits stay 1, so the temporal id is unchanged.
    sps[1] = 0x09;
    return sps;
}

// Each row breaks one rule and leaves the rest well formed, so the message shows which check
// fired. The oversized SPS is padded to 0x10000 + 1 = 65537 bytes with 0x55, which can form no
// start code. Arrays are numbered from 0 in the messages: cutting the last byte of a three-array
// record ends inside array 2. In the overlong code, 80 00 00 00 00 80 gives the SPS id and then 39
// zero bits before the next one.
const CRefusedRow kRefusedRows[] = {
    {"SpsOfAnotherLayer",
     cat({kStart4, kVps, kStart4, kSps, kStart4, sps_of_layer_1(), kStart4, kPps}),
     "HEVC configuration holds an SPS of nuh_layer_id 1; a decoder configuration record holds "
     "those of layer 0."},
    {"RecordWithAnSpsOfAnotherLayer",
     cat({hevc_main_header(3), hevc_array(0x20, {kVps}), hevc_array(0x21, {kSps, sps_of_layer_1()}),
          hevc_array(0x22, {kPps})}),
     "HEVC decoder configuration record holds an SPS of nuh_layer_id 1; a decoder configuration "
     "record holds those of layer 0."},
    {"NoConfiguration",
     {},
     "HEVC needs its VPS, SPS and PPS as codec configuration; there are none."},
    {"NeitherForm",
     {0x02, 0x00, 0x00, 0x01},
     "HEVC configuration is neither Annex-B (beginning with a start code) nor a decoder "
     "configuration record (version 1)."},
    {"NoVps", cat({kStart4, kSps, kStart4, kPps}), "HEVC configuration has no VPS."},
    {"NoVpsAndNoPps", cat({kStart4, kSps}), "HEVC configuration has no VPS and no PPS."},
    {"NoParameterSets", cat({kStart4, kAud, kStart4, kPrefixSei}),
     "HEVC configuration has no VPS, no SPS and no PPS."},
    {"OneByteUnit", cat({kStart4, kVps, kStart4, {0x42}, kStart4, kPps}),
     "HEVC configuration holds a NAL unit shorter than its 2-byte header."},
    {"ForbiddenBit", cat({kStart4, kVps, kStart4, {0xC2, 0x01, 0x01}, kStart4, kPps}),
     "HEVC configuration holds a NAL unit with its forbidden bit set."},
    {"SpsTooLongForTheRecord",
     cat({kStart4, kVps, kStart4, kSps, Bytes(0x10000 - kSps.size() + 1, 0x55), kStart4, kPps}),
     "HEVC configuration: its SPS of 65537 bytes is longer than a record holds (65535)."},
    {"SpsCutInItsProfileTierLevel",
     cat({kStart4, kVps, kStart4, Bytes(kSps.begin(), kSps.begin() + 12), kStart4, kPps}),
     "HEVC SPS is truncated."},
    {"SpsCutBeforeItsBitDepths",
     cat({kStart4, kVps, kStart4, sps_ending({0xA0, 0x02, 0x80}), kStart4, kPps}),
     "HEVC SPS is truncated."},
    {"ReservedSubLayerCount",
     cat({kStart4,
          kVps,
          kStart4,
          {0x42, 0x01, 0x0F},
          Bytes(kSps.begin() + 3, kSps.end()),
          kStart4,
          kPps}),
     "HEVC SPS states sps_max_sub_layers_minus1 7, which is reserved."},
    // 1 (SPS 0), 00101 (chroma_format_idc 4)
    {"ChromaFormat4", cat({kStart4, kVps, kStart4, sps_ending({0x94, 0x00, 0x80}), kStart4, kPps}),
     "HEVC SPS states chroma_format_idc 4."},
    // 1 (SPS 0), 010 (4:2:0), 1 1 (1x1), 0 (no window), 0001001 (luma minus 8: 8), 1
    {"SixteenBitLuma", cat({kStart4, kVps, kStart4, sps_ending({0xAC, 0x27}), kStart4, kPps}),
     "HEVC SPS states bit_depth_luma_minus8 8; a decoder configuration record holds 0 to 7."},
    // ... then 1 (luma minus 8: 0) and 0001001 (chroma minus 8: 8), 1
    {"SixteenBitChroma", cat({kStart4, kVps, kStart4, sps_ending({0xAD, 0x13}), kStart4, kPps}),
     "HEVC SPS states bit_depth_chroma_minus8 8; a decoder configuration record holds 0 to 7."},
    {"ExpGolombCodeTooLong",
     cat({kStart4, kVps, kStart4, sps_ending({0x80, 0x00, 0x00, 0x00, 0x00, 0x80}), kStart4, kPps}),
     "HEVC SPS holds an Exp-Golomb code too long."},
    {"RecordCutShort", Bytes(kMainRecord.begin(), kMainRecord.begin() + 22),
     "HEVC decoder configuration record is truncated: 22 bytes, 23 needed."},
    {"RecordWithThreeByteLengths", record_with_length_size(0x0E),
     "HEVC decoder configuration record states 3-byte NAL unit lengths."},
    {"RecordEndsInsideAUnit", Bytes(kMainRecord.begin(), kMainRecord.end() - 1),
     "HEVC decoder configuration record ends inside its array 2."},
    {"RecordEndsInsideAnArrayHeader", cat({hevc_main_header(4), kMainArrays, {0x27, 0x00}}),
     "HEVC decoder configuration record ends inside its array 3."},
    {"RecordEndsInsideALength", cat({hevc_main_header(4), kMainArrays, {0x27, 0x00, 0x01, 0x00}}),
     "HEVC decoder configuration record ends inside its array 3."},
    {"RecordWithoutPps",
     cat({hevc_main_header(3), hevc_array(0x20, {kVps}), hevc_array(0x21, {kSps}),
          hevc_array(0x22, {})}),
     "HEVC decoder configuration record has no PPS."},
};

class HevcConfigRefused : public ::testing::TestWithParam<CRefusedRow> {};

TEST_P(HevcConfigRefused, RaisesAWriteErrorNamingTheFault)
{
    const CRefusedRow &row = GetParam();
    builder_check::expect_write_refusal(build_hevc_config, row.config, row.message);
}

INSTANTIATE_TEST_SUITE_P(HevcConfig, HevcConfigRefused, ::testing::ValuesIn(kRefusedRows),
                         builder_check::row_name<CRefusedRow>);

// Every cut of the SPS before its bit depths end (in its byte 23) is
// refused, never read past its end.
TEST(HevcConfig, EveryTruncatedSpsIsRefused)
{
    // Sizes 0 to 23 lack at least the last bits of the chroma bit depth, which end in byte 23. The
    // bound has to move if the fixture SPS changes.
    for (size_t size = 0; size < 24; ++size) {
        const CExactBytes cut(Bytes(kSps.begin(), kSps.begin() + static_cast<long>(size)));
        EXPECT_TRUE(refusal_of([&] { parse_hevc_sps(cut.data(), cut.size()); }).raised)
            << "size " << size;
    }
    // The other side of the limit: 24 bytes are enough, which shows that the refusals above come
    // from the cut and not from the SPS itself, and that nothing after the bit depths is needed.
    const CExactBytes whole(Bytes(kSps.begin(), kSps.begin() + 24));
    EXPECT_FALSE(refusal_of([&] { parse_hevc_sps(whole.data(), whole.size()); }).raised);
}

} // namespace

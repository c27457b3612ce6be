#include "codecs/codec_private.h"

#include <ostream>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tests/support/builder_check.h"

#include <gtest/gtest.h>

using builder_check::Bytes;
using builder_check::cat;
using builder_check::CExactBytes;
using builder_check::refusal_of;

namespace {

// Profile 0, level 3.1, 8-bit, 4:2:0 with colocated chroma.
const Bytes kProfile0 = {0x01, 0x01, 0x00, 0x02, 0x01, 0x1F, 0x03, 0x01, 0x08, 0x04, 0x01, 0x01};

// A VP codec configuration record, version 1: flags 0, then profile, level,
// bit depth << 4 | subsampling << 1 | full range, primaries, transfer,
// matrix, and an empty initialisation data size.
Bytes vpcc(uint8_t profile, uint8_t level, uint8_t depth_chroma_range)
{
    // The record is 12 bytes long, which is the size RecordCutShort expects to see named as
    // needed.
    return {0x01, 0x00, 0x00, 0x00, profile, level, depth_chroma_range,
            0x01, 0x01, 0x01, 0x00, 0x00};
}

// Takes its argument by value, so the caller's bytes stay whole. The argument must not be empty,
// because pop_back on an empty vector is undefined.
Bytes without_last_byte(Bytes bytes)
{
    bytes.pop_back();
    return bytes;
}

struct CBuiltRow {
    const char *name;
    Bytes config;
    // Empty when the configuration yields no features.
    Bytes expected;
};

void PrintTo(const CBuiltRow &row, std::ostream *out)
{
    *out << row.name;
}

const CBuiltRow kBuiltRows[] = {
    {"NoConfigurationGivesNone", {}, {}},
    {"FeatureListIsCopiedUnchanged", kProfile0, kProfile0},
    {"FeaturesInAnyOrderAndSomeLeftOut",
     {0x03, 0x01, 0x0A, 0x01, 0x01, 0x02},
     {0x03, 0x01, 0x0A, 0x01, 0x01, 0x02}},
    {"ProfileAlone", {0x01, 0x01, 0x03}, {0x01, 0x01, 0x03}},
    {"Profile1With444", {0x01, 0x01, 0x01, 0x04, 0x01, 0x03}, {0x01, 0x01, 0x01, 0x04, 0x01, 0x03}},
    {"Profile3With12Bit422",
     {0x01, 0x01, 0x03, 0x03, 0x01, 0x0C, 0x04, 0x01, 0x02},
     {0x01, 0x01, 0x03, 0x03, 0x01, 0x0C, 0x04, 0x01, 0x02}},
    // 8 << 4 | 1 << 1 | 0 = 0x82
    {"RecordBecomesFeatures", vpcc(0, 31, 0x82), kProfile0},
    // 10 << 4 | 0 << 1 | 1 = 0xA1; level 0 is left out
    {"RecordWithoutLevel",
     vpcc(2, 0, 0xA1),
     {0x01, 0x01, 0x02, 0x03, 0x01, 0x0A, 0x04, 0x01, 0x00}},
    {"RecordWithInitialisationBytesAfterIt", cat({vpcc(0, 31, 0x82), {0xAA}}), kProfile0},
};

class Vp9FeaturesBuilt : public ::testing::TestWithParam<CBuiltRow> {};

TEST_P(Vp9FeaturesBuilt, FeatureListOrNothing)
{
    const CBuiltRow &row = GetParam();
    EXPECT_EQ(builder_check::built_by(build_vp9_features, row.config), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Vp9Features, Vp9FeaturesBuilt, ::testing::ValuesIn(kBuiltRows),
                         builder_check::row_name<CBuiltRow>);

struct CRefusedRow {
    const char *name;
    Bytes config;
    // Values appear in decimal here: the level byte 0x23 is reported as 35.
    const char *message;
};

void PrintTo(const CRefusedRow &row, std::ostream *out)
{
    *out << row.name;
}

const CRefusedRow kRefusedRows[] = {
    {"UnknownId", {0x05, 0x01, 0x00}, "VP9 codec features: feature ID 5 is unknown."},
    {"IdZero", {0x00, 0x01, 0x00}, "VP9 codec features: feature ID 0 is unknown."},
    {"LengthOtherThanOne",
     {0x02, 0x02, 0x1F, 0x00},
     "VP9 codec features: feature ID 2 has length 2; every feature has length 1."},
    {"ListEndsInsideAFeature",
     {0x01, 0x01, 0x00, 0x03, 0x01},
     "VP9 codec features: the list ends inside a feature."},
    {"IdGivenTwice",
     {0x03, 0x01, 0x08, 0x03, 0x01, 0x08},
     "VP9 codec features: the bit depth is given twice."},
    {"ProfileAbove3",
     {0x01, 0x01, 0x04},
     "VP9 codec features: the profile 4 is not one VP9 defines."},
    {"UndefinedLevel",
     {0x02, 0x01, 0x23},
     "VP9 codec features: the level 35 is not one VP9 defines."},
    {"UndefinedBitDepth",
     {0x03, 0x01, 0x09},
     "VP9 codec features: the bit depth 9 is not one VP9 defines."},
    {"UndefinedSubsampling",
     {0x04, 0x01, 0x04},
     "VP9 codec features: the chroma subsampling 4 is not one VP9 defines."},
    {"Profile0With10Bit",
     {0x01, 0x01, 0x00, 0x03, 0x01, 0x0A},
     "VP9 codec features: profile 0 has no 10-bit samples."},
    {"Profile2With8Bit",
     {0x03, 0x01, 0x08, 0x01, 0x01, 0x02},
     "VP9 codec features: profile 2 has no 8-bit samples."},
    {"Profile1With420",
     {0x01, 0x01, 0x01, 0x04, 0x01, 0x00},
     "VP9 codec features: profile 1 has no chroma subsampling 0."},
    {"Profile2With444",
     {0x04, 0x01, 0x03, 0x01, 0x01, 0x02},
     "VP9 codec features: profile 2 has no chroma subsampling 3."},
    {"RecordOfVersion0",
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x80, 0x00},
     "VP9 codec features: the VP codec configuration record has version 0; only version 1 is "
     "read."},
    {"RecordCutShort", without_last_byte(vpcc(0, 31, 0x82)),
     "VP9 codec features: the VP codec configuration record is truncated: 11 bytes, 12 needed."},
    {"RecordWithUndefinedLevel", vpcc(0, 33, 0x82),
     "VP9 codec features: the level 33 is not one VP9 defines."},
    {"RecordWithDisagreeingProfile", vpcc(1, 31, 0x82),
     "VP9 codec features: profile 1 has no chroma subsampling 1."},
    // codecInitializationDataSize 3 (00 03), two bytes given.
    {"RecordClaimsMoreInitialisationBytesThanItHolds",
     cat({without_last_byte(without_last_byte(vpcc(0, 31, 0x82))), {0x00, 0x03, 0xAA, 0xBB}}),
     "VP9 codec features: the VP codec configuration record states 3 bytes of codec "
     "initialization data; 2 follow."},
};

class Vp9FeaturesRefused : public ::testing::TestWithParam<CRefusedRow> {};

TEST_P(Vp9FeaturesRefused, RaisesAWriteErrorNamingTheFault)
{
    const CRefusedRow &row = GetParam();
    builder_check::expect_write_refusal(build_vp9_features, row.config, row.message);
}

INSTANTIATE_TEST_SUITE_P(Vp9Features, Vp9FeaturesRefused, ::testing::ValuesIn(kRefusedRows),
                         builder_check::row_name<CRefusedRow>);

// Every level VP9 defines is taken.
TEST(Vp9Features, EveryDefinedLevelIsAccepted)
{
    for (const uint8_t level : {10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 52, 60, 61, 62}) {
        const CExactBytes config(Bytes{0x02, 0x01, level});
        std::vector<uint8_t> out;
        build_vp9_features(builder_check::codec_with_config(config), out);
        EXPECT_EQ(out, Bytes({0x02, 0x01, level}));
    }
}

} // namespace

/*
 * Checks how an Opus header is parsed into fields, refused when malformed, copied into codec
 * private data, and how its pre-skip becomes a delay in nanoseconds. Small builders assemble
 * header bytes for two row tables. Accepted rows pass through parse_opus_head and then
 * build_opus_private, which has to return the input bytes unchanged; refused rows go through
 * build_opus_private and are held to an exact error code and message. The remaining tests loop
 * over each shorter cut of two valid headers and over the full 16-bit range of pre-skip values.
 */
#include "codecs/opus_head.h"

#include "codecs/codec_private.h"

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

// The row tables below copy from these references while static objects are being initialised, so
// the fixtures have to be constructed before the tables are.
const Bytes &kMagic = codec_fixtures::kOpusMagic;
const Bytes &kStereo = codec_fixtures::kOpusStereoHead;
const Bytes &kSurround = codec_fixtures::kOpusSurroundHead;

// A family-0 head with the given version, channels and family byte.
Bytes head_with(uint8_t version, uint8_t channels, uint8_t family)
{
    // Multi-byte fields are little-endian: 0x38 0x01 is 0x0138, a pre-skip of 312, and 0x80 0xBB
    // 0x00 0x00 is a rate of 48000. With the 8-byte magic the result is 19 bytes, exactly the
    // fixed fields.
    return cat(
        {kMagic, {version, channels, 0x38, 0x01, 0x80, 0xBB, 0x00, 0x00, 0x00, 0x00, family}});
}

// A head of family 1 or above: fixed fields, then stream counts and table.
Bytes mapped(uint8_t family, uint8_t channels, uint8_t streams, uint8_t coupled, const Bytes &table)
{
    // The table is passed apart from the channel count, so a row can make the two disagree. The
    // size is 19 + 2 + the table, for example 53 bytes with a 32-byte demixing matrix.
    return cat({head_with(0x01, channels, family), {streams, coupled}, table});
}

struct CParsedRow {
    const char *name;
    Bytes head;
    COpusHeadFields expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// a dump of its bytes.
void PrintTo(const CParsedRow &row, std::ostream *out)
{
    *out << row.name;
}

// Expected values follow the order version, channels, pre-skip, rate, gain, family, streams,
// coupled. A family-0 header carries no stream counts, so they are implied: one stream, coupled
// for stereo and uncoupled for mono. The gain is signed: bytes 0x00 0xFB read as 0xFB00, which is
// 64256 - 65536 = -1280.
const CParsedRow kParsedRows[] = {
    {"StereoFamily0", kStereo, {1, 2, 312, 48000, 0, 0, 1, 1}},
    {"MonoFamily0", head_with(0x01, 1, 0), {1, 1, 312, 48000, 0, 0, 1, 0}},
    {"SurroundFamily1", kSurround, {1, 6, 3840, 44100, 256, 1, 4, 2}},
    {"NegativeGain",
     cat({kMagic, {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB, 0x00}}),
     {1, 1, 0, 0, -1280, 0, 1, 0}},
    {"Version0IsCompatible", head_with(0x00, 2, 0), {0, 2, 312, 48000, 0, 0, 1, 1}},
    {"Version15IsCompatible", head_with(0x0F, 2, 0), {15, 2, 312, 48000, 0, 0, 1, 1}},
    {"LaterFieldsAfterTheHeaderAreAllowed",
     cat({kStereo, {0xAA, 0xBB}}),
     {1, 2, 312, 48000, 0, 0, 1, 1}},
    {"SilentChannelInFamily1", mapped(1, 2, 1, 0, {0x00, 0xFF}), {1, 2, 312, 48000, 0, 1, 1, 0}},
    {"Family255TakesAnyChannelCount",
     mapped(255, 11, 11, 0, Bytes(11, 0x03)),
     {1, 11, 312, 48000, 0, 255, 11, 0}},
    {"ReservedFamilyReadsLike255",
     mapped(7, 3, 3, 0, {0x00, 0x01, 0x02}),
     {1, 3, 312, 48000, 0, 7, 3, 0}},
    {"FirstOrderAmbisonics",
     mapped(2, 4, 4, 0, {0x00, 0x01, 0x02, 0x03}),
     {1, 4, 312, 48000, 0, 2, 4, 0}},
    {"AmbisonicsWithStereoPair",
     mapped(2, 6, 5, 1, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05}),
     {1, 6, 312, 48000, 0, 2, 5, 1}},
    // Family 3: a demixing matrix of 2 * channels * (streams + coupled) bytes.
    {"AmbisonicsDemixingMatrix",
     mapped(3, 4, 2, 2, Bytes(2 * 4 * 4, 0x11)),
     {1, 4, 312, 48000, 0, 3, 2, 2}},
};

class OpusHeadParsed : public ::testing::TestWithParam<CParsedRow> {};

TEST_P(OpusHeadParsed, FieldsAreReadAndTheHeaderIsCopiedUnchanged)
{
    const CParsedRow &row = GetParam();
    const CExactBytes input(row.head);
    const COpusHeadFields head = parse_opus_head(input.data(), input.size());
    EXPECT_EQ(head.version, row.expected.version);
    EXPECT_EQ(head.channels, row.expected.channels);
    EXPECT_EQ(head.pre_skip, row.expected.pre_skip);
    EXPECT_EQ(head.input_rate, row.expected.input_rate);
    EXPECT_EQ(head.output_gain, row.expected.output_gain);
    EXPECT_EQ(head.mapping_family, row.expected.mapping_family);
    EXPECT_EQ(head.stream_count, row.expected.stream_count);
    EXPECT_EQ(head.coupled_count, row.expected.coupled_count);

    std::vector<uint8_t> out;
    // The codec context gets the header's own channel count, because the builder refuses a pair
    // that disagrees.
    build_opus_private(builder_check::codec_with_config(input, row.expected.channels), out);
    // Compared with the whole input, so the two extra bytes after the stereo header have to
    // survive the copy as well.
    EXPECT_EQ(out, row.head);
}

INSTANTIATE_TEST_SUITE_P(COpusHeadFields, OpusHeadParsed, ::testing::ValuesIn(kParsedRows),
                         builder_check::row_name<CParsedRow>);

struct CRefusedRow {
    const char *name;
    Bytes head;
    // Channel count put in the codec context. It matches the header where the header itself is at
    // fault, and differs in the last two rows, where the disagreement is the fault.
    int32_t codec_channels;
    const char *message;
};

void PrintTo(const CRefusedRow &row, std::ostream *out)
{
    *out << row.name;
}

// Sizes in the messages add up from the layout: 19 fixed bytes, 2 stream counts, then the table,
// so six channels need 27 and a 32-byte matrix needs 53. Four streams with two coupled decode to
// six channels, numbered 0 to 5, so entry 6 is out of range. Five channels fit neither 4 or 9 nor
// those plus 2.
const CRefusedRow kRefusedRows[] = {
    {"NoConfiguration", {}, 2, "Opus needs its OpusHead as codec configuration; there is none."},
    {"WrongMagic", cat({{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'}, Bytes(11, 0)}), 2,
     "Opus configuration does not begin with \"OpusHead\"."},
    {"ShorterThanTheMagic",
     {'O', 'p', 'u', 's'},
     2,
     "Opus configuration does not begin with \"OpusHead\"."},
    {"FixedFieldsCutShort", Bytes(kStereo.begin(), kStereo.end() - 1), 2,
     "OpusHead is truncated: 18 bytes; its fixed fields need 19."},
    {"MajorVersion1", head_with(0x10, 2, 0), 2,
     "OpusHead version 16 is not compatible with version 1."},
    {"NoChannels", head_with(0x01, 0, 0), 0, "OpusHead has a channel count of 0."},
    {"ThreeChannelsInFamily0", head_with(0x01, 3, 0), 3,
     "OpusHead of mapping family 0 carries 1 to 2 channels, not 3."},
    {"NineChannelsInFamily1", mapped(1, 9, 9, 0, Bytes(9, 0)), 9,
     "OpusHead of mapping family 1 carries 1 to 8 channels, not 9."},
    {"StreamCountsMissing", head_with(0x01, 2, 1), 2,
     "OpusHead is truncated: 19 bytes; its stream counts need 21."},
    {"MappingTableCutShort", Bytes(kSurround.begin(), kSurround.end() - 1), 6,
     "OpusHead is truncated: 26 bytes; its channel mapping entries need 27."},
    {"NoStreams", mapped(1, 2, 0, 0, {0x00, 0x00}), 2, "OpusHead has a stream count of 0."},
    {"MoreCoupledThanStreams", mapped(1, 2, 1, 2, {0x00, 0x01}), 2,
     "OpusHead has more coupled streams (2) than streams (1)."},
    {"MoreThan255DecodedChannels", mapped(255, 1, 200, 100, {0x00}), 1,
     "OpusHead has more than 255 streams and coupled streams together."},
    {"ChannelMappedBeyondTheDecodedOnes", mapped(1, 6, 4, 2, {0x00, 0x04, 0x01, 0x02, 0x03, 0x06}),
     6, "OpusHead maps channel 5 to decoded channel 6 of 6."},
    {"AmbisonicsWithFiveChannels", mapped(2, 5, 5, 0, Bytes(5, 0)), 5,
     "OpusHead of an ambisonic mapping family has 5 channels, not (order + 1)^2 with or without "
     "2 more."},
    {"DemixingMatrixCutShort", mapped(3, 4, 2, 2, Bytes(2 * 4 * 4 - 1, 0x11)), 4,
     "OpusHead is truncated: 52 bytes; its demixing matrix coefficients need 53."},
    {"ChannelsDisagreeWithTheCodecContext", kSurround, 2,
     "OpusHead has 6 channels; the codec context has 2."},
    {"CodecContextWithoutChannels", kStereo, 0,
     "OpusHead has 2 channels; the codec context has 0."},
};

class OpusHeadRefused : public ::testing::TestWithParam<CRefusedRow> {};

TEST_P(OpusHeadRefused, RaisesAWriteErrorNamingTheFault)
{
    const CRefusedRow &row = GetParam();
    const CExactBytes input(row.head);
    std::vector<uint8_t> out;
    const auto refusal = refusal_of([&] {
        // The builder is called rather than the parser, since only the builder sees the codec
        // context that the last two rows depend on.
        build_opus_private(builder_check::codec_with_config(input, row.codec_channels), out);
    });
    EXPECT_TRUE(refusal.raised);
    EXPECT_EQ(refusal.code, MKV_ERROR_WRITE);
    EXPECT_EQ(refusal.message, row.message);
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(COpusHeadFields, OpusHeadRefused, ::testing::ValuesIn(kRefusedRows),
                         builder_check::row_name<CRefusedRow>);

// Every cut of a valid header is refused, never read past its end.
TEST(COpusHeadFields, EveryTruncationIsRefused)
{
    // The loop stops one byte short of the full size, where the header becomes valid. Only the
    // refusal is checked, as the message changes with the cut: magic first, then fixed fields,
    // stream counts and mapping entries.
    for (const Bytes *whole : {&kStereo, &kSurround}) {
        for (size_t size = 0; size < whole->size(); ++size) {
            const CExactBytes cut(Bytes(whole->begin(), whole->begin() + static_cast<long>(size)));
            EXPECT_TRUE(refusal_of([&] { parse_opus_head(cut.data(), cut.size()); }).raised)
                << "size " << size;
        }
    }
}

// One sample at 48 kHz lasts 62500 / 3 ns, so multiples of three come out exact and the others
// round up.
TEST(COpusHeadFields, CodecDelayIsThePreSkipInNanosecondsRoundedUp)
{
    EXPECT_EQ(opus_codec_delay_ns(0), 0u);
    EXPECT_EQ(opus_codec_delay_ns(1), 20834u); // 20833.33...
    EXPECT_EQ(opus_codec_delay_ns(2), 41667u); // 41666.66...
    EXPECT_EQ(opus_codec_delay_ns(3), 62500u);
    EXPECT_EQ(opus_codec_delay_ns(312), 6500000u);
    EXPECT_EQ(opus_codec_delay_ns(3840), 80000000u);
    EXPECT_EQ(opus_codec_delay_ns(65535), 1365312500u);
}

// A reader that converts the delay back to 48 kHz samples, by truncating
// or by rounding to the nearest, gets every pre-skip back exactly.
TEST(COpusHeadFields, CodecDelayConvertsBackToThePreSkip)
{
    // The counter is wider than 16 bits; a uint16_t would wrap to 0 after 65535 and the loop would
    // not end.
    for (uint32_t pre_skip = 0; pre_skip <= UINT16_MAX; ++pre_skip) {
        const uint64_t delay = opus_codec_delay_ns(static_cast<uint16_t>(pre_skip));
        // Rounding up is what makes truncation work: 20834 * 48000 / 1000000000 gives 1, while
        // 20833 would give 0.
        ASSERT_EQ(delay * 48000 / 1000000000, pre_skip);
        ASSERT_EQ((delay * 48000 + 500000000) / 1000000000, pre_skip);
    }
}

} // namespace

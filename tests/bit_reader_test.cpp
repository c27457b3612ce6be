/*
 * Pins down how CBoundedBitReader turns a byte buffer into fields: fixed-width and wide reads,
 * flags, skips, the two variable-length codes and the removal of NAL escape bytes. A reader is
 * built over a buffer with a label, and its reads move one shared bit position forward, so the
 * order of calls in a test decides which bits they see. The label opens the message of a refusal,
 * which refusal_of captures so that a test can compare its code and text.
 */
#include "codecs/bitstream/bit_reader.h"

#include "matroskaenc/host_constants.h"
#include "tests/support/builder_check.h"

#include <gtest/gtest.h>

using builder_check::Bytes;
using builder_check::CExactBytes;
using builder_check::refusal_of;

namespace {

TEST(BoundedBitReader, FieldsAreReadMostSignificantBitFirstAcrossBytes)
{
    // The first two bytes are 1010 0101 0000 1111, so reads of 3 and 9 bits cross the first byte
    // boundary and the flag takes bit 12. The skip of 3 goes from bit 13 to bit 16, which makes
    // the 32-bit read start at the byte F0. The last read ends at 16 + 32 + 24 = 72, the end of
    // the nine bytes.
    const CExactBytes bytes(Bytes{0xA5, 0x0F, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    CBoundedBitReader reader(bytes.data(), bytes.size(), "test bytes");
    EXPECT_EQ(reader.bits(3), 0x5u);  // 101
    EXPECT_EQ(reader.bits(9), 0x50u); // 0 0101 0000
    EXPECT_TRUE(reader.flag());
    EXPECT_EQ(reader.bits(0), 0u);
    EXPECT_EQ(reader.position(), 13u);
    reader.skip(3);
    EXPECT_EQ(reader.bits(32), 0xF0123456u);
    EXPECT_EQ(reader.wide_bits(24), 0x789ABCu);
    EXPECT_EQ(reader.position(), 72u);
}

TEST(BoundedBitReader, WideFieldsTakeUpTo64Bits)
{
    const CExactBytes bytes(Bytes{0x80, 0, 0, 0, 0, 0x01, 0xFF, 0xFF});
    CBoundedBitReader reader(bytes.data(), bytes.size(), "test bytes");
    EXPECT_EQ(reader.wide_bits(48), 0x800000000001u);
    CBoundedBitReader again(bytes.data(), bytes.size(), "test bytes");
    EXPECT_EQ(again.wide_bits(64), 0x800000000001FFFFu);
}

// One bit string with the value expected from both codes, kept apart because their results may
// differ.
struct CCodeRow {
    const char *name;
    Bytes bytes;
    uint32_t exp_golomb;
    uint32_t uvlc;
};

void PrintTo(const CCodeRow &row, std::ostream *out)
{
    *out << row.name;
}

// Both codes read the same bit string the same way below 32 leading zeros.
const CCodeRow kCodeRows[] = {
    {"One", {0x80}, 0, 0},
    {"OneZero", {0x40}, 1, 1},
    {"ZeroOneOne", {0x60}, 2, 2},
    {"ThreeZeros", {0x12}, 8, 8}, // 0001 001
    {"ThirtyOneZeros", {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFE, 0xFFFFFFFE},
};

// With n leading zeros the value is 2^n - 1 plus the n bits after the one. ThreeZeros gives 7 + 1
// = 8. ThirtyOneZeros gives 0x7FFFFFFF + 0x7FFFFFFF = 0xFFFFFFFE, the largest value 31 zeros can
// code, and leaves its final bit unread.
class BoundedBitReaderCodes : public ::testing::TestWithParam<CCodeRow> {};

TEST_P(BoundedBitReaderCodes, ExpGolombAndUvlcValues)
{
    const CCodeRow &row = GetParam();
    const CExactBytes bytes(row.bytes);
    CBoundedBitReader golomb(bytes.data(), bytes.size(), "test bytes");
    EXPECT_EQ(golomb.exp_golomb(), row.exp_golomb);
    CBoundedBitReader uvlc(bytes.data(), bytes.size(), "test bytes");
    EXPECT_EQ(uvlc.uvlc(), row.uvlc);
}

INSTANTIATE_TEST_SUITE_P(BoundedBitReader, BoundedBitReaderCodes, ::testing::ValuesIn(kCodeRows),
                         builder_check::row_name<CCodeRow>);

TEST(BoundedBitReader, ThirtyTwoLeadingZeros)
{
    // An Exp-Golomb code is refused; a uvlc means 2^32 - 1 and reads no value bits.
    const CExactBytes bytes(Bytes{0x00, 0x00, 0x00, 0x00, 0x80});
    CBoundedBitReader golomb(bytes.data(), bytes.size(), "SPS");
    const auto refusal = refusal_of([&] { golomb.exp_golomb(); });
    EXPECT_EQ(refusal.code, MKV_ERROR_WRITE);
    EXPECT_EQ(refusal.message, "SPS holds an Exp-Golomb code too long.");
    CBoundedBitReader uvlc(bytes.data(), bytes.size(), "SPS");
    EXPECT_EQ(uvlc.uvlc(), 0xFFFFFFFFu);
    // The 32 zeros and the one that ends them are consumed, nothing more.
    EXPECT_EQ(uvlc.position(), 33u);
}

// No read goes past the last bit; each one that would raises.
TEST(BoundedBitReader, ReadsPastTheEndAreRefused)
{
    const CExactBytes one(Bytes{0xFF});
    const CExactBytes zeros(Bytes{0x00, 0x00});
    // Builds a fresh reader per call, so a refused read cannot shift the start of the next case.
    const auto refused = [](const CExactBytes &bytes, auto read) {
        CBoundedBitReader reader(bytes.data(), bytes.size(), "header");
        return refusal_of([&] { read(reader); });
    };
    const auto expect_truncated = [](const builder_check::CRefusal &refusal) {
        EXPECT_TRUE(refusal.raised);
        EXPECT_EQ(refusal.code, MKV_ERROR_WRITE);
        EXPECT_EQ(refusal.message, "header is truncated.");
    };
    expect_truncated(refused(one, [](CBoundedBitReader &r) { r.bits(9); }));
    expect_truncated(refused(one, [](CBoundedBitReader &r) { r.skip(9); }));
    expect_truncated(refused(one, [](CBoundedBitReader &r) {
        r.skip(8);
        r.flag();
    }));
    expect_truncated(refused(one, [](CBoundedBitReader &r) { r.wide_bits(40); }));
    // Sixteen zeros run out before a one appears, which counts as truncation and not as a code
    // that is too long.
    expect_truncated(refused(zeros, [](CBoundedBitReader &r) { r.exp_golomb(); }));
    expect_truncated(refused(zeros, [](CBoundedBitReader &r) { r.uvlc(); }));
    // 1110 0000 after six bits: two zeros remain, the code's one is missing.
    const CExactBytes short_code(Bytes{0xE0});
    expect_truncated(refused(short_code, [](CBoundedBitReader &r) {
        r.skip(6);
        r.exp_golomb();
    }));
    const CExactBytes empty(Bytes{});
    expect_truncated(refused(empty, [](CBoundedBitReader &r) { r.flag(); }));
    // Eight bits of a one-byte buffer are still allowed: the bound is passed at the ninth.
    EXPECT_FALSE(refused(one, [](CBoundedBitReader &r) { r.bits(8); }).raised);
}

// Over a NAL unit's payload every 03 after two zero bytes is left out, also
// when a skip passes it; the bytes consumed count it.
TEST(BoundedBitReader, NalEscapesAreLeftOut)
{
    const CExactBytes bytes(Bytes{0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x80});
    CBoundedBitReader reader(bytes.data(), bytes.size(), CBoundedBitReader::EEscapes::nal, "NAL");
    EXPECT_EQ(reader.bits(24), 0x000001u);
    reader.skip(16);
    // The skip ends just before the second 03, so this read has to drop it before taking 00 80.
    // The position then counts 24 + 16 + 16 = 56 payload bits, while nine raw bytes are consumed.
    EXPECT_EQ(reader.bits(16), 0x0080u);
    EXPECT_EQ(reader.bytes_consumed(), 9u);
    EXPECT_EQ(reader.position(), 56u);

    // An escape byte with nothing after it is the end of the payload.
    const CExactBytes cut(Bytes{0x00, 0x00, 0x03});
    CBoundedBitReader at_end(cut.data(), cut.size(), CBoundedBitReader::EEscapes::nal, "NAL");
    // Both zero bytes are payload and can be skipped; the refusal comes with the next bit.
    at_end.skip(16);
    EXPECT_EQ(refusal_of([&] { at_end.flag(); }).message, "NAL is truncated.");

    // Without escapes the same bytes are read as they are.
    CBoundedBitReader plain(bytes.data(), bytes.size(), "bytes");
    EXPECT_EQ(plain.bits(32), 0x00000301u);
}

} // namespace

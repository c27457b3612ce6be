/*
 * Checks the conversion of UTF-8 bytes to libebml's wide strings, one unit for each code point. A
 * table of named rows feeds one parameterized test, which converts an exactly sized copy of the
 * input and compares both the units and the UTF-8 that libebml makes of them. Two plain tests
 * cover the overload that reads up to a terminating zero, including a null pointer.
 */
#include "header/text_conversion.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct CTextRow {
    const char *name;
    // A std::string with its own length, so rows can hold zero bytes.
    std::string utf8;
    std::wstring units;
};

// Following bytes give their low six bits unchecked: C3 41 becomes (0x03 << 6) | 0x01 = 0xC1.
// Literals are split where the next letter would be read as a hex digit.
const CTextRow kTextRows[] = {
    {"EmptyInputGivesEmptyText", "", L""},
    {"AsciiIsUnchanged", "libmatroska built on Jun  9 2010 13:30:38",
     L"libmatroska built on Jun  9 2010 13:30:38"},
    {"TwoByteSequence", "\xC3\xA9", L"\x00E9"},
    {"ThreeByteSequence", "\xE2\x82\xAC", L"\x20AC"},
    {"FourByteSequenceIsKeptWhole", "\xF0\x9F\x98\x80", L"\U0001F600"},
    {"LastCodePointIsKept", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    {"FourBytesAboveTheLastCodePointAreReplaced",
     "\xF4\x90\x80\x80"
     "b",
     L"\xFFFD"
     L"b"},
    {"FiveByteSequenceKeepsLow16Bits", "\xF8\x80\x8F\xBF\xBF", L"\xFFFF"},
    {"SixByteSequenceKeepsLow16Bits", "\xFC\x80\x80\x81\x82\x83", L"\x1083"},
    {"OverlongZeroEndsText",
     std::string("a\xC0\x80"
                 "b",
                 4),
     L"a"},
    {"ZeroByteEndsText", std::string("a\0b", 3), L"a"},
    {"FollowingBytesAreTakenAsTheyCome", "\xC3\x41", L"\x00C1"},
    {"ContinuationByteAsLeadIsReplaced",
     "a\x80"
     "b",
     L"a\xFFFD"
     L"b"},
    {"ByteFEIsReplaced",
     "\xFE"
     "a",
     L"\xFFFD"
     L"a"},
    {"ByteFFIsReplaced", "a\xFF", L"a\xFFFD"},
    {"TruncatedLastTwoByteSequenceIsReplaced", "a\xC3", L"a\xFFFD"},
    {"TruncatedLastThreeByteSequenceIsReplaced", "a\xE2\x82", L"a\xFFFD"},
    {"TruncatedLastSixByteSequenceIsReplaced", "\xFC\x80\x80", L"\xFFFD"},
    {"SurrogateFromThreeBytesIsReplaced",
     "\xED\xA0\x80"
     "b",
     L"\xFFFD"
     L"b"},
    {"SurrogateFromOverlongFourBytesIsReplaced",
     "\xF0\x8D\xA0\x80"
     "b",
     L"\xFFFD"
     L"b"},
    {"LastSurrogateIsReplaced",
     "\xED\xBF\xBF"
     "b",
     L"\xFFFD"
     L"b"},
    {"UnitsAroundSurrogatesAreKept", "\xED\x9F\xBF\xEE\x80\x80", L"\xD7FF\xE000"},
};

// googletest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const CTextRow &row, std::ostream *out)
{
    *out << row.name;
}

// Code points in a UTF-8 text: the bytes that are not continuation bytes.
size_t utf8_code_points(const std::string &utf8)
{
    size_t count = 0;
    for (unsigned char byte : utf8) {
        // Continuation bytes have the form 10xxxxxx.
        if ((byte & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

class TextConversion : public ::testing::TestWithParam<CTextRow> {};

TEST_P(TextConversion, DecodesEachSequenceToOneUnit)
{
    const CTextRow &row = GetParam();
    // An exactly sized heap copy: reading past the input is an over-read.
    std::unique_ptr<char[]> input(new char[row.utf8.size()]);
    std::memcpy(input.get(), row.utf8.data(), row.utf8.size());
    const libebml::UTFstring text = utf8_to_utfstring(input.get(), row.utf8.size());

    // Built with the length, so that a zero unit inside the text would be seen and not cut it
    // short.
    EXPECT_EQ(std::wstring(text.c_str(), text.length()), row.units);
    // libebml's own UTF-8 form keeps every unit (it would end at a surrogate).
    EXPECT_EQ(utf8_code_points(text.GetUTF8()), row.units.size());
}

// Test names may hold only letters and digits, and must differ, so the row names have to keep to
// that.
std::string row_name(const ::testing::TestParamInfo<CTextRow> &row)
{
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Utf8, TextConversion, ::testing::ValuesIn(kTextRows), row_name);

TEST(TextConversionTerminated, ConvertsUpToTheTerminatingZero)
{
    EXPECT_EQ(std::wstring(utf8_to_utfstring("caf\xC3\xA9").c_str()), L"caf\x00E9");
    EXPECT_EQ(utf8_to_utfstring("").length(), 0u);
}

TEST(TextConversionTerminated, NullTextGivesEmptyText)
{
    EXPECT_EQ(utf8_to_utfstring(nullptr).length(), 0u);
}

} // namespace

#include "header/text_conversion.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kReplacementUnit = 0xFFFD;
constexpr uint32_t kSurrogateFirst = 0xD800;
constexpr uint32_t kSurrogateLast = 0xDFFF;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr uint8_t kContinuationMask = 0x3F;
constexpr unsigned kContinuationBits = 6;
// Sequences up to this length give their whole value (wchar_t holds every
// code point); longer ones keep only their last three bytes: the unit is the
// low 16 bits of the encoded value.
constexpr size_t kLongestWholeSequence = 4;
constexpr size_t kLastBytesOfLongSequence = 3;

// Lead byte ranges: the first byte alone decides the sequence length.
struct CLeadRange {
    uint8_t last;       // ranges are tried in order; first whose last >= lead
    size_t length;      // 0: cannot start a sequence
    uint8_t value_mask; // payload bits of the lead byte
};

constexpr CLeadRange kLeadRanges[] = {
    {0x7F, 1, 0x7F}, {0xBF, 0, 0x00}, {0xDF, 2, 0x1F}, {0xEF, 3, 0x0F},
    {0xF7, 4, 0x07}, {0xFB, 5, 0x00}, {0xFD, 6, 0x00}, {0xFF, 0, 0x00},
};

const CLeadRange &lead_range(uint8_t lead)
{
    for (const CLeadRange &range : kLeadRanges) {
        if (lead <= range.last) {
            return range;
        }
    }
    return kLeadRanges[sizeof kLeadRanges / sizeof kLeadRanges[0] - 1];
}

struct CDecoded {
    size_t length; // bytes consumed
    wchar_t unit;
};

// The unit of the whole sequence of range.length bytes at bytes.
wchar_t sequence_unit(const uint8_t *bytes, const CLeadRange &range)
{
    // For long sequences only the low 4 bits of the third-last byte count.
    size_t first = 0;
    uint32_t value = bytes[0] & range.value_mask;
    if (range.length > kLongestWholeSequence) {
        first = range.length - kLastBytesOfLongSequence;
        value = bytes[first] & 0x0F;
    }
    for (size_t i = first + 1; i < range.length; ++i) {
        value = value << kContinuationBits | (bytes[i] & kContinuationMask);
    }
    // libebml ends a text at a surrogate unit or above the last code point;
    // keep the rest of the text.
    if ((value >= kSurrogateFirst && value <= kSurrogateLast) || value > kLastCodePoint) {
        return static_cast<wchar_t>(kReplacementUnit);
    }
    return static_cast<wchar_t>(value);
}

// One sequence at bytes, never reading beyond remaining bytes. A byte that
// cannot start a sequence is one replacement unit; a last sequence cut short
// is one replacement unit that consumes the rest.
CDecoded decode_sequence(const uint8_t *bytes, size_t remaining)
{
    const CLeadRange &range = lead_range(bytes[0]);
    if (range.length == 0) {
        return {1, kReplacementUnit};
    }
    if (range.length > remaining) {
        return {remaining, kReplacementUnit};
    }
    return {range.length, sequence_unit(bytes, range)};
}

} // namespace

libebml::UTFstring utf8_to_utfstring(const char *text, size_t length)
{
    std::vector<wchar_t> units;
    units.reserve(length + 1);
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    size_t position = 0;
    while (position < length) {
        const CDecoded decoded = decode_sequence(bytes + position, length - position);
        if (decoded.unit == 0) {
            break; // a zero unit ends the text
        }
        units.push_back(decoded.unit);
        position += decoded.length;
    }
    units.push_back(0);
    return libebml::UTFstring(units.data());
}

libebml::UTFstring utf8_to_utfstring(const char *text)
{
    if (text == nullptr) {
        return libebml::UTFstring();
    }
    return utf8_to_utfstring(text, std::strlen(text));
}

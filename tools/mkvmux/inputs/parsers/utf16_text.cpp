/*
 * Decodes UTF-16 one code point at a time and encodes code points as UTF-8, keeping no state but
 * the caller's offset. What next_utf16_code returns is never a surrogate and at most 0x10FFFF, so
 * it can go straight to put_utf8, which checks no range itself.
 */
#include "tools/mkvmux/inputs/parsers/utf16_text.h"

namespace {

constexpr uint32_t kSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kSurrogateLast = 0xDFFF;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr size_t kUnitSize = 2;

} // namespace

void put_utf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then twice 6 bits.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

uint32_t next_utf16_code(CByteView text, size_t &at, bool big_endian)
{
    auto unit = [&](size_t where) -> uint32_t {
        return big_endian ? text.be16(where) : text.le16(where);
    };
    const uint32_t first = unit(at);
    at += kUnitSize;
    if (first < kSurrogateFirst || first > kSurrogateLast) {
        return first;
    }
    // Both bytes of a second unit must be there. If that unit is no low surrogate, `at` stays on
    // it and the next call reads it by itself.
    if (first < kLowSurrogateFirst && at + 1 < text.size()) {
        const uint32_t low = unit(at);
        if (low >= kLowSurrogateFirst && low <= kSurrogateLast) {
            at += kUnitSize;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            return kFirstSupplementary + ((first - kSurrogateFirst) << 10) +
                   (low - kLowSurrogateFirst);
        }
    }
    return kReplacement;
}

/*
 * Checks that input bytes are UTF-8 and cuts them into lines, with two small string helpers for
 * working on such lines. The checks all rest on one scan that finds how far the valid text
 * reaches: reaching the end means success, and stopping short gives the line to report. Splitting
 * runs that check first, so no lines are returned for a text that fails it.
 */
#include "tools/mkvmux/inputs/parsers/text_lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Bytes of the UTF-8 sequence led by `lead` (0 when it leads none) and the
// smallest code point it may encode.
int sequence_length(unsigned char lead, uint32_t &minimum)
{
    if (lead < 0x80) {
        minimum = 0;
        return 1;
    }
    // 0xC0 and 0xC1 could only lead overlong forms of ASCII, and leads above 0xF4 only code points
    // past 0x10FFFF, so neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        minimum = 0x80;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        minimum = 0x800;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        minimum = 0x10000;
        return 4;
    }
    return 0;
}

// Bytes from the start that are valid UTF-8 without NUL characters.
size_t utf8_prefix(CByteView bytes)
{
    const uint8_t *data = bytes.data();
    size_t i = 0;
    while (i < bytes.size()) {
        uint32_t minimum = 0;
        const int length = sequence_length(data[i], minimum);
        // The length must be known to fit before the loop below, which reads through the raw
        // pointer.
        if (length == 0 || data[i] == 0 || !bytes.has(i, static_cast<size_t>(length))) {
            return i;
        }
        // The shift leaves just the payload bits of the lead byte. For E2 82 AC the mask is 0x0F,
        // and the code grows from 0x2 to 0x82 to 0x20AC.
        uint32_t code = length == 1 ? data[i] : data[i] & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const uint8_t next = data[i + static_cast<size_t>(k)];
            if ((next & 0xC0) != 0x80) {
                return i;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates: E0 80 80 decodes
        // to 0, below the 0x800 its length requires.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return i;
        }
        i += static_cast<size_t>(length);
    }
    return i;
}

} // namespace

bool is_utf8_text(CByteView bytes)
{
    return utf8_prefix(bytes) == bytes.size();
}

size_t first_non_utf8_line(CByteView bytes)
{
    const size_t valid = utf8_prefix(bytes);
    if (valid == bytes.size()) {
        return 0;
    }
    return 1 + static_cast<size_t>(std::count(bytes.data(), bytes.data() + valid, '\n'));
}

std::vector<std::string> split_text_lines(CByteView bytes)
{
    if (const size_t line = first_non_utf8_line(bytes)) {
        throw CInputError("not UTF-8 text (line " + std::to_string(line) + ")");
    }
    size_t position = 0;
    if (bytes.matches(0, reinterpret_cast<const char *>(kByteOrderMark), sizeof kByteOrderMark)) {
        position = sizeof kByteOrderMark;
    }
    std::vector<std::string> lines;
    const char *text = reinterpret_cast<const char *>(bytes.data());
    // A line feed at the very end adds no empty last line, but empty lines in between are kept.
    while (position < bytes.size()) {
        const void *found = std::memchr(text + position, '\n', bytes.size() - position);
        const size_t end =
            found ? static_cast<size_t>(static_cast<const char *>(found) - text) : bytes.size();
        size_t line_end = end;
        // The comparison with position keeps an empty line from looking at the byte before its
        // start. Only one CR is dropped.
        if (line_end > position && text[line_end - 1] == '\r') {
            --line_end;
        }
        lines.emplace_back(text + position, line_end - position);
        position = end + 1;
    }
    return lines;
}

std::string trim(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters because isspace is undefined for negative char values, which UTF-8 bytes
    // can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool starts_with_nocase(const std::string &text, const char *prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

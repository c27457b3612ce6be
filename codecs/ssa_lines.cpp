// SSA/ASS packets: one block per dialogue line, with the timing taken out
// of the text and the read order put in front.
#include "codecs/ssa_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "codecs/bounded_scanner.h"
#include "codecs/subtitle_packets.h"

namespace {

constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kCarriageReturn = '\r';
constexpr char kDialogueLabel[] = "Dialogue:";
constexpr size_t kDialogueLabelSize = sizeof(kDialogueLabel) - 1;
// Layer, Start and End end at the third comma; the payload keeps the rest.
constexpr int kCommasBeforeText = 3;
constexpr size_t kLongestInt64Digits = 20;
constexpr size_t kLongestInt32Digits = 11;
static_assert(kSsaPrefixCapacity == kLongestInt64Digits + kLongestInt32Digits + 2,
              "room for both numbers and their commas");

// One line of the packet: its bytes without the line end, and the bytes
// the line end takes.
struct CPacketLine {
    const uint8_t *begin = nullptr;
    size_t length = 0;
    size_t line_end_length = 0;
};

// The line starting at `begin`: up to the first line feed, which with a
// carriage return before it makes a two-byte line end; all remaining bytes
// when there is none.
CPacketLine next_line(const uint8_t *begin, size_t remaining)
{
    CPacketLine line;
    line.begin = begin;
    const void *line_feed = std::memchr(begin, kLineFeed, remaining);
    if (line_feed == nullptr) {
        line.length = remaining;
        return line;
    }
    line.length = static_cast<size_t>(static_cast<const uint8_t *>(line_feed) - begin);
    line.line_end_length = 1;
    if (line.length > 0 && begin[line.length - 1] == kCarriageReturn) {
        --line.length;
        ++line.line_end_length;
    }
    return line;
}

// The first byte after the line's third comma, or null when it has fewer.
const uint8_t *text_after_timing(const CPacketLine &line)
{
    const uint8_t *pos = line.begin;
    const uint8_t *end = line.begin + line.length;
    for (int comma = 0; comma < kCommasBeforeText; ++comma) {
        const void *found = std::memchr(pos, ',', static_cast<size_t>(end - pos));
        if (found == nullptr) {
            return nullptr;
        }
        pos = static_cast<const uint8_t *>(found) + 1;
    }
    return pos;
}

// The layer of a line read as "Dialogue: %d," reads it: the label, white
// space and a 32-bit decimal with an optional sign (the comma after it need
// not follow). `layer` is left as it is when the line does not match.
void read_layer(const CPacketLine &line, int32_t &layer)
{
    CBoundedScanner scanner(line.begin, line.begin + line.length);
    int32_t value = 0;
    if (scanner.literal_text(kDialogueLabel, kDialogueLabelSize) && scanner.integer(value)) {
        layer = value;
    }
}

// "<read order>,<layer>," into the line's prefix. std::to_chars writes the
// same decimals as printf's %d, without printf's format parsing and locale
// work on every line; each number gets room for its longest form.
void build_prefix(CSsaLine &line, int64_t read_order, int32_t layer)
{
    char *begin = reinterpret_cast<char *>(line.prefix);
    char *pos = std::to_chars(begin, begin + kLongestInt64Digits, read_order).ptr;
    *pos++ = ',';
    pos = std::to_chars(pos, pos + kLongestInt32Digits, layer).ptr;
    *pos++ = ',';
    line.prefix_size = static_cast<size_t>(pos - begin);
}

} // namespace

CSsaLineReader::CSsaLineReader(const uint8_t *data, int32_t size, int64_t &read_order)
    : position_(data), remaining_(data != nullptr && size > 0 ? static_cast<size_t>(size) : 0),
      read_order_(read_order)
{
}

bool CSsaLineReader::next(CSsaLine &out)
{
    if (remaining_ == 0) {
        return false;
    }
    const int32_t duration = ssa_dialogue_duration(position_, remaining_);
    largest_duration_ = std::max(largest_duration_, duration);

    const CPacketLine line = next_line(position_, remaining_);
    const uint8_t *text = text_after_timing(line);
    if (text == nullptr) {
        remaining_ = 0;
        return false;
    }
    read_layer(line, layer_);
    build_prefix(out, read_order_++, layer_);
    out.text = text;
    out.text_size = static_cast<size_t>(line.begin + line.length - text);
    out.duration = duration;

    const size_t consumed = line.length + line.line_end_length;
    position_ += consumed;
    remaining_ -= consumed;
    return true;
}

// SSA/ASS packets: one BlockGroup per dialogue line, with the timing taken
// out of the text and the read order put in front.
#include "plugin/matroskaenc.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "packets/bounded_scanner.h"
#include "packets/subtitle_packets.h"

namespace {

constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kCarriageReturn = '\r';
constexpr char kDialogueLabel[] = "Dialogue:";
constexpr size_t kDialogueLabelSize = sizeof(kDialogueLabel) - 1;
// Layer, Start and End end at the third comma; the payload keeps the rest.
constexpr int kCommasBeforeText = 3;
// "<read order>,<layer>,": the longest signed 64-bit and 32-bit decimals,
// two commas and the terminating zero.
constexpr size_t kLongestInt64Digits = 20;
constexpr size_t kLongestInt32Digits = 11;
constexpr size_t kPayloadPrefixCapacity = kLongestInt64Digits + kLongestInt32Digits + 3;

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
        if (found == nullptr)
            return nullptr;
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
    if (scanner.literal_text(kDialogueLabel, kDialogueLabelSize) && scanner.integer(value))
        layer = value;
}

// "<read order>,<layer>,<text>" into `payload`, whose storage is reused.
void build_payload(std::string &payload, int64_t read_order, int32_t layer, const uint8_t *text,
                   size_t text_length)
{
    // std::to_chars writes the same decimals as printf's %d, without
    // printf's format parsing and locale work on every line.
    // Each number gets room for its longest form, so the commas always fit.
    char prefix[kPayloadPrefixCapacity];
    char *pos = std::to_chars(prefix, prefix + kLongestInt64Digits, read_order).ptr;
    *pos++ = ',';
    pos = std::to_chars(pos, pos + kLongestInt32Digits, layer).ptr;
    *pos++ = ',';
    payload.assign(prefix, pos);
    payload.append(reinterpret_cast<const char *>(text), text_length);
}

} // namespace

int32_t CMkvMuxContext::write_ssa_packet(const HostPacket &packet)
{
    if (packet.size <= 0 || packet.data == nullptr)
        return 0;
    HostStream &stream = *format_context->streams[packet.stream_index];

    int32_t largest_duration = 0;
    int32_t layer = 0;
    std::string payload;
    payload.reserve(kPayloadPrefixCapacity + static_cast<size_t>(packet.size));

    const uint8_t *pos = packet.data;
    size_t remaining = static_cast<size_t>(packet.size);
    while (remaining > 0) {
        const int32_t line_duration = ssa_dialogue_duration(pos, remaining);
        largest_duration = std::max(largest_duration, line_duration);

        const CPacketLine line = next_line(pos, remaining);
        const uint8_t *text = text_after_timing(line);
        if (text == nullptr)
            break;
        read_layer(line, layer);
        const int64_t read_order = stream.frame_counter++;
        build_payload(payload, read_order, layer, text,
                      static_cast<size_t>(line.begin + line.length - text));
        // BlockDuration is unsigned: a line that ends before it starts
        // shows for no time rather than for an enormous one.
        add_block(kBlockKindGroup, reinterpret_cast<const uint8_t *>(payload.data()),
                  static_cast<uint32_t>(payload.size()), false, std::max(line_duration, 0),
                  packet.stream_index, packet.pts, false);

        const size_t consumed = line.length + line.line_end_length;
        pos += consumed;
        remaining -= consumed;
    }
    return largest_duration;
}

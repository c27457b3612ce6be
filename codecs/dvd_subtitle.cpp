// Display duration of a DVD subpicture unit, read from the start and stop
// commands of its chain of control sequences.
#include "codecs/subtitle_packets.h"

#include <cstdint>

namespace {

constexpr int64_t kMinimumPacketSize = 10;
constexpr int64_t kDateSize = 2;
constexpr int64_t kShortOffsetSize = 2;
constexpr int64_t kLongOffsetSize = 4;
constexpr int64_t kShortFirstOffsetAt = 2;
constexpr int64_t kLongFirstOffsetAt = 6;
// A date counts 1024 ticks of a 90 kHz clock.
constexpr int32_t kTicksPerDateUnit = 1024;
constexpr int32_t kTicksPerMillisecond = 90;
constexpr int64_t kNoPixelOffset = -1;
constexpr int64_t kChainEnd = -1;

// Control commands and the argument bytes they take.
constexpr uint8_t kCommandForceDisplay = 0x00;
constexpr uint8_t kCommandStartDisplay = 0x01;
constexpr uint8_t kCommandStopDisplay = 0x02;
constexpr uint8_t kCommandPalette = 0x03;
constexpr uint8_t kCommandAlpha = 0x04;
constexpr uint8_t kCommandArea = 0x05;
constexpr uint8_t kCommandPixelOffsets = 0x06;
constexpr uint8_t kCommandLongPalette = 0x83;
constexpr uint8_t kCommandLongAlpha = 0x84;
constexpr uint8_t kCommandLongArea = 0x85;
constexpr uint8_t kCommandLongPixelOffsets = 0x86;
constexpr int64_t kPaletteSize = 2;
constexpr int64_t kAreaSize = 6;
constexpr int64_t kPixelOffsetsSize = 4;
constexpr int64_t kLongPaletteSize = 768;
constexpr int64_t kLongAlphaSize = 256;
constexpr int64_t kLongPixelOffsetsSize = 8;

constexpr int32_t kHighNibbleShift = 4;
constexpr int32_t kLowNibbleMask = 0x0F;
constexpr int32_t kNibbleScale = 16;
constexpr int32_t kByteScale = 256;

// The packet and the width of its offsets; every position is 64-bit so no
// offset arithmetic can overflow.
struct CSubpictureUnit {
    const uint8_t *data;
    int64_t size;
    int64_t offset_size;

    uint32_t read_be16(int64_t at) const { return (uint32_t{data[at]} << 8) | data[at + 1]; }
    uint32_t read_be32(int64_t at) const { return (read_be16(at) << 16) | read_be16(at + 2); }

    // An offset of the packet's width; a 32-bit one with its top bit set is
    // negative.
    int64_t read_offset(int64_t at) const
    {
        if (offset_size == kShortOffsetSize) {
            return read_be16(at);
        }
        return static_cast<int32_t>(read_be32(at));
    }

    // True when a control sequence at `offset` has its date, its next
    // offset and at least one command byte inside the packet.
    bool holds_sequence(int64_t offset) const
    {
        return offset >= 0 && offset + kDateSize + offset_size < size;
    }
};

// What the control sequences have said so far.
struct CDisplayState {
    int32_t start_ms = 0;
    int32_t stop_ms = 0;
    bool visible_area = false;
};

int32_t date_to_milliseconds(uint32_t date)
{
    return static_cast<int32_t>(date) * kTicksPerDateUnit / kTicksPerMillisecond;
}

// The sequence the one at `offset` links to, or kChainEnd when the link
// points to itself or outside the packet.
int64_t next_sequence(const CSubpictureUnit &unit, int64_t offset)
{
    const int64_t next = unit.read_offset(offset + kDateSize);
    if (next == offset || !unit.holds_sequence(next)) {
        return kChainEnd;
    }
    return next;
}

// The number of distinct sequences on the chain from `first`: the walk ends
// before a sequence it has already read. Brent's cycle detection, so that
// no memory is needed and a cycle anywhere in the chain is found.
int64_t chain_length(const CSubpictureUnit &unit, int64_t first)
{
    int64_t power = 1;
    int64_t cycle = 1;
    int64_t steps = 1;
    int64_t tortoise = first;
    int64_t hare = next_sequence(unit, first);
    while (hare != tortoise) {
        if (hare == kChainEnd) {
            return steps;
        }
        if (power == cycle) {
            tortoise = hare;
            power *= 2;
            cycle = 0;
        }
        hare = next_sequence(unit, hare);
        ++cycle;
        ++steps;
    }
    // A cycle of `cycle` sequences; count the ones before it.
    tortoise = first;
    hare = first;
    for (int64_t i = 0; i < cycle; ++i) {
        hare = next_sequence(unit, hare);
    }
    int64_t lead_in = 0;
    while (tortoise != hare) {
        tortoise = next_sequence(unit, tortoise);
        hare = next_sequence(unit, hare);
        ++lead_in;
    }
    return lead_in + cycle;
}

// The argument bytes a command takes, or -1 for a command that ends the
// list.
int64_t argument_size(uint8_t command)
{
    switch (command) {
    case kCommandForceDisplay:
    case kCommandStartDisplay:
    case kCommandStopDisplay:
        return 0;
    case kCommandPalette:
    case kCommandAlpha:
        return kPaletteSize;
    case kCommandArea:
    case kCommandLongArea:
        return kAreaSize;
    case kCommandPixelOffsets:
        return kPixelOffsetsSize;
    case kCommandLongPalette:
        return kLongPaletteSize;
    case kCommandLongAlpha:
        return kLongAlphaSize;
    case kCommandLongPixelOffsets:
        return kLongPixelOffsetsSize;
    default:
        return -1;
    }
}

// The display area and pixel data of one control sequence.
struct CSequenceArea {
    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
    int64_t pixel_offset = kNoPixelOffset;

    void read_area(const uint8_t *b)
    {
        x1 = b[0] * kNibbleScale + (b[1] >> kHighNibbleShift);
        x2 = (b[1] & kLowNibbleMask) * kByteScale + b[2];
        y1 = b[3] * kNibbleScale + (b[4] >> kHighNibbleShift);
        y2 = (b[4] & kLowNibbleMask) * kByteScale + b[5];
    }

    // Width counts both edge columns, height does not count the last row.
    bool visible() const
    {
        if (pixel_offset < 0) {
            return false;
        }
        const int32_t width = x2 - x1 + 1;
        const int32_t height = y2 - y1;
        return width > 0 && height > 0;
    }
};

// Runs the commands of the sequence at `offset`. False when a command needs
// more bytes than the packet has left.
bool read_sequence(const CSubpictureUnit &unit, int64_t offset, CDisplayState &state)
{
    const int32_t date_ms = date_to_milliseconds(unit.read_be16(offset));
    CSequenceArea area;
    int64_t pos = offset + kDateSize + unit.offset_size;
    while (pos < unit.size) {
        const uint8_t command = unit.data[pos++];
        const int64_t needs = argument_size(command);
        if (needs < 0) {
            break;
        }
        if (unit.size - pos < needs) {
            return false;
        }
        const uint8_t *arguments = unit.data + pos;
        switch (command) {
        case kCommandStartDisplay:
            state.start_ms = date_ms;
            break;
        case kCommandStopDisplay:
            state.stop_ms = date_ms;
            break;
        case kCommandArea:
        case kCommandLongArea:
            area.read_area(arguments);
            break;
        case kCommandPixelOffsets:
            area.pixel_offset = unit.read_be16(pos);
            break;
        case kCommandLongPixelOffsets:
            area.pixel_offset = static_cast<int32_t>(unit.read_be32(pos));
            break;
        default:
            break;
        }
        pos += needs;
    }
    if (area.visible()) {
        state.visible_area = true;
    }
    return true;
}

} // namespace

bool dvd_subtitle_duration(const uint8_t *data, int32_t size, int32_t &duration)
{
    if (data == nullptr || size < kMinimumPacketSize) {
        return false;
    }
    CSubpictureUnit unit{data, size, kLongOffsetSize};
    int64_t first = 0;
    if (data[0] != 0 || data[1] != 0) {
        unit.offset_size = kShortOffsetSize;
        first = unit.read_offset(kShortFirstOffsetAt);
    } else {
        first = unit.read_offset(kLongFirstOffsetAt);
    }
    if (!unit.holds_sequence(first)) {
        return false;
    }

    CDisplayState state;
    int64_t offset = first;
    for (int64_t remaining = chain_length(unit, first); remaining > 0; --remaining) {
        if (!read_sequence(unit, offset, state)) {
            return false;
        }
        offset = next_sequence(unit, offset);
    }
    if (!state.visible_area) {
        return false;
    }
    duration = state.stop_ms - state.start_ms;
    return true;
}

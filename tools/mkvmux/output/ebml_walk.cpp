/*
 * Reads EBML elements out of a byte view without changing it. read_element decodes one head and
 * checks that the data fit; elements_between steps from one element's end to the next, and
 * children and find_child apply that to a parent's data. The value readers take an element found
 * this way and need the same view, since an element holds only offsets.
 */
#include "tools/mkvmux/output/ebml_walk.h"

#include <cstring>

namespace {

constexpr size_t kMaxIdLength = 4;
constexpr size_t kMaxSizeLength = 8;
constexpr size_t kMaxIntegerSize = 8;
constexpr size_t kFloatSize = 4;
constexpr size_t kDoubleSize = 8;
constexpr int kBitsPerByte = 8;

// The length of an ID or size field from its first byte (its leading zero
// bits plus one); 0 when longer than `limit`.
size_t coded_length(uint8_t first, size_t limit)
{
    size_t length = 1;
    // 0x1A has three leading zero bits, so its field is 4 bytes long. A zero byte counts to 9,
    // above both limits, and gives 0.
    for (uint8_t mask = 0x80; mask != 0 && (first & mask) == 0; mask >>= 1) {
        ++length;
    }
    return length <= limit ? length : 0;
}

} // namespace

bool read_element(CByteView bytes, uint64_t at, CEbmlElement &element)
{
    if (at >= bytes.size()) {
        return false;
    }
    const size_t start = static_cast<size_t>(at);
    const size_t id_length = coded_length(bytes.data()[start], kMaxIdLength);
    // One byte more than the ID, as the first byte of the size is read next.
    if (id_length == 0 || !bytes.has(start, id_length + 1)) {
        return false;
    }
    const size_t size_at = start + id_length;
    const size_t size_length = coded_length(bytes.data()[size_at], kMaxSizeLength);
    if (size_length == 0 || !bytes.has(size_at, size_length)) {
        return false;
    }
    element.id = 0;
    for (size_t i = 0; i < id_length; ++i) {
        element.id = (element.id << kBitsPerByte) | bytes.data()[start + i];
    }
    // The mask takes off the length marker: 0x40 0x02 is a field of 2 bytes with the value 2. A
    // field whose value bits are all ones, such as 0xFF, means an unknown size.
    uint64_t size = bytes.data()[size_at] & (0xFFu >> size_length);
    bool all_ones = size == (0xFFu >> size_length);
    for (size_t i = 1; i < size_length; ++i) {
        size = (size << kBitsPerByte) | bytes.data()[size_at + i];
        all_ones = all_ones && bytes.data()[size_at + i] == 0xFF;
    }
    element.offset = at;
    element.head_size = id_length + size_length;
    element.unknown_size = all_ones;
    // Cannot wrap below zero, as the whole head was found inside the view. On a false return from
    // here on, the element is already partly filled and must not be used.
    const uint64_t left = bytes.size() - element.data_offset();
    if (all_ones) {
        element.size = left;
    } else if (size > left) {
        return false;
    } else {
        element.size = size;
    }
    return true;
}

std::vector<CEbmlElement> elements_between(CByteView bytes, uint64_t begin, uint64_t end)
{
    std::vector<CEbmlElement> found;
    CEbmlElement element;
    uint64_t at = begin;
    // A head takes at least 2 bytes, so each turn moves on. An element that runs past the end
    // stops the walk and is left out.
    while (at < end && read_element(bytes, at, element) && element.end() <= end) {
        found.push_back(element);
        at = element.end();
    }
    return found;
}

std::vector<CEbmlElement> children(CByteView bytes, const CEbmlElement &parent)
{
    return elements_between(bytes, parent.data_offset(), parent.end());
}

bool find_child(CByteView bytes, const CEbmlElement &parent, uint32_t id, CEbmlElement &child)
{
    // Looks at direct children only and leaves `child` untouched when none matches.
    for (const CEbmlElement &element : children(bytes, parent)) {
        if (element.id == id) {
            child = element;
            return true;
        }
    }
    return false;
}

CByteView data_of(CByteView bytes, const CEbmlElement &element)
{
    return bytes.sub(static_cast<size_t>(element.data_offset()), static_cast<size_t>(element.size));
}

uint64_t unsigned_value(CByteView bytes, const CEbmlElement &element)
{
    if (element.size > kMaxIntegerSize) {
        return 0;
    }
    const CByteView data = data_of(bytes, element);
    // The first byte is the highest: 0x01 0x00 gives 256. An element without data gives 0.
    uint64_t value = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        value = (value << kBitsPerByte) | data.data()[i];
    }
    return value;
}

double float_value(CByteView bytes, const CEbmlElement &element)
{
    // The bytes are put together as an integer first, so the copy gives the right float on a host
    // of either byte order.
    const uint64_t bits = unsigned_value(bytes, element);
    if (element.size == kFloatSize) {
        float value = 0;
        const auto narrow = static_cast<uint32_t>(bits);
        std::memcpy(&value, &narrow, sizeof value);
        return value;
    }
    if (element.size == kDoubleSize) {
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    return 0;
}

std::string string_value(CByteView bytes, const CEbmlElement &element)
{
    const CByteView data = data_of(bytes, element);
    std::string text(reinterpret_cast<const char *>(data.data()), data.size());
    // Text may be padded with zero bytes, so it ends at the first one; without one, all of it is
    // kept.
    return text.substr(0, text.find('\0'));
}

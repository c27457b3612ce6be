/*
 * Decodes EBML from bytes already in memory. read_ebml_head splits an element's head into ID and
 * size and tells a buffer that ends too early from bytes that can be no head. CEbmlChildren steps
 * through a master's payload with it, handing out one child's payload at a time for the ebml_*
 * functions to turn into values. Integers are big-endian, and the signed and floating-point
 * readers build on ebml_uint.
 */
#include "tools/mkvmux/inputs/parsers/ebml_walker.h"

#include <cstring>

namespace {

constexpr size_t kMaxIdLength = 4;
constexpr size_t kMaxVintLength = 8;
constexpr size_t kMaxIntegerSize = 8;
constexpr size_t kFloatSize = 4;
constexpr size_t kDoubleSize = 8;
constexpr int kBitsPerByte = 8;

// Length of the ID or size whose first byte is `first`: the count of its
// leading zero bits plus one; 0 when it is longer than `limit`.
size_t coded_length(uint8_t first, size_t limit)
{
    if (first == 0) {
        return 0;
    }
    // The builtin counts over 32 bits, so 24 is taken off to count within the byte: 0x1A has 27
    // leading zeros, which gives 27 - 24 + 1 = 4. Its result for 0 is undefined, hence the test
    // above.
    const size_t length = static_cast<size_t>(__builtin_clz(first)) - 24 + 1;
    return length <= limit ? length : 0;
}

} // namespace

bool read_ebml_vint(CByteView bytes, size_t at, uint64_t &value, size_t &length)
{
    if (!bytes.has(at, 1)) {
        return false;
    }
    const uint8_t *data = bytes.data() + at;
    length = coded_length(data[0], kMaxVintLength);
    if (length == 0 || !bytes.has(at, length)) {
        return false;
    }
    // The mask drops the length marker: 0x40 0x02 has length 2, so 0x40 & 0x3F leaves 0 and the
    // next byte makes the value 2.
    value = data[0] & (0xFFu >> length);
    for (size_t i = 1; i < length; ++i) {
        value = (value << kBitsPerByte) | data[i];
    }
    return true;
}

EEbmlHead read_ebml_head(CByteView bytes, uint64_t offset, CEbmlElement &element)
{
    if (bytes.empty()) {
        return EEbmlHead::needs_more;
    }
    const uint8_t *data = bytes.data();
    const size_t id_length = coded_length(data[0], kMaxIdLength);
    if (id_length == 0) {
        return EEbmlHead::invalid;
    }
    // The first byte after the ID must be there before the length of the size can be known.
    if (bytes.size() < id_length + 1) {
        return EEbmlHead::needs_more;
    }
    uint32_t id = 0;
    for (size_t i = 0; i < id_length; ++i) {
        id = (id << kBitsPerByte) | data[i];
    }
    const size_t size_length = coded_length(data[id_length], kMaxVintLength);
    if (size_length == 0) {
        return EEbmlHead::invalid;
    }
    if (bytes.size() < id_length + size_length) {
        return EEbmlHead::needs_more;
    }
    uint64_t size = data[id_length] & (0xFFu >> size_length);
    // A size whose value bits are all set means unknown at any length: 0xFF alone, or 0x01
    // followed by seven 0xFF bytes.
    bool all_ones = size == (0xFFu >> size_length);
    for (size_t i = 1; i < size_length; ++i) {
        const uint8_t byte = data[id_length + i];
        size = (size << kBitsPerByte) | byte;
        all_ones = all_ones && byte == 0xFF;
    }
    element.id = id;
    element.offset = offset;
    element.head_size = static_cast<uint32_t>(id_length + size_length);
    element.size = all_ones ? kEbmlUnknownSize : size;
    return EEbmlHead::ok;
}

bool ebml_uint(CByteView payload, uint64_t &value)
{
    if (payload.size() > kMaxIntegerSize) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < payload.size(); ++i) {
        value = (value << kBitsPerByte) | payload.data()[i];
    }
    return true;
}

bool ebml_int(CByteView payload, int64_t &value)
{
    uint64_t bits = 0;
    if (!ebml_uint(payload, bits)) {
        return false;
    }
    // Moves the payload's top bit to bit 63 and back to spread the sign: the single byte 0xFE
    // shifts by 56 and gives -2. An empty payload would shift by 64, which is undefined, so it
    // gets 0 directly.
    const size_t shift = (kMaxIntegerSize - payload.size()) * kBitsPerByte;
    value = payload.empty() ? 0 : static_cast<int64_t>(bits << shift) >> shift;
    return true;
}

bool ebml_float(CByteView payload, double &value)
{
    uint64_t bits = 0;
    if (payload.size() == 0) {
        value = 0.0;
        return true;
    }
    if ((payload.size() != kFloatSize && payload.size() != kDoubleSize) ||
        !ebml_uint(payload, bits)) {
        return false;
    }
    if (payload.size() == kFloatSize) {
        const auto narrow = static_cast<uint32_t>(bits);
        float single = 0.0f;
        std::memcpy(&single, &narrow, sizeof single);
        value = single;
    } else {
        std::memcpy(&value, &bits, sizeof value);
    }
    return true;
}

std::string ebml_string(CByteView payload)
{
    const auto *begin = reinterpret_cast<const char *>(payload.data());
    const void *zero = payload.empty() ? nullptr : std::memchr(begin, 0, payload.size());
    const size_t size = zero != nullptr
                            ? static_cast<size_t>(static_cast<const char *>(zero) - begin)
                            : payload.size();
    return std::string(begin, size);
}

std::vector<uint8_t> ebml_bytes(CByteView payload)
{
    return std::vector<uint8_t>(payload.data(), payload.data() + payload.size());
}

bool CEbmlChildren::next(CEbmlElement &child, CByteView &data)
{
    if (!ok_ || at_ >= payload_.size()) {
        return false;
    }
    const CByteView rest = payload_.tail(at_);
    // The subtraction cannot wrap, since an ok head lies wholly within rest. Passing this test
    // also means that child.size fits the size_t casts below.
    if (read_ebml_head(rest, base_ + at_, child) != EEbmlHead::ok || child.unknown_size() ||
        child.size > rest.size() - child.head_size) {
        // The failure sticks: later calls return false at once.
        ok_ = false;
        return false;
    }
    data = rest.sub(child.head_size, static_cast<size_t>(child.size));
    at_ += child.head_size + static_cast<size_t>(child.size);
    return true;
}

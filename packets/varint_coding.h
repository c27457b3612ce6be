// The variable-length integers of the compact in-memory lists: seven bits
// a byte, least significant first, the top bit set on every byte but the
// last. A value below 128 takes one byte, any 64-bit value at most ten.
#ifndef MATROSKAENC_PACKETS_VARINT_CODING_H
#define MATROSKAENC_PACKETS_VARINT_CODING_H

#include <cstddef>
#include <cstdint>

constexpr size_t kLongestVarint = 10;

// Writes `value` at `out` and returns its bytes.
inline size_t put_varint(uint8_t *out, uint64_t value) noexcept
{
    size_t length = 0;
    while (value >= 0x80) {
        out[length++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[length++] = static_cast<uint8_t>(value);
    return length;
}

// Reads the value at `in` into `value` and returns its bytes.
inline size_t get_varint(const uint8_t *in, uint64_t &value) noexcept
{
    value = 0;
    size_t length = 0;
    unsigned shift = 0;
    uint8_t byte = 0;
    do {
        byte = in[length++];
        value |= uint64_t{byte & 0x7Fu} << shift;
        shift += 7;
    } while ((byte & 0x80) != 0 && length < kLongestVarint);
    return length;
}

#endif

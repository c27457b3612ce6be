// Fixed-width integers appended to, or read from, codec-private bytes.
// Little-endian unless the name says big-endian.
#ifndef MATROSKAENC_CODECS_BYTE_ORDER_H
#define MATROSKAENC_CODECS_BYTE_ORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr unsigned kBitsPerByte = 8;
constexpr uint32_t kByteMask = 0xFF;

inline void put_u8(std::vector<uint8_t> &out, uint8_t value)
{
    out.push_back(value);
}

// Low byte first: 0x1234 is appended as 34 12.
inline void put_le16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & kByteMask));
    out.push_back(static_cast<uint8_t>(value >> kBitsPerByte));
}

inline void put_be16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> kBitsPerByte));
    out.push_back(static_cast<uint8_t>(value & kByteMask));
}

// The low half goes first and put_le16 orders the bytes within each half, so 0x12345678 becomes 78
// 56 34 12.
inline void put_le32(std::vector<uint8_t> &out, uint32_t value)
{
    put_le16(out, static_cast<uint16_t>(value & 0xFFFFu));
    put_le16(out, static_cast<uint16_t>(value >> (2 * kBitsPerByte)));
}

// `bytes` must not point into `out` itself, since insert may move the vector's storage while it
// copies.
inline void put_bytes(std::vector<uint8_t> &out, const uint8_t *bytes, size_t count)
{
    out.insert(out.end(), bytes, bytes + count);
}

inline void put_zeros(std::vector<uint8_t> &out, size_t count)
{
    out.insert(out.end(), count, 0);
}

// The caller must make sure that two bytes can be read, or four for get_be32; no size is passed to
// check.
inline uint16_t get_be16(const uint8_t *bytes)
{
    return static_cast<uint16_t>(bytes[0] << kBitsPerByte | bytes[1]);
}

inline uint32_t get_be32(const uint8_t *bytes)
{
    // The cast comes before the shift because a uint16_t would be promoted to a signed int, where
    // a set top bit does not fit after shifting by 16.
    return static_cast<uint32_t>(get_be16(bytes)) << (2 * kBitsPerByte) | get_be16(bytes + 2);
}

#endif

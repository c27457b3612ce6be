// Big-endian fields read from bytes the caller has checked to hold them.
#ifndef MATROSKAENC_CODECS_BITSTREAM_BIG_ENDIAN_H
#define MATROSKAENC_CODECS_BITSTREAM_BIG_ENDIAN_H

#include <cstdint>

inline uint32_t read_be16(const uint8_t *bytes)
{
    return uint32_t{bytes[0]} << 8 | bytes[1];
}

inline uint32_t read_be32(const uint8_t *bytes)
{
    return read_be16(bytes) << 16 | read_be16(bytes + 2);
}

#endif

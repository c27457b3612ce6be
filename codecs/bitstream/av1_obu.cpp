/*
 * Reads the framing of AV1 OBUs and writes leb128 values. read_av1_obu_head decodes the header
 * byte, the extension byte and the size field; read_av1_obu builds on it and also requires the
 * payload to lie in the bytes, which lets a caller step from one OBU to the next by total_size.
 * Malformed framing is refused with the caller's name for the data and the OBU's offset, whereas
 * read_av1_leb128 just returns false and leaves the message to its caller.
 */
#include "codecs/bitstream/av1_obu.h"

#include <string>

#include "codecs/bitstream/codec_error.h"

namespace {

constexpr uint8_t kForbiddenBit = 0x80;
constexpr unsigned kTypeShift = 3;
constexpr uint8_t kTypeMask = 0x0F;
constexpr uint8_t kExtensionFlag = 0x04;
constexpr uint8_t kHasSizeFlag = 0x02;
constexpr unsigned kTemporalIdShift = 5;
constexpr unsigned kSpatialIdShift = 3;
constexpr uint8_t kSpatialIdMask = 0x03;
constexpr size_t kMaxLeb128Bytes = 8;
constexpr uint8_t kLeb128More = 0x80;
constexpr uint8_t kLeb128ValueMask = 0x7F;
constexpr unsigned kLeb128BitsPerByte = 7;
constexpr uint64_t kMaxObuSize = UINT32_MAX;

[[noreturn]] void refuse_obu(const char *what, size_t at, const std::string &fault)
{
    refuse_codec_bytes(std::string(what) + ": the OBU at byte " + std::to_string(at) + " " + fault);
}

// The leb128 size field at bytes[*position, size); *position moves past it.
uint64_t read_leb128(const uint8_t *bytes, size_t size, size_t *position, const char *what,
                     size_t obu_at)
{
    uint64_t value = 0;
    const size_t start = *position;
    if (!read_av1_leb128(bytes, size, *position, value)) {
        // How far the position moved tells the failures apart: after eight bytes the last one
        // still had its continuation bit set, after fewer the input ran out.
        if (*position - start == kMaxLeb128Bytes) {
            refuse_obu(what, obu_at, "has a size field longer than 8 bytes.");
        }
        refuse_obu(what, obu_at, "ends inside its size field.");
    }
    if (value > kMaxObuSize) {
        refuse_obu(what, obu_at, "states a size above 2^32 - 1.");
    }
    return value;
}

} // namespace

bool read_av1_leb128(const uint8_t *bytes, size_t size, size_t &position, uint64_t &value)
{
    value = 0;
    for (size_t i = 0; i < kMaxLeb128Bytes; ++i) {
        if (position >= size) {
            return false;
        }
        const uint8_t byte = bytes[position++];
        // The lowest seven bits come first: E5 8E 26 gives 0x65 + (0x0E << 7) + (0x26 << 14) =
        // 624485. The largest shift is 49, so eight bytes fit in 64 bits.
        value |= static_cast<uint64_t>(byte & kLeb128ValueMask) << (i * kLeb128BitsPerByte);
        if ((byte & kLeb128More) == 0) {
            return true;
        }
    }
    return false;
}

CAv1Obu read_av1_obu_head(const uint8_t *bytes, size_t size, size_t at, const char *what,
                          EAv1ObuSizes sizes)
{
    if (at >= size) {
        refuse_obu(what, at, "lies past the end.");
    }
    const uint8_t header = bytes[at];
    if ((header & kForbiddenBit) != 0) {
        refuse_obu(what, at, "has its forbidden bit set.");
    }

    CAv1Obu obu{};
    obu.type = static_cast<uint8_t>((header >> kTypeShift) & kTypeMask);
    obu.has_extension = (header & kExtensionFlag) != 0;
    obu.has_size_field = (header & kHasSizeFlag) != 0;
    if (!obu.has_size_field && sizes == EAv1ObuSizes::required) {
        refuse_obu(what, at, "has no size field.");
    }
    size_t position = at + 1;
    if (obu.has_extension) {
        if (position >= size) {
            refuse_obu(what, at, "ends inside its extension header.");
        }
        obu.temporal_id = static_cast<uint8_t>(bytes[position] >> kTemporalIdShift);
        obu.spatial_id =
            static_cast<uint8_t>((bytes[position] >> kSpatialIdShift) & kSpatialIdMask);
        ++position;
    }
    // Without a size field the payload is all that is left. The position is at most size here, so
    // the subtraction cannot wrap.
    uint64_t payload_size = size - position;
    if (obu.has_size_field) {
        payload_size = read_leb128(bytes, size, &position, what, at);
    }
    obu.payload_at = position - at;
    obu.payload_size = static_cast<size_t>(payload_size);
    obu.total_size = obu.payload_at + obu.payload_size;
    return obu;
}

CAv1Obu read_av1_obu(const uint8_t *bytes, size_t size, size_t at, const char *what,
                     EAv1ObuSizes sizes)
{
    const CAv1Obu obu = read_av1_obu_head(bytes, size, at, what, sizes);
    // The head's bytes were read from inside the buffer, so this cannot wrap either; the stated
    // size is compared with it and never added to an offset first.
    const size_t left = size - at - obu.payload_at;
    if (obu.payload_size > left) {
        refuse_obu(what, at,
                   "runs past the end: " + std::to_string(obu.payload_size) +
                       " payload bytes stated, " + std::to_string(left) + " left.");
    }
    return obu;
}

void put_leb128(std::vector<uint8_t> &out, uint32_t value)
{
    // 300 becomes AC 02: its low seven bits, 0x2C, with the continuation bit, then 300 >> 7 = 2.
    // Zero skips the loop and still gives one byte.
    while (value > kLeb128ValueMask) {
        out.push_back(static_cast<uint8_t>((value & kLeb128ValueMask) | kLeb128More));
        value >>= kLeb128BitsPerByte;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// OBUs of the AV1 low-overhead format: a header byte, an optional
// extension byte, an optional leb128 size, the payload. An OBU without a
// size runs to the end of the bytes that hold it.
#ifndef MATROSKAENC_CODECS_BITSTREAM_AV1_OBU_H
#define MATROSKAENC_CODECS_BITSTREAM_AV1_OBU_H

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kAv1ObuSequenceHeader = 1;
constexpr uint8_t kAv1ObuTemporalDelimiter = 2;
constexpr uint8_t kAv1ObuFrameHeader = 3;
constexpr uint8_t kAv1ObuMetadata = 5;
constexpr uint8_t kAv1ObuFrame = 6;

struct CAv1Obu {
    uint8_t type;
    bool has_extension;
    bool has_size_field;
    uint8_t temporal_id; // 0 without an extension
    uint8_t spatial_id;  // 0 without an extension
    size_t payload_at;   // from the OBU's first byte
    size_t payload_size;
    size_t total_size; // header, extension, size field and payload
};

// How the OBUs of some bytes are delimited.
enum class EAv1ObuSizes {
    optional, // an OBU without a size field runs to the end of the bytes
    required, // a low-overhead OBU stream: every OBU has one
};

// The OBU that starts at offset at of bytes[0, size). One that does not fit
// there, has its forbidden bit set, lacks a size field where it is required
// or has a size field that is not a valid leb128 value of at most 2^32 - 1
// raises a CCodecError; the message starts with what.
CAv1Obu read_av1_obu(const uint8_t *bytes, size_t size, size_t at, const char *what,
                     EAv1ObuSizes sizes = EAv1ObuSizes::optional);
// The same for the OBU's header and size field only: its payload need not
// lie in the bytes (payload_size is what the size field states).
CAv1Obu read_av1_obu_head(const uint8_t *bytes, size_t size, size_t at, const char *what,
                          EAv1ObuSizes sizes = EAv1ObuSizes::optional);

// The leb128 value of at most 8 bytes at bytes[position, size), moving
// position past it; false when it does not end there.
bool read_av1_leb128(const uint8_t *bytes, size_t size, size_t &position, uint64_t &value);

// Appends value as leb128 in as few bytes as it needs.
void put_leb128(std::vector<uint8_t> &out, uint32_t value);

#endif

// EBML coding of the elements the plug-in renders itself, byte for byte as
// libebml renders the same values: IDs as written, sizes in the shortest
// coded form, unsigned and signed integers in their fewest bytes.
//
// Everything here writes into a caller's buffer through a CByteCursor and
// allocates nothing, so that the per-packet path and the trailer cannot
// fail half-way through an element.
#ifndef MATROSKAENC_ELEMENTS_EBML_CODING_H
#define MATROSKAENC_ELEMENTS_EBML_CODING_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Longest coded size field, and the data bytes of the largest integer.
constexpr size_t kMaxSizeLength = 8;
constexpr size_t kMaxIntegerLength = 8;
constexpr size_t kMaxIdLength = 4;
// Bytes of one integer element at most: ID, a one-byte size, the value.
constexpr size_t kMaxIntegerElementSize = kMaxIdLength + 1 + kMaxIntegerLength;

// The sizes a one-byte and a two-byte size field hold (all value bits set
// is "unknown"), and the markers of those lengths.
constexpr uint64_t kMostOneByteSize = (uint64_t{1} << 7) - 1;
constexpr uint64_t kMostTwoByteSize = (uint64_t{1} << 14) - 1;
constexpr uint8_t kOneByteSizeMarker = 0x80;
constexpr uint8_t kTwoByteSizeMarker = 0x40;

// The "unknown" size of an 8-byte size field: every value bit set.
constexpr uint64_t kUnknownSize8 = (uint64_t{1} << 56) - 1;

constexpr size_t id_length(uint32_t id)
{
    return id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
}

// Bytes of the shortest size field for `size`; a field whose value bits
// are all set means "unknown", so that value needs the next length.
constexpr size_t coded_size_length(uint64_t size)
{
    size_t length = 1;
    while (length < kMaxSizeLength && size >= (uint64_t{1} << (7 * length)) - 1) {
        ++length;
    }
    return length;
}

constexpr size_t uint_length(uint64_t value)
{
    size_t length = 1;
    while (length < kMaxIntegerLength && (value >> (8 * length)) != 0) {
        ++length;
    }
    return length;
}

constexpr size_t sint_length(int64_t value)
{
    size_t length = 1;
    while (length < kMaxIntegerLength) {
        const int64_t limit = int64_t{1} << (8 * length - 1);
        if (value >= -limit && value < limit) {
            break;
        }
        ++length;
    }
    return length;
}

// Whole size of an element whose data is `data_size` bytes.
constexpr uint64_t element_size(uint32_t id, uint64_t data_size)
{
    return id_length(id) + coded_size_length(data_size) + data_size;
}

constexpr uint64_t uint_element_size(uint32_t id, uint64_t value)
{
    return element_size(id, uint_length(value));
}

constexpr uint64_t sint_element_size(uint32_t id, int64_t value)
{
    return element_size(id, sint_length(value));
}

// Writes forward into a buffer the caller sized for what it writes.
class CByteCursor {
  public:
    explicit CByteCursor(uint8_t *begin) : begin_(begin), position_(begin) {}

    size_t written() const { return static_cast<size_t>(position_ - begin_); }
    const uint8_t *begin() const { return begin_; }

    void put_byte(uint8_t value) { *position_++ = value; }
    void put_bytes(const void *bytes, size_t count)
    {
        std::memcpy(position_, bytes, count);
        position_ += count;
    }
    void put_big_endian(uint64_t value, size_t length)
    {
        for (size_t i = length; i > 0; --i) {
            *position_++ = static_cast<uint8_t>(value >> (8 * (i - 1)));
        }
    }

    void put_id(uint32_t id) { put_big_endian(id, id_length(id)); }
    // A size field of `length` bytes: the length marker, then the value.
    void put_size(uint64_t size, size_t length)
    {
        put_big_endian(size | (uint64_t{1} << (7 * length)), length);
    }
    void put_size(uint64_t size) { put_size(size, coded_size_length(size)); }
    // The shortest size field of a size below kMostTwoByteSize, which takes
    // at most two bytes: what the head of a small element needs, without
    // the loops of the general form.
    void put_short_size(uint64_t size)
    {
        if (size < kMostOneByteSize) {
            put_byte(static_cast<uint8_t>(size | kOneByteSizeMarker));
            return;
        }
        put_byte(static_cast<uint8_t>((size >> 8) | kTwoByteSizeMarker));
        put_byte(static_cast<uint8_t>(size));
    }
    void put_head(uint32_t id, uint64_t data_size)
    {
        put_id(id);
        put_size(data_size);
    }

    void put_uint_element(uint32_t id, uint64_t value)
    {
        const size_t length = uint_length(value);
        put_head(id, length);
        put_big_endian(value, length);
    }
    void put_sint_element(uint32_t id, int64_t value)
    {
        const size_t length = sint_length(value);
        put_head(id, length);
        put_big_endian(static_cast<uint64_t>(value), length);
    }

  private:
    uint8_t *begin_;
    uint8_t *position_;
};

#endif

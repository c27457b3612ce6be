// A read-only view of bytes whose every read is bounds-checked: a read past
// the end throws CInputError instead of touching memory outside the view.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_BYTE_VIEW_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_BYTE_VIEW_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/mkvmux/input_error.h"

// Holds a pointer and a size but does not own the bytes, so they must outlive the view and the
// views cut from it. The checks sit in the member reads; a pointer taken from data() is used
// without them.
class CByteView {
  public:
    CByteView() = default;
    CByteView(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // True when count bytes from offset lie inside the view (no overflow).
    bool has(size_t offset, size_t count) const
    {
        // Subtracting after the first test cannot wrap, while offset + count could. With size 10
        // and offset 4, count may be at most 6; offset 10 with count 0 still passes.
        return offset <= size_ && count <= size_ - offset;
    }
    CByteView sub(size_t offset, size_t count) const
    {
        require(offset, count);
        return CByteView(data_ + offset, count);
    }
    CByteView tail(size_t offset) const
    {
        require(offset, 0);
        // An offset equal to the size is allowed and gives an empty view.
        return CByteView(data_ + offset, size_ - offset);
    }
    uint8_t u8(size_t offset) const
    {
        require(offset, 1);
        return data_[offset];
    }
    uint32_t be16(size_t offset) const { return big_endian(offset, 2); }
    uint32_t be24(size_t offset) const { return big_endian(offset, 3); }
    uint32_t be32(size_t offset) const { return big_endian(offset, 4); }
    uint32_t le16(size_t offset) const { return static_cast<uint32_t>(little_endian(offset, 2)); }
    uint32_t le32(size_t offset) const { return static_cast<uint32_t>(little_endian(offset, 4)); }
    uint64_t le64(size_t offset) const { return little_endian(offset, 8); }
    // True when the view holds exactly these bytes at offset.
    bool matches(size_t offset, const char *text, size_t count) const
    {
        // Too few bytes give false here, not an exception, so a signature can be tried on short
        // input.
        return has(offset, count) && std::memcmp(data_ + offset, text, count) == 0;
    }

  private:
    void require(size_t offset, size_t count) const
    {
        if (!has(offset, count)) {
            throw CInputError("truncated data (needs " + std::to_string(count) +
                              " bytes at offset " + std::to_string(offset) + ")");
        }
    }
    // The first byte ends up highest: 01 02 gives 0x0102. A count above 4 would shift the leading
    // bytes out.
    uint32_t big_endian(size_t offset, size_t count) const
    {
        require(offset, count);
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value = (value << 8) | data_[offset + i];
        }
        return value;
    }
    // Walks from the last byte down so that the first ends up lowest: 01 02 gives 0x0201. Eight
    // bytes are the most that fit.
    uint64_t little_endian(size_t offset, size_t count) const
    {
        require(offset, count);
        uint64_t value = 0;
        for (size_t i = count; i > 0; --i) {
            value = (value << 8) | data_[offset + i - 1];
        }
        return value;
    }

    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

#endif

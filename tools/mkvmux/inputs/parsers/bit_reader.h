// Reads big-endian bit fields and Exp-Golomb codes from bytes; reading past
// the end throws CInputError.
#ifndef MKVMUX_BIT_READER_H
#define MKVMUX_BIT_READER_H

#include <cstddef>
#include <cstdint>

#include "tools/mkvmux/input_error.h"

// Keeps one bit position that moves forward from the highest bit of the first byte; bits(), ue()
// and se() all advance it through bit(). The bytes are not copied, so they must outlive the
// reader.
class CBitReader {
  public:
    CBitReader(const uint8_t *data, size_t size) : data_(data), bits_(size * 8) {}

    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 1) | bit();
        }
        return value;
    }
    uint32_t bit()
    {
        if (position_ >= bits_) {
            throw CInputError("truncated bit field");
        }
        const uint32_t value = (data_[position_ / 8] >> (7 - position_ % 8)) & 1u;
        ++position_;
        return value;
    }
    void skip(size_t count)
    {
        // position_ never exceeds bits_, so this difference cannot wrap, while position_ + count
        // could.
        if (count > bits_ - position_) {
            throw CInputError("truncated bit field");
        }
        position_ += count;
    }
    // Unsigned Exp-Golomb code, ue(v).
    uint32_t ue()
    {
        int leading_zeros = 0;
        while (bit() == 0) {
            if (++leading_zeros > kMaxGolombPrefix) {
                throw CInputError("Exp-Golomb code too long");
            }
        }
        // 00101 has two leading zeros, giving 3 + 1 = 4. The prefix limit of 31 keeps the shift
        // defined.
        return ((1u << leading_zeros) - 1u) + bits(leading_zeros);
    }
    // Signed Exp-Golomb code, se(v).
    int32_t se()
    {
        const uint32_t code = ue();
        const int32_t magnitude = static_cast<int32_t>((code + 1) / 2);
        // Codes 1, 2, 3, 4 become 1, -1, 2, -2.
        return (code & 1u) ? magnitude : -magnitude;
    }

  private:
    static constexpr int kMaxGolombPrefix = 31;
    const uint8_t *data_;
    size_t bits_;
    size_t position_ = 0;
};

#endif

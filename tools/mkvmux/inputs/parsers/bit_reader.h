// Reads big-endian bit fields and Exp-Golomb codes from bytes; reading past
// the end throws CInputError. Over the payload of an H.264 or HEVC NAL unit
// it leaves out the emulation prevention bytes (a 03 after two zero bytes)
// as it goes, so that nothing has to be copied first.
#ifndef MKVMUX_BIT_READER_H
#define MKVMUX_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mkvmux/input_error.h"

class CBitReader {
  public:
    enum class CEscapes { none, nal };

    CBitReader(const uint8_t *data, size_t size, CEscapes escapes = CEscapes::none)
        : data_(data), size_(size), escapes_(escapes)
    {
    }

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
        if (bits_left_ == 0) {
            load_byte();
        }
        --bits_left_;
        return (current_ >> bits_left_) & 1u;
    }
    bool flag() { return bit() != 0; }
    void skip(size_t count)
    {
        for (; count > 0; --count) {
            bit();
        }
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
        return ((1u << leading_zeros) - 1u) + bits(leading_zeros);
    }
    // Signed Exp-Golomb code, se(v).
    int32_t se()
    {
        const uint32_t code = ue();
        const int32_t magnitude = static_cast<int32_t>((code + 1) / 2);
        return (code & 1u) ? magnitude : -magnitude;
    }
    // ue(v) that must not exceed limit; throws naming `what` otherwise.
    uint32_t ue_at_most(uint32_t limit, const char *what)
    {
        const uint32_t value = ue();
        if (value > limit) {
            throw CInputError(std::string(what) + " out of range");
        }
        return value;
    }
    bool byte_aligned() const { return bits_left_ == 0; }
    // Bytes of the input consumed, whole or in part.
    size_t bytes_consumed() const { return position_; }

  private:
    static constexpr int kMaxGolombPrefix = 31;
    static constexpr uint8_t kEmulationPrevention = 0x03;

    void load_byte()
    {
        if (position_ >= size_) {
            throw CInputError("truncated bit field");
        }
        uint8_t byte = data_[position_++];
        if (escapes_ == CEscapes::nal && zeros_ >= 2 && byte == kEmulationPrevention) {
            if (position_ >= size_) {
                throw CInputError("truncated bit field");
            }
            zeros_ = 0;
            byte = data_[position_++];
        }
        zeros_ = byte == 0 ? zeros_ + 1 : 0;
        current_ = byte;
        bits_left_ = 8;
    }

    const uint8_t *data_;
    size_t size_;
    CEscapes escapes_;
    size_t position_ = 0; // next byte to load
    uint32_t current_ = 0;
    int bits_left_ = 0;
    int zeros_ = 0; // zero bytes just before position_
};

#endif

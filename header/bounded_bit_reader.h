// Big-endian bit fields, Exp-Golomb and variable-length codes read from
// bytes the reader does not own. It never reads at or after the end: a
// field that does not fit raises MKV_ERROR_WRITE with "<what> is truncated.".
#ifndef MATROSKAENC_HEADER_BOUNDED_BIT_READER_H
#define MATROSKAENC_HEADER_BOUNDED_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"

class CBoundedBitReader {
  public:
    static constexpr unsigned kMaxFieldBits = 32;

    // what names the bytes in error messages, e.g. "AV1 sequence header".
    CBoundedBitReader(const uint8_t *data, size_t size, const char *what)
        : data_(data), bit_count_(size * kBitsInByte), what_(what)
    {
    }

    // An unsigned field of count bits (at most 32), most significant first.
    uint32_t bits(unsigned count)
    {
        if (count > kMaxFieldBits || count > bit_count_ - position_)
            truncated();
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = value << 1 | next_bit();
        return value;
    }

    bool flag() { return bits(1) != 0; }

    // A field wider than 32 bits, up to 64.
    uint64_t wide_bits(unsigned count)
    {
        if (count <= kMaxFieldBits)
            return bits(count);
        const uint64_t high = bits(count - kMaxFieldBits);
        return high << kMaxFieldBits | bits(kMaxFieldBits);
    }

    void skip(size_t count)
    {
        if (count > bit_count_ - position_)
            truncated();
        position_ += count;
    }

    // Unsigned Exp-Golomb code; codes above 2^32 - 2 are refused.
    uint32_t exp_golomb()
    {
        unsigned leading_zeros = 0;
        while (bits(1) == 0) {
            if (++leading_zeros == kMaxFieldBits)
                MKV_RAISE(MKV_ERROR_WRITE,
                          (std::string(what_) + " holds an Exp-Golomb code too long.").c_str());
        }
        return ((uint32_t{1} << leading_zeros) - 1) + bits(leading_zeros);
    }

    // The variable-length code of AV1 headers: zeros, a one, then as many
    // value bits as there were zeros; 32 zeros or more mean 2^32 - 1.
    uint32_t uvlc()
    {
        unsigned leading_zeros = 0;
        while (bits(1) == 0)
            ++leading_zeros;
        if (leading_zeros >= kMaxFieldBits)
            return UINT32_MAX;
        return bits(leading_zeros) + ((uint32_t{1} << leading_zeros) - 1);
    }

    size_t position() const { return position_; }

  private:
    static constexpr size_t kBitsInByte = 8;

    uint32_t next_bit()
    {
        const uint8_t byte = data_[position_ / kBitsInByte];
        const auto shift = static_cast<unsigned>(kBitsInByte - 1 - position_ % kBitsInByte);
        ++position_;
        return static_cast<uint32_t>(byte >> shift) & 1u;
    }

    [[noreturn]] void truncated() const
    {
        MKV_RAISE(MKV_ERROR_WRITE, (std::string(what_) + " is truncated.").c_str());
    }

    const uint8_t *data_;
    size_t bit_count_;
    size_t position_ = 0;
    const char *what_;
};

#endif

// Big-endian bit fields, Exp-Golomb and variable-length codes read from
// bytes the reader does not own. It never reads at or after the end. Over
// the payload of an H.264 or HEVC NAL unit it leaves out the emulation
// prevention bytes (a 03 after two zero bytes) as it goes, so that nothing
// has to be copied first.
//
// What a fault raises is the user's choice (Faults): the codec readers
// raise a CCodecError naming the bytes ("HEVC SPS is truncated."), mkvmux
// its own input error.
#ifndef MATROSKAENC_CODECS_BITSTREAM_BIT_READER_H
#define MATROSKAENC_CODECS_BITSTREAM_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/bitstream/codec_error.h"

// Faults must provide, each [[noreturn]]:
//   truncated(what)      a field does not fit the bytes left
//   code_too_long(what)  an Exp-Golomb code of 32 leading zeros or more
//   out_of_range(field)  a code above the limit its field has
template <typename Faults> class CBitReaderOf {
  public:
    static constexpr unsigned kMaxFieldBits = 32;
    static constexpr const char *kDefaultName = "bit field";

    enum class EEscapes { none, nal };

    // what names the bytes in the faults, e.g. "AV1 sequence header".
    CBitReaderOf(const uint8_t *data, size_t size, const char *what)
        : CBitReaderOf(data, size, EEscapes::none, what)
    {
    }
    CBitReaderOf(const uint8_t *data, size_t size, EEscapes escapes = EEscapes::none,
                 const char *what = kDefaultName)
        : data_(data), size_(size), escapes_(escapes), what_(what)
    {
    }

    // An unsigned field of count bits (at most 32), most significant first.
    uint32_t bits(unsigned count)
    {
        if (count > kMaxFieldBits || (escapes_ == EEscapes::none && count > bits_left())) {
            Faults::truncated(what_);
        }
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            value = value << 1 | bit();
        }
        return value;
    }

    uint32_t bit()
    {
        if (bits_in_byte_ == 0) {
            load_byte();
        }
        --bits_in_byte_;
        ++bits_read_;
        return static_cast<uint32_t>(current_ >> bits_in_byte_) & 1u;
    }

    bool flag() { return bit() != 0; }

    // A field wider than 32 bits, up to 64.
    uint64_t wide_bits(unsigned count)
    {
        if (count <= kMaxFieldBits) {
            return bits(count);
        }
        const uint64_t high = bits(count - kMaxFieldBits);
        return high << kMaxFieldBits | bits(kMaxFieldBits);
    }

    void skip(size_t count)
    {
        if (escapes_ == EEscapes::nal) {
            for (; count > 0; --count) {
                bit();
            }
            return;
        }
        if (count > bits_left()) {
            Faults::truncated(what_);
        }
        bits_read_ += count;
        if (count <= bits_in_byte_) {
            bits_in_byte_ -= static_cast<unsigned>(count);
            return;
        }
        count -= bits_in_byte_;
        bits_in_byte_ = 0;
        next_byte_ += count / kBitsInByte;
        if (count % kBitsInByte != 0) {
            load_byte();
            bits_in_byte_ -= static_cast<unsigned>(count % kBitsInByte);
        }
    }

    // Unsigned Exp-Golomb code, ue(v); codes above 2^32 - 2 are refused.
    uint32_t exp_golomb()
    {
        unsigned leading_zeros = 0;
        while (bit() == 0) {
            if (++leading_zeros == kMaxFieldBits) {
                Faults::code_too_long(what_);
            }
        }
        return ((uint32_t{1} << leading_zeros) - 1) + bits(leading_zeros);
    }
    uint32_t ue() { return exp_golomb(); }

    // Signed Exp-Golomb code, se(v).
    int32_t se()
    {
        const uint32_t code = exp_golomb();
        const auto magnitude = static_cast<int32_t>((uint64_t{code} + 1) / 2);
        return (code & 1u) != 0 ? magnitude : -magnitude;
    }

    // ue(v) that must not exceed limit; field names it in the fault.
    uint32_t ue_at_most(uint32_t limit, const char *field)
    {
        const uint32_t value = exp_golomb();
        if (value > limit) {
            Faults::out_of_range(field);
        }
        return value;
    }

    // The variable-length code of AV1 headers: zeros, a one, then as many
    // value bits as there were zeros; 32 zeros or more mean 2^32 - 1.
    uint32_t uvlc()
    {
        unsigned leading_zeros = 0;
        while (bit() == 0) {
            ++leading_zeros;
        }
        if (leading_zeros >= kMaxFieldBits) {
            return UINT32_MAX;
        }
        return bits(leading_zeros) + ((uint32_t{1} << leading_zeros) - 1);
    }

    // Bits read or skipped so far.
    size_t position() const { return bits_read_; }
    bool byte_aligned() const { return bits_in_byte_ == 0; }
    // Bytes of the input consumed, whole or in part (escapes included).
    size_t bytes_consumed() const { return next_byte_; }

  private:
    static constexpr unsigned kBitsInByte = 8;
    static constexpr uint8_t kEmulationPrevention = 0x03;

    // Bits left without escapes: those of the loaded byte and of the rest.
    size_t bits_left() const { return bits_in_byte_ + (size_ - next_byte_) * kBitsInByte; }

    void load_byte()
    {
        if (next_byte_ >= size_) {
            Faults::truncated(what_);
        }
        uint8_t byte = data_[next_byte_++];
        if (escapes_ == EEscapes::nal && zeros_ >= 2 && byte == kEmulationPrevention) {
            if (next_byte_ >= size_) {
                Faults::truncated(what_);
            }
            zeros_ = 0;
            byte = data_[next_byte_++];
        }
        zeros_ = byte == 0 ? zeros_ + 1 : 0;
        current_ = byte;
        bits_in_byte_ = kBitsInByte;
    }

    const uint8_t *data_;
    size_t size_;
    EEscapes escapes_;
    const char *what_;
    size_t next_byte_ = 0;
    size_t bits_read_ = 0;
    uint8_t current_ = 0;
    unsigned bits_in_byte_ = 0;
    unsigned zeros_ = 0; // zero bytes just before next_byte_
};

// The codec readers' faults: a CCodecError naming the bytes.
struct CCodecBitFaults {
    [[noreturn]] static void truncated(const char *what)
    {
        refuse_codec_bytes(std::string(what) + " is truncated.");
    }
    [[noreturn]] static void code_too_long(const char *what)
    {
        refuse_codec_bytes(std::string(what) + " holds an Exp-Golomb code too long.");
    }
    [[noreturn]] static void out_of_range(const char *field)
    {
        refuse_codec_bytes(std::string(field) + " is out of range.");
    }
};

using CBoundedBitReader = CBitReaderOf<CCodecBitFaults>;

#endif

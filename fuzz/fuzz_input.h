// Shared pieces of the fuzz targets: a reader that takes values from the
// front of the fuzz input, exactly-sized heap copies (so that AddressSanitizer
// sees any read past the end) and the check that stops a run.
#ifndef MATROSKAENC_FUZZ_FUZZ_INPUT_H
#define MATROSKAENC_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Stops the run with a message when an invariant does not hold; libFuzzer
// and the replay runner both treat the abort as a finding.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// A heap block of exactly `size` bytes (a zero-sized block for 0).
class CHeapBytes {
  public:
    CHeapBytes() = default;
    CHeapBytes(const uint8_t *bytes, size_t size) : bytes_(new uint8_t[size]), size_(size)
    {
        if (size > 0) {
            std::memcpy(bytes_.get(), bytes, size);
        }
    }
    // `size` bytes, each `fill`.
    CHeapBytes(size_t size, uint8_t fill) : bytes_(new uint8_t[size]), size_(size)
    {
        if (size > 0) {
            std::memset(bytes_.get(), fill, size);
        }
    }

    const uint8_t *data() const { return bytes_.get(); }
    uint8_t *data() { return bytes_.get(); }
    size_t size() const { return size_; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

// Values taken from the front of the input; an exhausted input gives zeros
// and empty byte runs, so every input decodes to something.
class CFuzzInput {
  public:
    CFuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - position_; }
    bool empty() const { return remaining() == 0; }

    uint8_t byte() { return empty() ? 0 : data_[position_++]; }

    uint16_t u16()
    {
        const uint16_t high = byte();
        return static_cast<uint16_t>(high << 8 | byte());
    }

    uint32_t u32()
    {
        const uint32_t high = u16();
        return high << 16 | u16();
    }

    uint64_t u64()
    {
        const uint64_t high = u32();
        return high << 32 | u32();
    }

    bool flag() { return (byte() & 1) != 0; }

    // A signed value: half of the selector bytes pick a boundary value,
    // the other half read the value itself.
    int32_t int32()
    {
        static constexpr int32_t kBoundaries[] = {
            0,     1,     -1,    2,     7,      8,         16,        24,           32,
            64,    255,   256,   1000,  5000,   5001,      32767,     -32768,       -32769,
            44100, 48000, 65535, 65536, 0x4000, INT32_MAX, INT32_MIN, INT32_MAX - 1};
        const uint8_t selector = byte();
        if ((selector & kRawValueBit) != 0) {
            return static_cast<int32_t>(u32());
        }
        return kBoundaries[selector % (sizeof kBoundaries / sizeof kBoundaries[0])];
    }

    int64_t int64()
    {
        static constexpr int64_t kBoundaries[] = {0,
                                                  1,
                                                  -1,
                                                  1000,
                                                  4999,
                                                  5000,
                                                  5001,
                                                  32767,
                                                  32768,
                                                  -32768,
                                                  -32769,
                                                  65536,
                                                  INT32_MAX,
                                                  INT32_MIN,
                                                  INT64_MAX,
                                                  INT64_MIN,
                                                  INT64_MAX - 1,
                                                  INT64_MIN + 1,
                                                  (int64_t{1} << 35)};
        const uint8_t selector = byte();
        if ((selector & kRawValueBit) != 0) {
            return static_cast<int64_t>(u64());
        }
        return kBoundaries[selector % (sizeof kBoundaries / sizeof kBoundaries[0])];
    }

    // One of the choices, picked by the next byte.
    template <typename T, size_t N> T pick(const T (&choices)[N]) { return choices[byte() % N]; }

    // Up to `count` bytes (fewer when the input runs out), in a block of
    // exactly that many.
    CHeapBytes bytes(size_t count)
    {
        const size_t taken = count < remaining() ? count : remaining();
        CHeapBytes copy(data_ + position_, taken);
        position_ += taken;
        return copy;
    }

    // A text of up to `longest` bytes, which may hold any byte but zero.
    std::string text(size_t longest)
    {
        const size_t wanted = byte() % (longest + 1);
        std::string value;
        while (value.size() < wanted && !empty()) {
            const uint8_t next = byte();
            value.push_back(static_cast<char>(next != 0 ? next : '?'));
        }
        return value;
    }

  private:
    static constexpr uint8_t kRawValueBit = 0x80;
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

} // namespace fuzz

#endif

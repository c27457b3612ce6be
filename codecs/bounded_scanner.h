// A scanner of scan-pattern items ("%d", "%*c", literals) over bytes that
// are not zero-terminated: it reads nothing at or after its end.
#ifndef MATROSKAENC_CODECS_BOUNDED_SCANNER_H
#define MATROSKAENC_CODECS_BOUNDED_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// Reads scan-pattern items from [pos, end); every item answers false when
// the input does not match it.
class CBoundedScanner {
  public:
    CBoundedScanner(const uint8_t *begin, const uint8_t *end) : pos_(begin), end_(end) {}

    // "%*[^,]": one or more bytes other than a comma.
    bool skip_non_commas()
    {
        const uint8_t *start = pos_;
        while (pos_ != end_ && *pos_ != ',') {
            ++pos_;
        }
        return pos_ != start;
    }

    // A literal byte of the pattern.
    bool literal(uint8_t expected)
    {
        if (pos_ == end_ || *pos_ != expected) {
            return false;
        }
        ++pos_;
        return true;
    }

    // A literal text of the pattern.
    bool literal_text(const char *expected, size_t length)
    {
        if (static_cast<size_t>(end_ - pos_) < length || std::memcmp(pos_, expected, length) != 0) {
            return false;
        }
        pos_ += length;
        return true;
    }

    // "%*c": exactly one byte, whatever it is.
    bool skip_one()
    {
        if (pos_ == end_) {
            return false;
        }
        ++pos_;
        return true;
    }

    // "%d": white space, an optional sign, one or more decimal digits. A
    // value outside the 32-bit range does not match.
    bool integer(int32_t &value)
    {
        while (pos_ != end_ && is_space(*pos_)) {
            ++pos_;
        }
        bool negative = false;
        if (pos_ != end_ && (*pos_ == '+' || *pos_ == '-')) {
            negative = *pos_ == '-';
            ++pos_;
        }
        const int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
        int64_t magnitude = 0;
        const uint8_t *digits = pos_;
        while (pos_ != end_ && *pos_ >= '0' && *pos_ <= '9') {
            if (magnitude <= limit) {
                magnitude = magnitude * kDecimalBase_ + (*pos_ - '0');
            }
            ++pos_;
        }
        if (pos_ == digits) {
            return false;
        }
        const int64_t signed_value = negative ? -magnitude : magnitude;
        if (signed_value < std::numeric_limits<int32_t>::min() ||
            signed_value > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        value = static_cast<int32_t>(signed_value);
        return true;
    }

  private:
    static constexpr int64_t kDecimalBase_ = 10;

    // The C locale's white space.
    static bool is_space(uint8_t byte)
    {
        return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
               byte == '\r';
    }

    const uint8_t *pos_;
    const uint8_t *end_;
};

#endif

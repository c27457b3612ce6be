// The NAL units of Annex-B bytes: each starts after a 00 00 01 start code
// and ends at the next start code or at the end, without the zero bytes
// that precede the next start code. Nothing outside the bytes is read.
#ifndef MATROSKAENC_CODECS_ANNEX_B_UNITS_H
#define MATROSKAENC_CODECS_ANNEX_B_UNITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

struct CAnnexBUnit {
    const uint8_t *data;
    size_t size;
};

// True when bytes begin with a 3- or 4-byte start code (00 00 01, 00 00 00 01).
inline bool begins_with_start_code(const uint8_t *bytes, size_t size)
{
    static constexpr uint8_t kStartCode3[] = {0, 0, 1};
    static constexpr uint8_t kStartCode4[] = {0, 0, 0, 1};
    return (size >= sizeof kStartCode3 &&
            std::memcmp(bytes, kStartCode3, sizeof kStartCode3) == 0) ||
           (size >= sizeof kStartCode4 && std::memcmp(bytes, kStartCode4, sizeof kStartCode4) == 0);
}

class CAnnexBUnits {
  public:
    CAnnexBUnits(const uint8_t *bytes, size_t size)
        : bytes_(bytes), size_(size), next_(start_code_at_or_after(0))
    {
    }

    // The next NAL unit, possibly empty; false when there is none left.
    bool next(CAnnexBUnit &unit)
    {
        if (next_ >= size_) {
            return false;
        }
        const size_t begin = next_ + kStartCodeSize;
        next_ = start_code_at_or_after(begin);
        size_t end = next_;
        while (end > begin && bytes_[end - 1] == 0) {
            --end;
        }
        unit = {bytes_ + begin, end - begin};
        return true;
    }

  private:
    static constexpr size_t kStartCodeSize = 3;

    // Where the next 00 00 01 starts, or size_ when there is none.
    size_t start_code_at_or_after(size_t from) const
    {
        for (size_t at = from; size_ >= kStartCodeSize && at <= size_ - kStartCodeSize; ++at) {
            if (bytes_[at + 2] > 1) {
                at += 2; // no start code can begin at at, at + 1 or at + 2
                continue;
            }
            if (bytes_[at] == 0 && bytes_[at + 1] == 0 && bytes_[at + 2] == 1) {
                return at;
            }
        }
        return size_;
    }

    const uint8_t *bytes_;
    size_t size_;
    size_t next_;
};

#endif

// The NAL units of an HEVC decoder configuration record: after its 23
// fixed bytes, numOfArrays arrays of a type byte, a unit count and each
// unit behind its 2-byte length. Nothing outside the record is read.
#ifndef MATROSKAENC_CODECS_HEVC_RECORD_UNITS_H
#define MATROSKAENC_CODECS_HEVC_RECORD_UNITS_H

#include <cstddef>
#include <cstdint>

constexpr size_t kHevcRecordFixedSize = 23; // up to and including numOfArrays
constexpr size_t kHevcRecordArrayCountAt = 22;
constexpr uint8_t kHevcRecordTypeMask = 0x3F;

struct CHevcRecordUnit {
    uint8_t type; // the array's NAL unit type
    const uint8_t *data;
    size_t size;
};

class CHevcRecordUnits {
  public:
    // record holds at least kHevcRecordFixedSize bytes.
    CHevcRecordUnits(const uint8_t *record, size_t size)
        : record_(record), size_(size), arrays_(record[kHevcRecordArrayCountAt]),
          at_(kHevcRecordFixedSize)
    {
    }

    // The next unit; false after the last one, or where the record ends
    // inside an array (ended_inside() says so, array() which one).
    bool next(CHevcRecordUnit &unit)
    {
        if (ended_inside_) {
            return false;
        }
        while (left_in_array_ == 0) {
            if (next_array_ == arrays_) {
                return false;
            }
            array_ = next_array_++;
            if (size_ - at_ < kArrayHeaderSize) {
                return end_inside();
            }
            type_ = record_[at_] & kHevcRecordTypeMask;
            left_in_array_ = size_t{record_[at_ + 1]} << 8 | record_[at_ + 2];
            at_ += kArrayHeaderSize;
        }
        if (size_ - at_ < kUnitLengthSize) {
            return end_inside();
        }
        const size_t length = size_t{record_[at_]} << 8 | record_[at_ + 1];
        at_ += kUnitLengthSize;
        if (size_ - at_ < length) {
            return end_inside();
        }
        unit = {type_, record_ + at_, length};
        at_ += length;
        --left_in_array_;
        return true;
    }

    bool ended_inside() const { return ended_inside_; }
    unsigned array() const { return array_; }

  private:
    static constexpr size_t kArrayHeaderSize = 3;
    static constexpr size_t kUnitLengthSize = 2;

    bool end_inside()
    {
        ended_inside_ = true;
        return false;
    }

    const uint8_t *record_;
    size_t size_;
    unsigned arrays_;
    size_t at_;
    unsigned array_ = 0;      // the array being read
    unsigned next_array_ = 0; // the array after it
    uint8_t type_ = 0;
    size_t left_in_array_ = 0;
    bool ended_inside_ = false;
};

#endif

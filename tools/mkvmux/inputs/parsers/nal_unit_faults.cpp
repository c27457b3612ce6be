#include "tools/mkvmux/inputs/parsers/nal_unit_faults.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint8_t kForbiddenBit = 0x80;
constexpr uint8_t kStopByte = 0x80;      // rbsp_trailing_bits after whole bytes
constexpr uint8_t kFillerByte = 0xFF;    // ff_byte
constexpr uint8_t kExtensionByte = 0xFF; // an SEI payload type or size goes on
constexpr uint8_t kEmulationPrevention = 0x03;
// An access unit delimiter's byte: three bits of picture type, the stop bit.
constexpr uint8_t kDelimiterLowBits = 0x1F;
constexpr uint8_t kDelimiterStop = 0x10;

enum : uint8_t {
    kH264Idr = 5,
    kH264Sei = 6,
    kH264Delimiter = 9,
    kH264EndOfSequence = 10,
    kH264EndOfStream = 11,
    kH264Filler = 12,
};

enum : uint8_t {
    kHevcIrapFirst = 16,
    kHevcIrapLast = 23,
    kHevcVps = 32,
    kHevcSps = 33,
    kHevcDelimiter = 35,
    kHevcEndOfSequence = 36,
    kHevcEndOfBitstream = 37,
    kHevcFiller = 38,
    kHevcPrefixSei = 39,
    kHevcSuffixSei = 40,
};
constexpr size_t kHevcHeaderSize = 2;

// The bytes of a NAL unit's payload with its emulation-prevention bytes
// left out, one after the other.
class CRbspBytes {
  public:
    CRbspBytes(CByteView nal, size_t header) : nal_(nal), next_(header) {}
    bool next(uint8_t &byte)
    {
        if (next_ >= nal_.size()) {
            return false;
        }
        byte = nal_.u8(next_++);
        if (zeros_ >= 2 && byte == kEmulationPrevention && next_ < nal_.size()) {
            byte = nal_.u8(next_++);
            zeros_ = 0;
        }
        zeros_ = byte == 0 ? zeros_ + 1 : 0;
        return true;
    }

  private:
    CByteView nal_;
    size_t next_;
    unsigned zeros_ = 0;
};

size_t rbsp_size(CByteView nal, size_t header)
{
    CRbspBytes bytes(nal, header);
    size_t size = 0;
    uint8_t byte = 0;
    while (bytes.next(byte)) {
        ++size;
    }
    return size;
}

// An SEI payload type or size: 0xFF bytes that each add 255, then the last.
bool read_sei_value(CRbspBytes &bytes, size_t &left, size_t &value)
{
    value = 0;
    uint8_t byte = kExtensionByte;
    while (byte == kExtensionByte) {
        if (left == 0 || !bytes.next(byte)) {
            return false;
        }
        --left;
        value += byte;
    }
    return true;
}

// SEI messages one after the other, each payload within the unit, then
// the trailing bits.
bool sei_fits(CByteView nal, size_t header)
{
    size_t left = rbsp_size(nal, header);
    CRbspBytes bytes(nal, header);
    while (left > 1) {
        size_t type = 0;
        size_t size = 0;
        if (!read_sei_value(bytes, left, type) || !read_sei_value(bytes, left, size) ||
            size > left) {
            return false;
        }
        for (size_t i = 0; i < size; ++i) {
            uint8_t byte = 0;
            bytes.next(byte);
        }
        left -= size;
    }
    uint8_t last = 0;
    return left == 1 && bytes.next(last) && last == kStopByte;
}

// Filler: ff_byte ... then the trailing bits.
bool filler_fits(CByteView nal, size_t header)
{
    if (nal.size() <= header) {
        return false;
    }
    for (size_t i = header; i + 1 < nal.size(); ++i) {
        if (nal.u8(i) != kFillerByte) {
            return false;
        }
    }
    return nal.u8(nal.size() - 1) == kStopByte;
}

bool delimiter_fits(CByteView nal, size_t header)
{
    return nal.size() == header + 1 && (nal.u8(header) & kDelimiterLowBits) == kDelimiterStop;
}

bool h264_reserved(uint8_t type)
{
    return type == 17 || type == 18 || type == 22 || type == 23;
}

bool hevc_reserved(uint8_t type)
{
    return (type >= 10 && type <= 15) || (type >= 22 && type <= 31) || (type >= 41 && type <= 47);
}

} // namespace

bool h264_unit_breaks_syntax(CByteView nal)
{
    if (nal.empty()) {
        return true;
    }
    const uint8_t header = nal.u8(0);
    const uint8_t type = header & 0x1F;
    const bool reference = (header & 0x60) != 0;
    if ((header & kForbiddenBit) != 0 || h264_reserved(type)) {
        return true;
    }
    switch (type) {
    case kH264Idr:
        return !reference;
    case kH264Sei:
        return reference || !sei_fits(nal, 1);
    case kH264Delimiter:
        return reference || !delimiter_fits(nal, 1);
    case kH264EndOfSequence:
    case kH264EndOfStream:
        return reference || nal.size() != 1;
    case kH264Filler:
        return reference || !filler_fits(nal, 1);
    default:
        return false;
    }
}

bool hevc_unit_breaks_syntax(CByteView nal)
{
    if (nal.size() < kHevcHeaderSize) {
        return true;
    }
    const uint8_t type = (nal.u8(0) >> 1) & 0x3F;
    const uint8_t layer = static_cast<uint8_t>(((nal.u8(0) & 1) << 5) | (nal.u8(1) >> 3));
    const uint8_t temporal_id_plus1 = nal.u8(1) & 0x07;
    if ((nal.u8(0) & kForbiddenBit) != 0 || temporal_id_plus1 == 0 || hevc_reserved(type)) {
        return true;
    }
    const bool base_sub_layer = temporal_id_plus1 == 1;
    if (!base_sub_layer && layer == 0 &&
        ((type >= kHevcIrapFirst && type <= kHevcIrapLast) || type == kHevcVps ||
         type == kHevcSps || type == kHevcEndOfSequence || type == kHevcEndOfBitstream)) {
        return true;
    }
    switch (type) {
    case kHevcDelimiter:
        return !delimiter_fits(nal, kHevcHeaderSize);
    case kHevcEndOfSequence:
    case kHevcEndOfBitstream:
        return nal.size() != kHevcHeaderSize;
    case kHevcFiller:
        return !filler_fits(nal, kHevcHeaderSize);
    case kHevcPrefixSei:
    case kHevcSuffixSei:
        return !sei_fits(nal, kHevcHeaderSize);
    default:
        return false;
    }
}

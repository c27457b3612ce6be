// H.264 Annex-B byte streams: NAL units between start codes, and the few
// sequence parameter set fields a demuxer needs (picture size, aspect).
#ifndef MKVMUX_H264_BITSTREAM_H
#define MKVMUX_H264_BITSTREAM_H

#include <cstddef>
#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

enum : uint8_t {
    kNalSliceNonIdr = 1,
    kNalSliceIdr = 5,
    kNalSei = 6,
    kNalSps = 7,
    kNalPps = 8,
    kNalAccessUnitDelimiter = 9,
    kNalPrefixFirst = 14, // 14..18: prefix, subset SPS and reserved types
    kNalPrefixLast = 18,
};

// One NAL unit: where its start code begins and where its bytes are.
struct CNalUnit {
    size_t start_code = 0; // offset of the start code (its leading zero byte, if four)
    size_t begin = 0;      // offset of the NAL header byte
    size_t end = 0;        // one past the last byte (trailing zeros excluded)
    uint8_t type = 0;
};

// Finds the NAL units of an Annex-B stream one after the other.
class CNalScanner {
  public:
    explicit CNalScanner(CByteView bytes);
    // The next non-empty NAL unit; false at the end.
    bool next(CNalUnit &unit);
    size_t position() const { return position_; }

  private:
    // Offset of the next 00 00 01 from `from`, or the size of the stream.
    size_t find_start_code(size_t from) const;

    CByteView bytes_;
    size_t position_ = 0; // offset of the next start code
};

struct CSpsInfo {
    int32_t width = 0;
    int32_t height = 0;
    bool frame_mbs_only = true;
    int32_t sar_num = 0; // sample aspect ratio, 0/0 when not given
    int32_t sar_den = 0;
};

// Reads an SPS NAL unit (header byte included); throws CInputError when it
// cannot be read.
CSpsInfo parse_sps(CByteView nal);
// True when the slice NAL unit is the first slice of a picture
// (first_mb_in_slice is 0).
bool starts_picture(CByteView nal);

#endif

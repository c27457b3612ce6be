// Annex-B byte streams of H.264 and HEVC: NAL units between start codes
// (00 00 01, or 00 00 00 01), found one after the other.
#ifndef MKVMUX_ANNEX_B_SCANNER_H
#define MKVMUX_ANNEX_B_SCANNER_H

#include <cstddef>
#include <cstdint>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// Where the NAL unit type sits in the first header byte.
enum class CNalSyntax {
    h264, // nal_unit_type: the low 5 bits
    hevc, // nal_unit_type: 6 bits after the forbidden bit
};

// One NAL unit: where its start code begins and where its bytes are.
struct CNalUnit {
    size_t start_code = 0; // offset of the start code (its leading zero byte, if four)
    size_t begin = 0;      // offset of the NAL header
    size_t end = 0;        // one past the last byte (trailing zeros excluded)
    uint8_t type = 0;
};

class CNalScanner {
  public:
    explicit CNalScanner(CByteView bytes, CNalSyntax syntax = CNalSyntax::h264);
    // The next non-empty NAL unit; false at the end.
    bool next(CNalUnit &unit);
    size_t position() const { return position_; }

  private:
    // Offset of the next 00 00 01 from `from`, or the size of the stream.
    size_t find_start_code(size_t from) const;

    CByteView bytes_;
    CNalSyntax syntax_;
    size_t position_ = 0; // offset of the next start code
};

#endif

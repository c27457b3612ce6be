// Annex-B byte streams of H.264 and HEVC: NAL units between start codes
// (00 00 01, or 00 00 00 01), found one after the other.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_ANNEX_B_SCANNER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_ANNEX_B_SCANNER_H

#include <cstddef>
#include <cstdint>

#include "tools/mkvmux/inputs/byte_source.h"

// Where the NAL unit type sits in the first header byte.
enum class ENalSyntax {
    h264, // nal_unit_type: the low 5 bits
    hevc, // nal_unit_type: 6 bits after the forbidden bit
};

// One NAL unit: where its start code begins and where its bytes are, as
// offsets in the input.
struct CNalUnit {
    uint64_t start_code = 0; // offset of the start code (its leading zero byte, if four)
    uint64_t begin = 0;      // offset of the NAL header
    uint64_t end = 0;        // one past the last byte (trailing zeros excluded)
    uint8_t type = 0;
};

// Finds the NAL units of a byte source one after the other; the unit's
// bytes are read up to the next start code (the source holds them), and
// the reader releases what it no longer needs.
class CNalScanner {
  public:
    explicit CNalScanner(IByteSource &source, ENalSyntax syntax = ENalSyntax::h264);
    // The next non-empty NAL unit; false at the end.
    bool next(CNalUnit &unit);
    uint64_t position() const { return position_; }
    // The bytes of a unit the source still holds.
    CByteView bytes_of(const CNalUnit &unit) const;

  private:
    // Offset of the next 00 00 01 from `from`, or the end of the input.
    uint64_t find_start_code(uint64_t from) const;
    // True when the byte before offset is a zero (a 4-byte start code).
    bool zero_before(uint64_t offset) const;

    IByteSource &source_;
    ENalSyntax syntax_;
    uint64_t position_ = 0; // offset of the next start code
    bool zero_before_ = false;
};

#endif

// HEVC Annex-B byte streams: the NAL unit types a demuxer tells apart, the
// parameter sets (read by the codecs' reader, codecs/bitstream/) and the
// first fields of a slice segment header, up to the picture order count.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_HEVC_BITSTREAM_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_HEVC_BITSTREAM_H

#include <array>
#include <cstdint>
#include <memory>

#include "codecs/bitstream/hevc_parameter_sets.h"
#include "tools/mkvmux/inputs/parsers/annex_b_scanner.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

enum : uint8_t {
    kHevcRadlN = 6,
    kHevcRaslN = 8,
    kHevcRaslR = 9,
    kHevcSubLayerNonReferenceLast = 14, // even types up to 14 are not referenced
    kHevcIrapFirst = 16,                // 16..23: IRAP pictures
    kHevcBlaLast = 18,
    kHevcIdrWithLeading = 19,
    kHevcIdrNoLeading = 20,
    kHevcCra = 21,
    kHevcIrapLast = 23,
    kHevcVcllast = 31,
    kHevcVps = kHevcNalVps,
    kHevcSps = kHevcNalSps,
    kHevcPps = kHevcNalPps,
    kHevcAccessUnitDelimiter = 35,
    kHevcEndOfSequence = 36,
    kHevcPrefixSei = kHevcNalPrefixSei,
};

// The two-byte NAL unit header.
CHevcNalHeader hevc_nal_header(CByteView nal);

inline bool is_hevc_vcl(uint8_t type)
{
    return type <= kHevcVcllast;
}
inline bool is_hevc_irap(uint8_t type)
{
    return type >= kHevcIrapFirst && type <= kHevcIrapLast;
}
inline bool is_hevc_idr(uint8_t type)
{
    return type == kHevcIdrWithLeading || type == kHevcIdrNoLeading;
}

// The parameter sets as the codecs' reader gives them
// (codecs/bitstream/hevc_parameter_sets.h).
using CHevcSpsInfo = CHevcSpsFields;
using CHevcPpsInfo = CHevcPpsFields;

// Each reads a NAL unit (its two header bytes included), the SPS whole;
// throws CInputError when it cannot be read.
CHevcTiming parse_hevc_vps_timing(CByteView nal);
CHevcSpsInfo parse_hevc_sps(CByteView nal);
CHevcPpsInfo parse_hevc_pps(CByteView nal);

class CHevcParameterSets {
  public:
    // Reads and keeps an SPS or PPS; throws CInputError when it cannot be
    // read.
    void add(uint8_t type, CByteView nal);
    const CHevcSpsInfo *sps(uint32_t id) const
    {
        return id <= kMaxHevcSpsId ? sps_[id].get() : nullptr;
    }
    const CHevcPpsInfo *pps(uint32_t id) const
    {
        return id <= kMaxHevcPpsId ? pps_[id].get() : nullptr;
    }

  private:
    std::array<std::unique_ptr<CHevcSpsInfo>, kMaxHevcSpsId + 1> sps_;
    std::array<std::unique_ptr<CHevcPpsInfo>, kMaxHevcPpsId + 1> pps_;
};

struct CHevcSliceHeader {
    CHevcNalHeader nal;
    bool first_in_picture = false;
    bool dependent = false; // a dependent slice segment, which codes no order count
    uint32_t address = 0;   // slice_segment_address: 0 for the first
    uint32_t pps_id = 0;
    uint32_t poc_lsb = 0; // 0 for IDR pictures, which code none
    const CHevcSpsInfo *sps = nullptr;
};

// True when the slice segment is the first of its picture.
bool starts_hevc_picture(CByteView nal);
// Reads a slice segment header up to its picture order count (a dependent
// segment's up to its address); throws CInputError when it cannot be read,
// names a parameter set the stream has not given or starts beyond the
// picture.
CHevcSliceHeader parse_hevc_slice_header(CByteView nal, const CHevcParameterSets &sets);
// True when `segment` may belong to the picture whose first slice segment
// is `first`: its NAL unit type, temporal layer and PPS are the picture's,
// and so is its order count when both code one.
bool same_hevc_picture(const CHevcSliceHeader &first, const CHevcSliceHeader &segment);

#endif

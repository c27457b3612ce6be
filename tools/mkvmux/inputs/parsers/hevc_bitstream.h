// HEVC Annex-B byte streams: the NAL unit types a demuxer tells apart, the
// fields of the parameter sets it needs (picture size, aspect, timing,
// reordering, and what the slice headers depend on) and the first fields
// of a slice segment header, up to the picture order count.
#ifndef MKVMUX_HEVC_BITSTREAM_H
#define MKVMUX_HEVC_BITSTREAM_H

#include <array>
#include <cstdint>
#include <memory>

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
    kHevcVps = 32,
    kHevcSps = 33,
    kHevcPps = 34,
    kHevcAccessUnitDelimiter = 35,
    kHevcEndOfSequence = 36,
    kHevcPrefixSei = 39,
};

constexpr uint32_t kMaxHevcVpsId = 15;
constexpr uint32_t kMaxHevcSpsId = 15;
constexpr uint32_t kMaxHevcPpsId = 63;

// The two-byte NAL unit header.
struct CHevcNalHeader {
    uint8_t type = 0;
    uint8_t layer_id = 0;
    uint8_t temporal_id = 0;
};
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

// A frame rate the stream states: one picture per num_units_in_tick /
// time_scale seconds.
struct CHevcTiming {
    bool present = false;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
};

struct CHevcSpsInfo {
    uint32_t id = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sar_num = 0; // sample aspect ratio, 0/0 when not given
    int32_t sar_den = 0;
    bool separate_colour_plane = false;
    uint32_t log2_max_poc_lsb = 4;
    // At most this many pictures precede any picture in decode order and
    // follow it in output order (of the highest sub-layer).
    uint32_t max_num_reorder = 0;
    CHevcTiming timing;
};

struct CHevcPpsInfo {
    uint32_t id = 0;
    uint32_t sps_id = 0;
    bool dependent_slice_segments_enabled = false;
    bool output_flag_present = false;
    uint32_t num_extra_slice_header_bits = 0;
};

// Each reads a NAL unit (its two header bytes included); throws CInputError
// when it cannot be read.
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
    uint32_t poc_lsb = 0; // 0 for IDR pictures, which code none
    const CHevcSpsInfo *sps = nullptr;
};

// True when the slice segment is the first of its picture.
bool starts_hevc_picture(CByteView nal);
// Reads the first slice segment header of a picture up to its picture
// order count; throws CInputError when it cannot be read or names a
// parameter set the stream has not given.
CHevcSliceHeader parse_hevc_slice_header(CByteView nal, const CHevcParameterSets &sets);

#endif

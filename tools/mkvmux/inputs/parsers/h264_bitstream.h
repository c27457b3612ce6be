// H.264 Annex-B byte streams: the NAL unit types a demuxer tells apart and
// the fields of the sequence and picture parameter sets it needs (picture
// size, aspect, timing, reordering, and what the slice headers depend on);
// the SPS is read by the codecs' reader (codecs/bitstream/).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_H264_BITSTREAM_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_H264_BITSTREAM_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/bitstream/h264_sps.h"
#include "tools/mkvmux/inputs/parsers/annex_b_scanner.h"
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

constexpr uint32_t kMaxSpsId = kMaxH264SpsId;
constexpr uint32_t kMaxPpsId = 255;
constexpr uint32_t kMaxPocCycle = kMaxH264PocCycle;

// The SPS as the codecs' reader gives it (codecs/bitstream/h264_sps.h).
using CVuiTiming = CH264Timing;
using CSpsInfo = CH264SpsFields;

struct CPpsInfo {
    uint32_t id = 0;
    uint32_t sps_id = 0;
    bool bottom_field_pic_order_in_frame_present = false;
    uint32_t num_ref_idx_default[2] = {0, 0}; // minus 1
    bool weighted_pred = false;
    uint32_t weighted_bipred_idc = 0;
    bool redundant_pic_cnt_present = false;
};

// Reads an SPS or PPS NAL unit (header byte included); throws CInputError
// when it cannot be read.
CSpsInfo parse_sps(CByteView nal);
CPpsInfo parse_pps(CByteView nal);

// The parameter sets seen so far, by identifier.
class CH264ParameterSets {
  public:
    // Reads and keeps an SPS or PPS NAL unit; throws CInputError when it
    // cannot be read.
    void add(uint8_t type, CByteView nal);
    const CSpsInfo *sps(uint32_t id) const { return id <= kMaxSpsId ? sps_[id].get() : nullptr; }
    const CPpsInfo *pps(uint32_t id) const { return id <= kMaxPpsId ? pps_[id].get() : nullptr; }

  private:
    std::array<std::unique_ptr<CSpsInfo>, kMaxSpsId + 1> sps_;
    std::array<std::unique_ptr<CPpsInfo>, kMaxPpsId + 1> pps_;
};

#endif

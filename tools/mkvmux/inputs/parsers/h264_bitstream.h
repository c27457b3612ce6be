// H.264 Annex-B byte streams: the NAL unit types a demuxer tells apart and
// the fields of the sequence and picture parameter sets it needs (picture
// size, aspect, timing, reordering, and what the slice headers depend on).
#ifndef MKVMUX_H264_BITSTREAM_H
#define MKVMUX_H264_BITSTREAM_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

constexpr uint32_t kMaxSpsId = 31;
constexpr uint32_t kMaxPpsId = 255;
constexpr uint32_t kMaxPocCycle = 255;

// VUI timing: a tick of num_units_in_tick / time_scale seconds.
struct CVuiTiming {
    bool present = false;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
    bool fixed_frame_rate = false;
};

struct CSpsInfo {
    uint32_t id = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool frame_mbs_only = true;
    // The coded picture in macroblocks (a field pair's frame when not
    // frame_mbs_only), which bounds first_mb_in_slice.
    uint32_t width_mbs = 0;
    uint32_t height_map_units = 0;
    bool mb_adaptive_frame_field = false;
    bool gaps_in_frame_num_allowed = false;
    int32_t sar_num = 0; // sample aspect ratio, 0/0 when not given
    int32_t sar_den = 0;
    bool separate_colour_plane = false;
    uint32_t chroma_array_type = 1;
    uint32_t log2_max_frame_num = 4;
    uint32_t poc_type = 0;
    uint32_t log2_max_poc_lsb = 4; // picture order count type 0
    // Picture order count type 1.
    bool delta_pic_order_always_zero = false;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    std::vector<int32_t> offsets_for_ref_frame;
    CVuiTiming timing;
    // Bitstream restriction: at most this many frames precede any frame
    // in decode order and follow it in output order.
    bool has_reorder_limit = false;
    uint32_t max_num_reorder_frames = 0;
};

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

/*
 * Parses H.264 slice headers and decides whether two slices may belong to one picture.
 * parse_slice_header goes from the slice to its PPS and on to the SPS, because those settle which
 * fields are present and how wide they are; both must have been added to the sets beforehand.
 * Reference lists and weights are decoded only to reach the marking commands behind them, where
 * operation 5 is looked for. same_picture then compares two parsed headers, while starts_picture
 * needs just the raw bytes.
 */
#include "tools/mkvmux/inputs/parsers/h264_slice_header.h"

#include "tools/mkvmux/inputs/parsers/bit_reader.h"

namespace {

constexpr uint8_t kNalRefIdcShift = 5;
constexpr uint8_t kNalRefIdcMask = 0x03;
constexpr size_t kNalHeaderBits = 8;
constexpr uint32_t kSliceTypes = 5;
constexpr uint32_t kMaxSliceType = 9;
constexpr uint32_t kMaxRefIdx = 31;
constexpr uint32_t kEndOfList = 3;
constexpr uint32_t kMaxModifications = 100;
constexpr uint32_t kEndOfMarking = 0;
constexpr uint32_t kMmcoResetAll = 5;
constexpr uint32_t kMaxMmco = 6;
constexpr uint32_t kMaxMarkings = 100;

enum : uint32_t { kSliceP = 0, kSliceB = 1, kSliceI = 2, kSliceSp = 3, kSliceSi = 4 };

bool is_intra(uint32_t slice_type)
{
    return slice_type == kSliceI || slice_type == kSliceSi;
}

void skip_list_modification(CBitReader &bits)
{
    if (!bits.flag()) {
        return;
    }
    // The end code is tested before the limit, so exactly 100 modifications followed by an end are
    // accepted and a 101st throws. Each operation other than the end carries one operand.
    for (uint32_t i = 0;; ++i) {
        const uint32_t idc = bits.ue_at_most(kEndOfList + 2, "slice list modification");
        if (idc == kEndOfList) {
            return;
        }
        if (i == kMaxModifications) {
            throw CInputError("slice list modification does not end");
        }
        bits.ue(); // abs_diff_pic_num_minus1, long_term_pic_num or view index
    }
}

void skip_weights(CBitReader &bits, uint32_t count, bool chroma)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (bits.flag()) { // luma weight and offset
            bits.se();
            bits.se();
        }
        if (chroma && bits.flag()) {
            // Weight and offset for each of the two chroma components.
            for (int j = 0; j < 4; ++j) {
                bits.se();
            }
        }
    }
}

void skip_pred_weight_table(CBitReader &bits, uint32_t slice_type, const uint32_t refs[2],
                            bool chroma)
{
    bits.ue(); // luma_log2_weight_denom
    if (chroma) {
        bits.ue();
    }
    // refs holds true counts, not the coded minus-1 values; one entry too few or too many would
    // shift the marking that follows.
    skip_weights(bits, refs[0], chroma);
    if (slice_type == kSliceB) {
        skip_weights(bits, refs[1], chroma);
    }
}

// The reference picture marking; true when it holds operation 5.
bool marking_resets_all(CBitReader &bits, bool idr)
{
    if (idr) {
        bits.skip(1 + 1); // no_output_of_prior_pics, long_term_reference
        return false;
    }
    if (!bits.flag()) { // adaptive marking
        return false;
    }
    bool reset = false;
    for (uint32_t i = 0;; ++i) {
        const uint32_t operation = bits.ue_at_most(kMaxMmco, "slice marking operation");
        if (operation == kEndOfMarking) {
            return reset;
        }
        if (i == kMaxMarkings) {
            throw CInputError("slice marking does not end");
        }
        // Reading goes on after operation 5, so a list that is malformed further on still throws.
        reset = reset || operation == kMmcoResetAll;
        // Operation 3 has two operands and so passes through this test and the one for
        // long_term_frame_idx; operation 5 has none.
        if (operation == 1 || operation == 3) {
            bits.ue(); // difference_of_pic_nums_minus1
        }
        if (operation == 2) {
            bits.ue(); // long_term_pic_num
        }
        if (operation == 3 || operation == 6) {
            bits.ue(); // long_term_frame_idx
        }
        if (operation == 4) {
            bits.ue(); // max_long_term_frame_idx_plus1
        }
    }
}

// first_mb_in_slice names a macroblock (a pair of them in an MBAFF frame)
// of the picture: of a field, half the frame's.
bool starts_within_picture(const CH264SliceHeader &header, const CSpsInfo &sps)
{
    // For a 1920x1080 interlaced stream, 120 macroblocks by 34 map units make a frame of 120 * 68
    // = 8160 macroblocks and a field of 4080. In an MBAFF frame first_mb counts pairs, so 4079
    // passes (8158 < 8160) and 4080 does not. The 64-bit operands keep the products from wrapping.
    const uint64_t frame_height_mbs = uint64_t{sps.height_map_units} * (sps.frame_mbs_only ? 1 : 2);
    const uint64_t picture_mbs =
        uint64_t{sps.width_mbs} * (header.field_pic ? frame_height_mbs / 2 : frame_height_mbs);
    const uint64_t per_address = sps.mb_adaptive_frame_field && !header.field_pic ? 2 : 1;
    return uint64_t{header.first_mb} * per_address < picture_mbs;
}

} // namespace

bool same_picture(const CH264SliceHeader &first, const CH264SliceHeader &slice)
{
    // nal_ref_idc may differ between slices of one picture as long as both are zero or both are
    // not, so only that is compared. idr_pic_id counts only for IDR slices, as others do not code
    // it.
    if (slice.pps_id != first.pps_id || slice.frame_num != first.frame_num ||
        slice.field_pic != first.field_pic || slice.bottom_field != first.bottom_field ||
        (slice.nal_ref_idc == 0) != (first.nal_ref_idc == 0) || slice.idr != first.idr ||
        (slice.idr && slice.idr_pic_id != first.idr_pic_id)) {
        return false;
    }
    // Type 2 derives the order from frame_num alone, which is already compared, so it has nothing
    // more to check here.
    if (first.sps->poc_type == 0) {
        return slice.poc_lsb == first.poc_lsb && slice.delta_poc_bottom == first.delta_poc_bottom;
    }
    return first.sps->poc_type != 1 ||
           (slice.delta_poc[0] == first.delta_poc[0] && slice.delta_poc[1] == first.delta_poc[1]);
}

bool starts_picture(CByteView nal)
{
    // first_mb_in_slice is ue(v); the value 0 is the single bit 1.
    return nal.size() > 1 && (nal.u8(1) & 0x80) != 0;
}

CH264SliceHeader parse_slice_header(CByteView nal, const CH264ParameterSets &sets)
{
    CBitReader bits(nal.data(), nal.size(), CBitReader::EEscapes::nal);
    CH264SliceHeader header;
    const uint8_t first = nal.u8(0);
    header.nal_ref_idc = (first >> kNalRefIdcShift) & kNalRefIdcMask;
    header.idr = (first & 0x1F) == kNalSliceIdr;
    bits.skip(kNalHeaderBits);
    header.first_mb = bits.ue();
    header.slice_type = bits.ue_at_most(kMaxSliceType, "slice type") % kSliceTypes;
    header.pps_id = bits.ue_at_most(kMaxPpsId, "slice's PPS identifier");
    const CPpsInfo *pps = sets.pps(header.pps_id);
    const CSpsInfo *sps = pps != nullptr ? sets.sps(pps->sps_id) : nullptr;
    if (sps == nullptr) {
        throw CInputError("slice refers to a parameter set the stream has not given");
    }
    // This pointer is borrowed from sets: the header must not be used with it once sets is gone or
    // has replaced that SPS.
    header.sps = sps;
    if (sps->separate_colour_plane) {
        // colour_plane_id, which is coded only for separate planes.
        bits.skip(2);
    }
    header.frame_num = bits.bits(static_cast<int>(sps->log2_max_frame_num));
    if (!sps->frame_mbs_only) {
        header.field_pic = bits.flag();
        if (header.field_pic) {
            header.bottom_field = bits.flag();
        }
    }
    // This has to wait for the field flag, because a field holds half the macroblocks of a frame.
    if (!starts_within_picture(header, *sps)) {
        throw CInputError("slice starts beyond the picture");
    }
    if (header.idr) {
        header.idr_pic_id = bits.ue();
    }
    // A field picture has a single count, so the second delta, for the bottom field, is coded only
    // for frames.
    const bool frame_pic_fields = pps->bottom_field_pic_order_in_frame_present && !header.field_pic;
    if (sps->poc_type == 0) {
        header.poc_lsb = bits.bits(static_cast<int>(sps->log2_max_poc_lsb));
        if (frame_pic_fields) {
            header.delta_poc_bottom = bits.se();
        }
    } else if (sps->poc_type == 1 && !sps->delta_pic_order_always_zero) {
        header.delta_poc[0] = bits.se();
        if (frame_pic_fields) {
            header.delta_poc[1] = bits.se();
        }
    }
    if (pps->redundant_pic_cnt_present) {
        header.redundant_pic_cnt = bits.ue();
    }
    // The fields that same_picture compares have been read by now. has_mmco5 stays false, as a
    // non-reference picture has no marking commands.
    if (header.nal_ref_idc == 0) {
        return header; // no marking follows
    }
    if (header.slice_type == kSliceB) {
        bits.skip(1); // direct_spatial_mv_pred
    }
    // The PPS defaults hold unless the slice overrides them. A P or SP slice overrides list 0
    // alone; list 1 is used by B slices only.
    uint32_t refs[2] = {pps->num_ref_idx_default[0] + 1, pps->num_ref_idx_default[1] + 1};
    if (!is_intra(header.slice_type) && bits.flag()) { // num_ref_idx_active_override
        refs[0] = bits.ue_at_most(kMaxRefIdx, "slice reference count") + 1;
        if (header.slice_type == kSliceB) {
            refs[1] = bits.ue_at_most(kMaxRefIdx, "slice reference count") + 1;
        }
    }
    if (!is_intra(header.slice_type)) {
        skip_list_modification(bits);
        if (header.slice_type == kSliceB) {
            skip_list_modification(bits);
        }
    }
    // Only a bipred value of 1 puts a table in the slice. With 2 the weights are derived from
    // picture distances, and reading a table would consume the marking bits.
    const bool weighted =
        (pps->weighted_pred && (header.slice_type == kSliceP || header.slice_type == kSliceSp)) ||
        (pps->weighted_bipred_idc == 1 && header.slice_type == kSliceB);
    if (weighted) {
        skip_pred_weight_table(bits, header.slice_type, refs, sps->chroma_array_type != 0);
    }
    header.has_mmco5 = marking_resets_all(bits, header.idr);
    return header;
}

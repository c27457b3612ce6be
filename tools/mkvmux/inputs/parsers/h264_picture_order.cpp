/*
 * Turns the slice headers of successive pictures into picture order counts. next picks the method
 * by the SPS's type, reduces the two field counts to one for the picture, and then handles a
 * reset. The methods carry state from picture to picture, so headers must come in decode order and
 * once per picture: a second call for the same picture could change the counts that follow.
 */
#include "tools/mkvmux/inputs/parsers/h264_picture_order.h"

#include <algorithm>

namespace {

// The count of the picture itself: a frame's is the smaller of its two.
int64_t picture_count(const CH264SliceHeader &slice, int64_t top, int64_t bottom)
{
    if (!slice.field_pic) {
        return std::min(top, bottom);
    }
    return slice.bottom_field ? bottom : top;
}

} // namespace

int64_t CH264PictureOrder::next(const CH264SliceHeader &slice)
{
    // Types 1 and 2 both build on the frame number and share its wrap tracking.
    const CFieldCounts counts = slice.sps->poc_type == 0 ? from_lsb(slice) : from_frame_num(slice);
    const int64_t count = picture_count(slice, counts.top, counts.bottom);
    if (!slice.has_mmco5) {
        return count;
    }
    // After the reset the picture's counts are taken relative to its own.
    const int64_t top_after = slice.field_pic ? 0 : counts.top - count;
    if (slice.nal_ref_idc != 0) {
        previous_msb_ = 0;
        // For a frame with counts 10 (top) and 8 (bottom), count is 8 and the next picture is
        // measured against 10 - 8 = 2. After a field of either kind it is 0.
        previous_lsb_ = slice.field_pic && slice.bottom_field ? 0 : top_after;
    }
    previous_frame_num_ = 0;
    previous_frame_num_offset_ = 0;
    return 0;
}

CH264PictureOrder::CFieldCounts CH264PictureOrder::from_lsb(const CH264SliceHeader &slice)
{
    if (slice.idr) {
        previous_msb_ = 0;
        previous_lsb_ = 0;
    }
    const int64_t max_lsb = int64_t{1} << slice.sps->log2_max_poc_lsb;
    const int64_t lsb = slice.poc_lsb;
    int64_t msb = previous_msb_;
    // The coded bits are taken to have wrapped when they jump by half their range. With max_lsb
    // 16, going from 14 to 2 is a drop of 12, at least 8, so msb grows by 16 and the count is 18.
    // Going from 1 to 15 is a rise of 14, so the picture belongs before the wrap and msb drops by
    // 16.
    if (lsb < previous_lsb_ && previous_lsb_ - lsb >= max_lsb / 2) {
        msb += max_lsb;
    } else if (lsb > previous_lsb_ && lsb - previous_lsb_ > max_lsb / 2) {
        msb -= max_lsb;
    }
    CFieldCounts counts;
    counts.top = msb + lsb;
    counts.bottom = slice.field_pic ? msb + lsb : counts.top + slice.delta_poc_bottom;
    // Pictures that are not references leave the state alone; the next picture is compared with
    // the last reference.
    if (slice.nal_ref_idc != 0) {
        previous_msb_ = msb;
        previous_lsb_ = lsb;
    }
    return counts;
}

int64_t CH264PictureOrder::frame_num_offset(const CH264SliceHeader &slice) const
{
    if (slice.idr) {
        return 0;
    }
    const int64_t max_frame_num = int64_t{1} << slice.sps->log2_max_frame_num;
    // A frame number below the previous one has wrapped: with 4 bits, 15 followed by 0 adds 16 to
    // the offset.
    return previous_frame_num_ > slice.frame_num ? previous_frame_num_offset_ + max_frame_num
                                                 : previous_frame_num_offset_;
}

CH264PictureOrder::CFieldCounts CH264PictureOrder::from_frame_num(const CH264SliceHeader &slice)
{
    const CSpsInfo &sps = *slice.sps;
    // Must come before the two assignments below, since it compares with the previous picture's
    // values.
    const int64_t offset = frame_num_offset(slice);
    previous_frame_num_ = slice.frame_num;
    previous_frame_num_offset_ = offset;
    const bool reference = slice.nal_ref_idc != 0;
    CFieldCounts counts;
    if (sps.poc_type == 2) {
        // Decode order is output order here. Frame number 3 with offset 0 counts 6 as a reference
        // and 5 otherwise, just ahead of a reference with the same number.
        const int64_t count = slice.idr ? 0 : 2 * (offset + slice.frame_num) - (reference ? 0 : 1);
        counts.top = counts.bottom = count;
        return counts;
    }
    const int64_t cycle_length = static_cast<int64_t>(sps.offsets_for_ref_frame.size());
    // An empty cycle leaves frame at 0, which also keeps the divisions by cycle_length below from
    // being reached.
    int64_t frame = cycle_length != 0 ? offset + slice.frame_num : 0;
    if (!reference && frame > 0) {
        --frame;
    }
    // A hostile stream's counts may wrap around; they only order pictures.
    uint64_t expected = 0;
    if (frame > 0) {
        uint64_t per_cycle = 0;
        for (const int32_t delta : sps.offsets_for_ref_frame) {
            per_cycle += static_cast<uint64_t>(static_cast<int64_t>(delta));
        }
        // With offsets {2, 4} and frame 5, two whole cycles give 2 * 6 = 12 and in_cycle is 0, so
        // the first offset is added for 14. The sums are unsigned because there wrapping is
        // defined, unlike signed overflow.
        const int64_t cycles = (frame - 1) / cycle_length;
        const int64_t in_cycle = (frame - 1) % cycle_length;
        expected = static_cast<uint64_t>(cycles) * per_cycle;
        for (int64_t i = 0; i <= in_cycle; ++i) {
            expected += static_cast<uint64_t>(
                static_cast<int64_t>(sps.offsets_for_ref_frame[static_cast<size_t>(i)]));
        }
    }
    if (!reference) {
        expected += static_cast<uint64_t>(static_cast<int64_t>(sps.offset_for_non_ref_pic));
    }
    const uint64_t top = expected + static_cast<uint64_t>(static_cast<int64_t>(slice.delta_poc[0]));
    const uint64_t to_bottom =
        static_cast<uint64_t>(static_cast<int64_t>(sps.offset_for_top_to_bottom_field));
    counts.top = static_cast<int64_t>(top);
    counts.bottom = static_cast<int64_t>(
        slice.field_pic
            ? top + to_bottom
            : top + to_bottom + static_cast<uint64_t>(static_cast<int64_t>(slice.delta_poc[1])));
    return counts;
}

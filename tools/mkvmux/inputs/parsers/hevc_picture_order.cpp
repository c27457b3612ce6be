/*
 * Rebuilds a full 64-bit count from the few low bits each slice codes. The two previous_ members
 * carry the reference point between calls, so next must be called once per picture, in decode
 * order.
 */
#include "tools/mkvmux/inputs/parsers/hevc_picture_order.h"

namespace {

// Pictures whose counts later pictures are not counted from.
bool is_leading_or_unreferenced(uint8_t type)
{
    return (type >= kHevcRadlN && type <= kHevcRaslR) ||
           (type <= kHevcSubLayerNonReferenceLast && type % 2 == 0);
}

} // namespace

int64_t CHevcPictureOrder::next(const CHevcSliceHeader &slice, bool no_rasl_output)
{
    const int64_t max_lsb = int64_t{1} << slice.sps->log2_max_poc_lsb;
    const int64_t lsb = slice.poc_lsb;
    int64_t msb = 0;
    if (!(is_hevc_irap(slice.nal.type) && no_rasl_output)) {
        msb = previous_msb_;
        // The wrap that lands nearest the reference is taken. With max_lsb 16, lsb 1 after 14 adds
        // 16 and gives 17.
        if (lsb < previous_lsb_ && previous_lsb_ - lsb >= max_lsb / 2) {
            msb += max_lsb;
        } else if (lsb > previous_lsb_ && lsb - previous_lsb_ > max_lsb / 2) {
            msb -= max_lsb;
        }
    }
    if (slice.nal.temporal_id == 0 && !is_leading_or_unreferenced(slice.nal.type)) {
        previous_lsb_ = lsb;
        previous_msb_ = msb;
    }
    return msb + lsb;
}

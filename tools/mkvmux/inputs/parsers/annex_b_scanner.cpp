/*
 * Splits an H.264 or HEVC byte stream into NAL units. The constructor finds the first start code
 * and each next() call looks for the one after it, so position_ carries the scan from call to call
 * and bytes ahead of the first start code are passed over.
 */
#include "tools/mkvmux/inputs/parsers/annex_b_scanner.h"

namespace {

constexpr size_t kShortStartCode = 3;
constexpr uint8_t kH264TypeMask = 0x1F;
constexpr uint8_t kHevcTypeMask = 0x3F;

} // namespace

CNalScanner::CNalScanner(CByteView bytes, CNalSyntax syntax) : bytes_(bytes), syntax_(syntax)
{
    position_ = find_start_code(0);
}

size_t CNalScanner::find_start_code(size_t from) const
{
    const uint8_t *data = bytes_.data();
    for (size_t i = from; i + kShortStartCode <= bytes_.size(); ++i) {
        // A byte above 1 can be no part of 00 00 01, so together with the loop's ++i the scan
        // moves three positions on.
        if (data[i + 2] > 1) {
            i += 2; // neither of the next two positions can start 00 00 01
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i;
        }
    }
    return bytes_.size();
}

bool CNalScanner::next(CNalUnit &unit)
{
    while (position_ < bytes_.size()) {
        const size_t code = position_;
        const size_t begin = code + kShortStartCode;
        const size_t next_code = find_start_code(begin);
        size_t end = next_code;
        while (end > begin && bytes_.data()[end - 1] == 0) {
            --end; // trailing zeros, and the first zero of a 4-byte start code
        }
        position_ = next_code;
        if (end > begin) {
            const uint8_t header = bytes_.data()[begin];
            // In 00 00 00 01 65 the search matches at offset 1, so start_code becomes 0 and begin
            // 4.
            unit.start_code = (code > 0 && bytes_.data()[code - 1] == 0) ? code - 1 : code;
            unit.begin = begin;
            unit.end = end;
            unit.type = syntax_ == CNalSyntax::h264 ? header & kH264TypeMask
                                                    : (header >> 1) & kHevcTypeMask;
            return true;
        }
    }
    return false;
}

/*
 * Splits an Annex-B stream into NAL units on demand. The constructor finds the first start code;
 * each call of next() finds the one after it, which bounds the current unit and is where the
 * following call begins. position_ and zero_before_ carry this state between calls and must change
 * together.
 */
#include "tools/mkvmux/inputs/parsers/annex_b_scanner.h"

namespace {

constexpr size_t kShortStartCode = 3;
constexpr uint8_t kH264TypeMask = 0x1F;
constexpr uint8_t kHevcTypeMask = 0x3F;

} // namespace

CNalScanner::CNalScanner(IByteSource &source, ENalSyntax syntax) : source_(source), syntax_(syntax)
{
    position_ = find_start_code(0);
    zero_before_ = zero_before(position_);
}

bool CNalScanner::zero_before(uint64_t offset) const
{
    return offset > 0 && source_.bytes(offset - 1, 1).u8(0) == 0;
}

// The bytes the source holds are scanned as they are; more are read only
// when a start code may begin in the last two.
uint64_t CNalScanner::find_start_code(uint64_t from) const
{
    while (true) {
        const CByteView held = source_.bytes(from, kShortStartCode);
        if (held.size() < kShortStartCode) {
            return from + held.size();
        }
        const uint8_t *data = held.data();
        size_t i = 0;
        for (; i + kShortStartCode <= held.size(); ++i) {
            if (data[i + 2] > 1) {
                i += 2; // neither of the next two positions can start 00 00 01
                continue;
            }
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                return from + i;
            }
        }
        // Up to two bytes at the end of the held run are too few to test, so the search resumes
        // there and asks for more. Ten held bytes all above 1 move i through 0, 3, 6 and 9.
        from += i;
    }
}

CByteView CNalScanner::bytes_of(const CNalUnit &unit) const
{
    const size_t size = static_cast<size_t>(unit.end - unit.begin);
    // The source may hand out more than was asked for, so sub() trims to the unit; fewer bytes
    // make it throw.
    return source_.bytes(unit.begin, size).sub(0, size);
}

bool CNalScanner::next(CNalUnit &unit)
{
    while (!source_.ends_at(position_)) {
        // For 00 00 00 01 65 88 00 00 00 01, code is 1, begin 4, next_code 7, end 6 and the unit's
        // start_code 0.
        const uint64_t code = position_;
        const uint64_t begin = code + kShortStartCode;
        const uint64_t next_code = find_start_code(begin);
        uint64_t end = next_code;
        const CByteView held = source_.bytes(begin, static_cast<size_t>(next_code - begin));
        while (end > begin && held.data()[end - 1 - begin] == 0) {
            --end; // trailing zeros, and the first zero of a 4-byte start code
        }
        const bool four_byte_code = zero_before_;
        zero_before_ = next_code > begin && held.data()[next_code - 1 - begin] == 0;
        position_ = next_code;
        if (end > begin) {
            const uint8_t header = held.u8(0);
            unit.start_code = four_byte_code ? code - 1 : code;
            unit.begin = begin;
            unit.end = end;
            unit.type = syntax_ == ENalSyntax::h264 ? header & kH264TypeMask
                                                    : (header >> 1) & kHevcTypeMask;
            return true;
        }
    }
    return false;
}

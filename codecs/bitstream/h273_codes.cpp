#include "codecs/bitstream/h273_codes.h"

#include <cstddef>

namespace {

// Each field's defined codes as ranges [first, last].
struct CCodeRange {
    uint64_t first;
    uint64_t last;
};

// ColourPrimaries: BT.709 (1), unspecified (2), BT.470 M (4), BT.470 B/G
// (5), SMPTE 170M (6), SMPTE 240M (7), film (8), BT.2020 (9), SMPTE ST
// 428-1 (10), SMPTE RP 431-2 (11), SMPTE EG 432-1 (12), EBU Tech. 3213-E
// (22).
constexpr CCodeRange kPrimaries[] = {{1, 2}, {4, 12}, {22, 22}};
// TransferCharacteristics: BT.709 (1), unspecified (2), then 4 (BT.470 M)
// to 18 (ARIB STD-B67, HLG), with 16 SMPTE ST 2084 (PQ).
constexpr CCodeRange kTransfer[] = {{1, 2}, {4, 18}};
// MatrixCoefficients: identity (0), BT.709 (1), unspecified (2), then 4
// (FCC) to 14 (ICtCp).
constexpr CCodeRange kMatrix[] = {{0, 2}, {4, 14}};

template <size_t N> bool in_ranges(const CCodeRange (&ranges)[N], uint64_t code)
{
    for (const CCodeRange &range : ranges) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

} // namespace

bool is_h273_code(EH273Field field, uint64_t code)
{
    switch (field) {
    case EH273Field::primaries:
        return in_ranges(kPrimaries, code);
    case EH273Field::transfer:
        return in_ranges(kTransfer, code);
    case EH273Field::matrix:
        return in_ranges(kMatrix, code);
    }
    return false;
}

const char *h273_field_name(EH273Field field)
{
    switch (field) {
    case EH273Field::primaries:
        return "colour primaries";
    case EH273Field::transfer:
        return "transfer characteristics";
    case EH273Field::matrix:
        return "matrix coefficients";
    }
    return "";
}

std::optional<uint64_t> stated_h273_code(EH273Field field, uint64_t code)
{
    if (code == kH273Unspecified || !is_h273_code(field, code)) {
        return std::nullopt;
    }
    return code;
}

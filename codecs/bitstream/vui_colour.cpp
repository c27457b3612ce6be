/*
 * Turns the parsed start of an H.264 or HEVC VUI, with the chroma format and bit depth of the
 * parameter set, into a CVideoColour. vui_colour first decides whether the VUI says anything about
 * colour, then fills in depth, subsampling, siting and the H.273 codes in turn. A value that is
 * out of range or not stated leaves its field as CVideoColour starts it, so one odd field doesn't
 * discard the rest.
 */
#include "codecs/bitstream/vui_colour.h"

#include "codecs/bitstream/h273_codes.h"

namespace {

constexpr uint32_t kChromaFormat420 = 1;
constexpr uint32_t kChromaFormat422 = 2;
constexpr uint32_t kChromaFormat444 = 3;
constexpr uint64_t kBaseBitDepth = 8;
constexpr uint32_t kMaxBitDepthMinus8 = 8; // 16 bits

// Where chroma_sample_loc_type 0 to 5 puts a 4:2:0 picture's chroma
// samples: left or between the luma columns, top, between the rows or
// bottom (which the Colour element does not name); 0 for unknown.
struct CSiting {
    uint64_t horizontal;
    uint64_t vertical;
};
// Indexed directly by chroma_sample_loc_type, so the order of the rows matters and the caller must
// check the range first.
constexpr CSiting kSitings[kVuiMaxChromaLocation + 1] = {
    {kChromaSitingCollocated, kChromaSitingHalf},
    {kChromaSitingHalf, kChromaSitingHalf},
    {kChromaSitingCollocated, kChromaSitingCollocated},
    {kChromaSitingHalf, kChromaSitingCollocated},
    {kChromaSitingCollocated, 0},
    {kChromaSitingHalf, 0}};

void add_siting(uint32_t location, CVideoColour &colour)
{
    if (location > kVuiMaxChromaLocation) {
        return;
    }
    colour.chroma_siting_horz = kSitings[location].horizontal;
    // Types 4 and 5 have a vertical 0 here. They set the horizontal siting alone, and
    // chroma_siting_vert stays untouched.
    if (kSitings[location].vertical != 0) {
        colour.chroma_siting_vert = kSitings[location].vertical;
    }
}

} // namespace

void add_chroma_subsampling(uint32_t chroma_format_idc, CVideoColour &colour)
{
    // Each value is a power of two by which chroma is reduced: 4:2:2 halves the width but keeps
    // the height, hence 1 and 0. Monochrome and unknown formats leave both fields alone.
    switch (chroma_format_idc) {
    case kChromaFormat420:
        colour.chroma_subsampling_horz = 1;
        colour.chroma_subsampling_vert = 1;
        break;
    case kChromaFormat422:
        colour.chroma_subsampling_horz = 1;
        colour.chroma_subsampling_vert = 0;
        break;
    case kChromaFormat444:
        colour.chroma_subsampling_horz = 0;
        colour.chroma_subsampling_vert = 0;
        break;
    default:
        break;
    }
}

std::optional<CVideoColour> vui_colour(const CVuiStart &vui, uint32_t chroma_format_idc,
                                       uint32_t bit_depth_luma_minus8)
{
    if (!vui.video_signal_type && !vui.chroma_location) {
        return std::nullopt;
    }
    CVideoColour colour;
    // A depth of 2 here means 10 bits. Above 8 the value is left out rather than stored, which
    // also keeps a damaged number out of the track header.
    if (bit_depth_luma_minus8 <= kMaxBitDepthMinus8) {
        colour.bits_per_channel = kBaseBitDepth + bit_depth_luma_minus8;
    }
    add_chroma_subsampling(chroma_format_idc, colour);
    // The location types describe 4:2:0 sampling, so they are ignored for other formats. The top
    // field's type stands for the whole picture.
    if (vui.chroma_location && chroma_format_idc == kChromaFormat420) {
        add_siting(vui.chroma_sample_loc_type_top_field, colour);
    }
    if (vui.video_signal_type) {
        colour.range = vui.full_range ? kColourRangeFull : kColourRangeBroadcast;
        colour.primaries = stated_h273_code(EH273Field::primaries, vui.colour_primaries);
        colour.transfer_characteristics =
            stated_h273_code(EH273Field::transfer, vui.transfer_characteristics);
        colour.matrix_coefficients = stated_h273_code(EH273Field::matrix, vui.matrix_coefficients);
    }
    return colour;
}

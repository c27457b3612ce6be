// What a colour read from arbitrary bytes may hold: only codes ITU-T H.273
// defines, the Colour element's ranges and siting codes, chromaticities
// from 0 to 1, luminances from 0 with the smallest not above the largest.
#ifndef MATROSKAENC_FUZZ_COLOUR_CHECK_H
#define MATROSKAENC_FUZZ_COLOUR_CHECK_H

#include <optional>

#include "codecs/bitstream/colour_fields.h"
#include "codecs/bitstream/h273_codes.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/video_colour.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

inline void check_chromaticity(double value)
{
    FUZZ_CHECK(value >= 0.0 && value <= 1.0);
}

inline void check_colour(const CVideoColour &colour)
{
    FUZZ_CHECK(!colour.primaries || is_h273_code(EH273Field::primaries, *colour.primaries));
    FUZZ_CHECK(!colour.transfer_characteristics ||
               is_h273_code(EH273Field::transfer, *colour.transfer_characteristics));
    FUZZ_CHECK(!colour.matrix_coefficients ||
               is_h273_code(EH273Field::matrix, *colour.matrix_coefficients));
    FUZZ_CHECK(!colour.range || *colour.range == kColourRangeBroadcast ||
               *colour.range == kColourRangeFull);
    FUZZ_CHECK(!colour.bits_per_channel ||
               (*colour.bits_per_channel >= 1 && *colour.bits_per_channel <= 16));
    FUZZ_CHECK(!colour.chroma_subsampling_horz || *colour.chroma_subsampling_horz <= 1);
    FUZZ_CHECK(!colour.chroma_subsampling_vert || *colour.chroma_subsampling_vert <= 1);
    FUZZ_CHECK(!colour.chroma_siting_horz || *colour.chroma_siting_horz <= kChromaSitingHalf);
    FUZZ_CHECK(!colour.chroma_siting_vert || *colour.chroma_siting_vert <= kChromaSitingHalf);
    FUZZ_CHECK(!colour.max_cll || *colour.max_cll <= 0xFFFF);
    FUZZ_CHECK(!colour.max_fall || *colour.max_fall <= 0xFFFF);
    if (const auto &p = colour.mastering_primaries) {
        for (const double value : {p->red_x, p->red_y, p->green_x, p->green_y, p->blue_x, p->blue_y,
                                   p->white_x, p->white_y}) {
            check_chromaticity(value);
        }
    }
    if (const auto &l = colour.mastering_luminance) {
        FUZZ_CHECK(l->min >= 0.0 && l->min <= l->max);
    }
}

// Runs a codec's colour reader over an exactly sized copy of bytes as a
// video stream's configuration; what it finds must be a colour the
// Colour element can hold, and it may refuse only with a CCodecError.
inline void check_colour_reader(ColourReader read, const uint8_t *bytes, size_t size)
{
    const CHeapBytes copy(bytes, size);
    HostCodecContext codec{};
    codec.codec_config = copy.data();
    codec.codec_config_size = static_cast<int32_t>(copy.size());
    try {
        const std::optional<CVideoColour> colour = read(codec);
        if (colour) {
            check_colour(*colour);
        }
    } catch (const CCodecError &) {
    }
}

} // namespace fuzz

#endif

// What a video stream states of its colour: the fields of a track's Colour
// element, with the ITU-T H.273 codes of its primaries, transfer
// characteristics and matrix, and the HDR metadata of its mastering display
// and light levels. Each field is written only when it is known.
#ifndef MATROSKAENC_CODECS_BITSTREAM_COLOUR_FIELDS_H
#define MATROSKAENC_CODECS_BITSTREAM_COLOUR_FIELDS_H

#include <cstdint>
#include <optional>

// Range: the Colour element's codes.
constexpr uint64_t kColourRangeBroadcast = 1; // limited ("studio", "TV") range
constexpr uint64_t kColourRangeFull = 2;
// ChromaSitingHorz and ChromaSitingVert.
constexpr uint64_t kChromaSitingCollocated = 1; // left (horizontally), top (vertically)
constexpr uint64_t kChromaSitingHalf = 2;

// The CIE 1931 chromaticities of a mastering display.
struct CMasteringPrimaries {
    double red_x = 0.0, red_y = 0.0;
    double green_x = 0.0, green_y = 0.0;
    double blue_x = 0.0, blue_y = 0.0;
    double white_x = 0.0, white_y = 0.0;
};

// Its luminance, in cd/m².
struct CMasteringLuminance {
    double max = 0.0;
    double min = 0.0;
};

struct CVideoColour {
    std::optional<uint64_t> matrix_coefficients; // H.273 MatrixCoefficients
    std::optional<uint64_t> bits_per_channel;
    std::optional<uint64_t> chroma_subsampling_horz; // 4:2:0: 1 and 1
    std::optional<uint64_t> chroma_subsampling_vert;
    std::optional<uint64_t> chroma_siting_horz;
    std::optional<uint64_t> chroma_siting_vert;
    std::optional<uint64_t> range;
    std::optional<uint64_t> transfer_characteristics; // H.273 TransferCharacteristics
    std::optional<uint64_t> primaries;                // H.273 ColourPrimaries
    std::optional<uint64_t> max_cll;                  // cd/m²
    std::optional<uint64_t> max_fall;                 // cd/m²
    std::optional<CMasteringPrimaries> mastering_primaries;
    std::optional<CMasteringLuminance> mastering_luminance;

    // True when no field is known.
    bool empty() const
    {
        return !matrix_coefficients && !bits_per_channel && !chroma_subsampling_horz &&
               !chroma_subsampling_vert && !chroma_siting_horz && !chroma_siting_vert && !range &&
               !transfer_characteristics && !primaries && !max_cll && !max_fall &&
               !mastering_primaries && !mastering_luminance;
    }

    // Every field `over` knows replaces this one's.
    void overlay(const CVideoColour &over)
    {
        take(matrix_coefficients, over.matrix_coefficients);
        take(bits_per_channel, over.bits_per_channel);
        take(chroma_subsampling_horz, over.chroma_subsampling_horz);
        take(chroma_subsampling_vert, over.chroma_subsampling_vert);
        take(chroma_siting_horz, over.chroma_siting_horz);
        take(chroma_siting_vert, over.chroma_siting_vert);
        take(range, over.range);
        take(transfer_characteristics, over.transfer_characteristics);
        take(primaries, over.primaries);
        take(max_cll, over.max_cll);
        take(max_fall, over.max_fall);
        take(mastering_primaries, over.mastering_primaries);
        take(mastering_luminance, over.mastering_luminance);
    }

  private:
    template <typename T> static void take(std::optional<T> &field, const std::optional<T> &over)
    {
        if (over) {
            field = over;
        }
    }
};

// base with the fields over knows in place of its own; nothing when
// neither is given.
inline std::optional<CVideoColour> overlaid(std::optional<CVideoColour> base,
                                            const std::optional<CVideoColour> &over)
{
    if (!over) {
        return base;
    }
    if (!base) {
        return over;
    }
    base->overlay(*over);
    return base;
}

#endif

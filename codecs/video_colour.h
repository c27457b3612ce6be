// The slot for a video codec's colour: what the Colour element of its
// track entry holds, read from the stream's configuration. No codec fills
// it yet; a codec row names its reader.
#ifndef MATROSKAENC_CODECS_VIDEO_COLOUR_H
#define MATROSKAENC_CODECS_VIDEO_COLOUR_H

#include <cstdint>
#include <optional>

#include "matroskaenc/host_records.h"

// Colour fields with the ITU-T H.273 codes the Colour element takes;
// each is written only when given.
struct CVideoColour {
    std::optional<uint64_t> matrix_coefficients;
    std::optional<uint64_t> bits_per_channel;
    std::optional<uint64_t> range; // 1 broadcast, 2 full
    std::optional<uint64_t> transfer_characteristics;
    std::optional<uint64_t> primaries;
};

// The colour a stream's configuration states; nothing when it states none.
// Raises a CCodecError when the configuration cannot be read.
using ColourReader = std::optional<CVideoColour> (*)(const HostCodecContext &codec);

#endif

// The HDR metadata of H.264 and HEVC SEI messages: the mastering display
// colour volume (payload type 137) and the content light level (144), as
// an encoder writes them before the first picture (x265's
// --master-display and --max-cll).
#ifndef MATROSKAENC_CODECS_BITSTREAM_HDR_SEI_H
#define MATROSKAENC_CODECS_BITSTREAM_HDR_SEI_H

#include <cstddef>
#include <cstdint>

#include "codecs/bitstream/colour_fields.h"

constexpr uint32_t kSeiMasteringDisplayColourVolume = 137;
constexpr uint32_t kSeiContentLightLevel = 144;
// The units of its values (and of x265's --master-display): chromaticities
// in 0.00002 (50000 is 1), luminances in 0.0001 cd/m².
constexpr uint32_t kSeiMaxChromaticity = 50000;
constexpr double kSeiChromaticitiesPerUnit = 50000.0;
constexpr double kSeiLuminancesPerCandela = 10000.0;

// Reads the messages of an SEI NAL unit (its header of header_size bytes,
// 1 for H.264, 2 for HEVC, and emulation-prevention bytes in place) into
// colour: the mastering display's primaries and luminance, MaxCLL and
// MaxFALL. Other messages, and one whose values the standard does not
// allow, are passed over; the walk ends where the unit does. True when the
// unit held one of them.
bool read_hdr_sei(const uint8_t *nal, size_t size, size_t header_size, CVideoColour &colour);

#endif

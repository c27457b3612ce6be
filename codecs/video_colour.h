// The colour a video codec's configuration states: what the Colour element
// of its track entry holds (codecs/bitstream/colour_fields.h). A codec row
// names its reader.
#ifndef MATROSKAENC_CODECS_VIDEO_COLOUR_H
#define MATROSKAENC_CODECS_VIDEO_COLOUR_H

#include <optional>

#include "codecs/bitstream/colour_fields.h"
#include "matroskaenc/host_records.h"

// The colour a stream's configuration states; nothing when it describes
// none of its own (no colour description, range, chroma location or HDR
// metadata: a stream of the codec's defaults). A configuration the reader
// cannot read raises a CCodecError; the configuration builder says what is
// wrong with it.
using ColourReader = std::optional<CVideoColour> (*)(const HostCodecContext &codec);

// The readers.
// AV1: the sequence header's color_config (bit depth, chroma subsampling
// and sample position, range, colour description) and the HDR metadata
// OBUs of a configuration record's configOBUs or of the OBUs given.
std::optional<CVideoColour> read_av1_colour(const HostCodecContext &codec);
// HEVC: the first SPS's bit depth, chroma format and VUI, and the prefix
// SEI of an Annex-B configuration or of a record's arrays.
std::optional<CVideoColour> read_hevc_colour(const HostCodecContext &codec);
// H.264: the first SPS's bit depth, chroma format and VUI, and the SEI of
// an Annex-B configuration.
std::optional<CVideoColour> read_avc_colour(const HostCodecContext &codec);
// VP9: a VP codec configuration record's bit depth, chroma subsampling,
// range and colour description; a codec-feature list states no colour.
std::optional<CVideoColour> read_vp9_colour(const HostCodecContext &codec);

#endif

// The Colour element of each stream: what its configuration states (its
// codec row's colour reader), with the host's colour keys over it.
#ifndef MATROSKAENC_HEADER_STREAM_COLOURS_H
#define MATROSKAENC_HEADER_STREAM_COLOURS_H

#include <optional>
#include <vector>

#include "codecs/bitstream/colour_fields.h"
#include "matroskaenc/host_records.h"

// One per stream, in stream order; nothing for a stream without colour.
using CStreamColours = std::vector<std::optional<CVideoColour>>;

// Read before anything is written, as the EBML head's version depends on
// them. A malformed colour key raises its report (header/colour_keys.h); a
// configuration the reader cannot read gives no colour, and its builder
// reports what is wrong with it when the track entry is built. Empty for
// an output of more streams than a file carries (refused with the tracks).
CStreamColours read_stream_colours(const HostFormatContext &context);

// True when a stream has a Colour element (of DocTypeVersion 4).
bool has_colour(const CStreamColours &colours);

#endif

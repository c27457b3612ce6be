// The colour fields a host gives in a video stream's metadata
// (matroskaenc/colour_metadata.h), each checked.
#ifndef MATROSKAENC_HEADER_COLOUR_KEYS_H
#define MATROSKAENC_HEADER_COLOUR_KEYS_H

#include <cstdint>
#include <optional>

#include "codecs/bitstream/colour_fields.h"
#include "matroskaenc/host_records.h"

// The fields of the stream's colour keys; nothing when it has none. A
// malformed value, a code ITU-T H.273 reserves, or a colour key of a stream
// that is not video raises a report naming the stream (index), the key and
// the value.
std::optional<CVideoColour> read_colour_keys(const HostStream &stream, uint32_t index);

#endif

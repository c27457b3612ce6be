// The Colour element of a video track: its known fields, and the
// MasteringMetadata of a mastering display.
#ifndef MATROSKAENC_HEADER_COLOUR_ELEMENT_H
#define MATROSKAENC_HEADER_COLOUR_ELEMENT_H

#include <matroska/KaxTracks.h>

#include "codecs/bitstream/colour_fields.h"

// Appends the Colour element to video; nothing for a colour without fields.
void add_colour(libmatroska::KaxTrackVideo &video, const CVideoColour &colour);

#endif

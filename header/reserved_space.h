// The space the head leaves for what only the trailer can write: the main
// seek head, and the Cues when they fit. Of the reserved space a host asks
// for, the first kHeadReservedSpace bytes follow the segment header (the
// seek head and small Cues go there); the rest is a room behind the head's
// other elements, right before the first cluster, so that Info and Tracks
// stay near the file's start however much room the Cues need (players find
// Info by reading the first few KiB).
#ifndef MATROSKAENC_HEADER_RESERVED_SPACE_H
#define MATROSKAENC_HEADER_RESERVED_SPACE_H

#include <cstddef>
#include <cstdint>

#include <ebml/IOCallback.h>

#include "header/segment_layout.h"

// Data bytes of the Void behind the segment header.
constexpr uint64_t kHeadReservedSpace = 4096;

// Writes a Void of `data_size` zero data bytes at the output's position and
// returns the bytes of its head.
size_t write_void(libebml::IOCallback &io, uint64_t data_size);

// Writes the Void behind the segment header and notes it in `layout`.
void write_head_space(libebml::IOCallback &io, uint64_t reserved_space, CSegmentLayout &layout);

// Writes the room for the Cues beyond the head's space, when the host asked
// for more than that, and notes it in `layout`.
void write_cue_room(libebml::IOCallback &io, uint64_t reserved_space, CSegmentLayout &layout);

#endif

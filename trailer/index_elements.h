// The index elements the trailer writes, rendered by hand from their
// compact forms: the Cues, the seek heads and the Voids that fill the rest
// of the space reserved for the main seek head and the Cues. Nothing here allocates;
// long elements go out in batches from a buffer on the stack.
#ifndef MATROSKAENC_TRAILER_INDEX_ELEMENTS_H
#define MATROSKAENC_TRAILER_INDEX_ELEMENTS_H

#include <cstddef>
#include <cstdint>

#include <ebml/IOCallback.h>

#include "packets/cue_list.h"
#include "packets/position_list.h"

struct CSeekEntry {
    uint32_t id = 0;       // the element's ID
    uint64_t position = 0; // segment-relative
};

// Bytes of the Cues element holding the sorted `cues`.
uint64_t cues_size(CCueList &cues) noexcept;
// Bytes of a seek head of `count` entries.
uint64_t seek_head_size(const CSeekEntry *entries, size_t count) noexcept;
// Whether `used` of `size` bytes leaves nothing or room for a Void.
bool leaves_room_for_void(uint64_t used, uint64_t size) noexcept;
// Renders the head of a Void that is `size` bytes in all (at least 2) and
// returns the head's bytes; its data are whatever follows.
size_t render_void_head(uint8_t *head, uint64_t size) noexcept;

// Writes the Cues element holding the sorted `cues`, in their order.
void write_cues(libebml::IOCallback &io, CCueList &cues) noexcept;

// Writes a seek head listing one cluster per position.
void write_cluster_seek_head(libebml::IOCallback &io,
                             const CPositionList &cluster_positions) noexcept;

// Renders a seek head of `count` entries into `out`, which has room for
// seek_head_size() bytes, and returns that size.
size_t render_seek_head(const CSeekEntry *entries, size_t count, uint8_t *out) noexcept;

#endif

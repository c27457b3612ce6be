// The index elements the trailer writes, rendered by hand from their
// compact forms: the Cues, the seek heads and the Void that fills the rest
// of the space reserved for the main seek head. Nothing here allocates;
// long elements go out in batches from a buffer on the stack.
#ifndef MATROSKAENC_TRAILER_INDEX_ELEMENTS_H
#define MATROSKAENC_TRAILER_INDEX_ELEMENTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ebml/IOCallback.h>

#include "packets/cue_list.h"

struct CSeekEntry {
    uint32_t id = 0;       // the element's ID
    uint64_t position = 0; // segment-relative
};

// Writes the Cues element holding `points`, in their order.
void write_cues(libebml::IOCallback &io, const std::vector<CCuePoint> &points) noexcept;

// Writes a seek head listing one cluster per position.
void write_cluster_seek_head(libebml::IOCallback &io,
                             const std::vector<uint64_t> &cluster_positions) noexcept;

// Renders a seek head of `count` entries followed by a Void into the `size`
// bytes at `space`, which it fills exactly. False, with `space` untouched,
// when the seek head does not fit or leaves a single byte, too little for a
// Void.
bool render_seek_head_and_void(const CSeekEntry *entries, size_t count, uint8_t *space,
                               size_t size) noexcept;

#endif

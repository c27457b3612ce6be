// The statistics tags the trailer adds to every track (metadata_keys.h):
// one Tag per track of its bit rate, duration, block count and payload
// bytes and of which program wrote them when, rendered with the host's
// Tag elements into the room the head left, so that Tags and the Void
// after them are rewritten in place in one write. Nothing here allocates.
#ifndef MATROSKAENC_TRAILER_STATISTICS_TAGS_H
#define MATROSKAENC_TRAILER_STATISTICS_TAGS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "header/tags.h"
#include "header/track_table.h"
#include "packets/track_statistics.h"

// Bytes the statistics Tags of the tracks take at most.
uint64_t statistics_tags_room(const CTrackTable &tracks) noexcept;

// Renders the region of `tags` into its scratch room: Tags holding the
// host's Tag elements and the tracks' statistics (`statistics` in stream
// order, written at `now`, seconds since 1970), then a Void over the rest.
// Returns the bytes rendered: the region's size, or 0 when the head left
// no room.
size_t render_tags_with_statistics(CHeadTags &tags, const CTrackTable &tracks,
                                   const std::vector<CTrackStatistics> &statistics,
                                   int64_t now) noexcept;

#endif

// The end of the file: the last cluster closed, the cue index and the
// cluster seek head after it, the statistics tags with the head's Tags,
// the main seek head in the space reserved for it, and the Duration and
// the segment size in place.
#ifndef MATROSKAENC_TRAILER_TRAILER_H
#define MATROSKAENC_TRAILER_TRAILER_H

#include <ebml/IOCallback.h>

#include "header/doc_kind.h"
#include "header/segment_layout.h"
#include "header/tags.h"
#include "packets/packet_writer.h"

// Finishes the file. On an output that cannot seek only the last cluster is
// closed: a stream ends with its last cluster, and nothing can go back to
// the head. Allocates nothing, so it cannot fail half-way.
void write_trailer_elements(libebml::IOCallback &io, const CSegmentLayout &layout,
                            CPacketWriter &packets, CHeadTags &tags, EDocKind kind,
                            bool seekable) noexcept;

#endif

// Where the file's head put the elements that the seek heads list and that
// the trailer patches in place: absolute file offsets, from the head's own
// writes.
#ifndef MATROSKAENC_HEADER_SEGMENT_LAYOUT_H
#define MATROSKAENC_HEADER_SEGMENT_LAYOUT_H

#include <cstdint>
#include <optional>

struct CSegmentLayout {
    uint64_t doc_type_version_position = 0; // the EBML head's DocTypeVersion value byte
    uint64_t doc_type_version = 0;          // as the head declared it
    uint64_t segment_position = 0;          // the Segment's ID
    uint64_t data_start = 0;                // the first byte of the segment's data
    uint64_t placeholder_position = 0;      // the Void reserved for the seek head and Cues
    uint64_t placeholder_size = 0;          // its bytes, head included
    uint64_t info_position = 0;
    std::optional<uint64_t> duration_position;    // absent when Info has no Duration
    std::optional<uint64_t> tracks_position;      // absent when no Tracks were written
    std::optional<uint64_t> chapters_position;    // absent when no Chapters were written
    std::optional<uint64_t> attachments_position; // absent without attachments
    uint64_t cue_room_position = 0;  // the Void reserved for the Cues before the first cluster
    uint64_t cue_room_size = 0;      // its bytes, head included; 0 when there is none
    uint64_t cue_room_head_size = 0; // the bytes of its head

    // An element's position as seek heads and cue points give it: from the
    // start of the segment's data.
    uint64_t relative(uint64_t position) const { return position - data_start; }
};

#endif

// The cue points, kept compact until the trailer writes them (which blocks
// become cue points is the cue rule's to say: packets/cue_rule.h).
//
// How they are kept: one record per point in chunks of a fixed size
// (packets/chunked_bytes.h), in the order they were added. A record holds
// its time and cluster position as differences from the last point of its
// track (modulo 2^64, so that every value comes back exact), a
// CueRelativePosition or CueDuration only when it has one, each in a
// variable-length integer: a key frame a second in clusters of a few
// kilobytes takes 5 bytes. A track's points come out in the order they are
// written while its times do not go back; a point that would break that
// order is kept whole beside them, and the trailer merges both.
#ifndef MATROSKAENC_PACKETS_CUE_LIST_H
#define MATROSKAENC_PACKETS_CUE_LIST_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "header/track_table.h"
#include "packets/chunked_bytes.h"

// Which video key frames the Cues index.
enum class ECuePoints {
    key_frames, // every one
    clusters,   // those that start a cluster the key-frame rule opened (or the first)
};

// Where a block went: its cluster's segment-relative position and the
// block's own position from the first byte of the cluster's data.
struct CBlockPlace {
    uint64_t cluster_position = 0;
    uint64_t relative_position = 0;
    bool first_in_cluster = false;
};

struct CCuePoint {
    uint64_t time = 0;             // CueTime, in timecode units
    uint64_t track = 0;            // CueTrack
    uint64_t cluster_position = 0; // CueClusterPosition, segment-relative
    uint64_t relative_position =
        0;                 // CueRelativePosition; 0: not written (the cluster's first block)
    uint64_t duration = 0; // CueDuration; 0: not written
};

class CCueList {
  public:
    explicit CCueList(const CTrackTable &tracks);

    // Adds a cue point (`duration` 0: none); throws std::bad_alloc, adding
    // nothing, when there is no room for it.
    void add(int64_t pts, const CTrack &track, const CBlockPlace &place, uint64_t duration = 0);

    bool empty() const { return count_ == 0; }
    // True when a point carries an element of DocTypeVersion 4
    // (CueRelativePosition or CueDuration).
    bool needs_version_4() const { return needs_version_4_; }
    // Puts the points in the order they are written: by time, then track,
    // then place in the file (which is the order their blocks were added).
    void sort() noexcept;
    // Calls visit(point) for every point, in that order once sorted.
    // Allocates nothing.
    template <typename Visit> void for_each(Visit visit)
    {
        rewind();
        CCuePoint point;
        while (next(point)) {
            visit(static_cast<const CCuePoint &>(point));
        }
    }

  private:
    // What the list keeps of one track: its last point, and where its
    // reading stands.
    struct CTrackCues {
        uint64_t number = 0;
        bool holds = false; // a point of the track is in the records
        CCuePoint last;     // the last of them: the next record's differences are from it
        CChunkedBytes::CReader reader;
        CCuePoint upcoming;        // the next point of the track to write
        bool has_upcoming = false; // ... if any is left
    };

    size_t slot_of(uint64_t number) const;
    void add_record(size_t slot, const CCuePoint &point);
    void rewind() noexcept;
    void read_next(size_t slot) noexcept;
    bool next(CCuePoint &point) noexcept;

    bool needs_version_4_ = false;
    size_t count_ = 0;
    std::vector<CTrackCues> tracks_; // one per track table entry
    CChunkedBytes records_;          // the points in the order added, but those kept apart
    std::deque<CCuePoint> apart_;    // those kept whole
    size_t next_apart_ = 0;          // reading
};

#endif

// The cue points, kept compact until the trailer writes them. Which blocks
// become cue points: video key frames; in an output without video, the
// first block of the lowest-numbered audio track in every cluster, so that
// a reader can seek audio-only files too; every block of a track that is
// indexed whole (WebVTT cues, each with its duration). Asked for one cue
// point per cluster, only the key frames that open a cluster are indexed.
#ifndef MATROSKAENC_PACKETS_CUE_LIST_H
#define MATROSKAENC_PACKETS_CUE_LIST_H

#include <cstdint>
#include <optional>
#include <vector>

#include "header/track_table.h"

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
    // `enabled` false keeps no cue points (an output that cannot seek has
    // nowhere to put them).
    CCueList(const CTrackTable &tracks, bool enabled, ECuePoints which);

    // Whether a block of `track` at `pts`, placed at `place`, is a cue point;
    // `starts_key_frame_cluster` when it is the key frame its cluster was
    // opened for.
    bool wants(const CTrack &track, bool key_frame, int64_t pts, const CBlockPlace &place,
               bool starts_key_frame_cluster) const;
    // Adds a cue point (`duration` 0: none); throws std::bad_alloc, adding
    // nothing, when there is no room for it.
    void add(int64_t pts, const CTrack &track, const CBlockPlace &place, uint64_t duration = 0);

    bool empty() const { return points_.empty(); }
    // True when a point carries an element of DocTypeVersion 4
    // (CueRelativePosition or CueDuration).
    bool needs_version_4() const { return needs_version_4_; }
    // Puts the points in the order they are written: by time, then track.
    void sort();
    const std::vector<CCuePoint> &points() const { return points_; }

  private:
    bool enabled_;
    ECuePoints which_;
    std::optional<uint64_t> audio_track_; // indexed when there is no video
    std::optional<uint64_t> last_indexed_cluster_;
    bool needs_version_4_ = false;
    std::vector<CCuePoint> points_;
};

#endif

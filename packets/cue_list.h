// The cue points, kept compact (three numbers each) until the trailer
// writes them. Which blocks become cue points: video key frames; in an
// output without video, the first block of the lowest-numbered audio track
// in every cluster, so that a reader can seek audio-only files too.
#ifndef MATROSKAENC_PACKETS_CUE_LIST_H
#define MATROSKAENC_PACKETS_CUE_LIST_H

#include <cstdint>
#include <optional>
#include <vector>

#include "header/track_table.h"

struct CCuePoint {
    uint64_t time = 0;             // CueTime, in timecode units
    uint64_t track = 0;            // CueTrack
    uint64_t cluster_position = 0; // CueClusterPosition, segment-relative
};

class CCueList {
  public:
    // `enabled` false keeps no cue points (an output that cannot seek has
    // nowhere to put them).
    CCueList(const CTrackTable &tracks, bool enabled);

    // Whether a block of `track` at `pts` in the cluster at
    // `cluster_position` is a cue point.
    bool wants(const CTrack &track, bool key_frame, int64_t pts, uint64_t cluster_position) const;
    // Adds a cue point; throws std::bad_alloc, adding nothing, when there
    // is no room for it.
    void add(int64_t pts, const CTrack &track, uint64_t cluster_position);

    bool empty() const { return points_.empty(); }
    // Puts the points in the order they are written: by time, then track.
    void sort();
    const std::vector<CCuePoint> &points() const { return points_; }

  private:
    bool enabled_;
    std::optional<uint64_t> audio_track_; // indexed when there is no video
    std::optional<uint64_t> last_indexed_cluster_;
    std::vector<CCuePoint> points_;
};

#endif

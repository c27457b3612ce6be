// When a new cluster starts, and at which timecode.
//
// In an output with video, a key frame of the first video track opens a
// new cluster, so that every cluster a player seeks to, or a MediaSource
// takes as a media segment, starts where decoding can start. Key frames
// less than kMinKeyFrameClusterSpanMs after the last cluster a key frame
// opened share its cluster, and a key frame stays in the open cluster while
// that cluster holds no frame of the track yet (the first cluster).
//
// Fallback, for long groups of pictures and outputs without video: once
// the open cluster spans more than kClusterTimeSpanMs or holds more than
// kClusterByteLimit counted bytes, the next packet that starts where no
// other track's frame is still running opens the next cluster; a packet
// that cannot be given a 16-bit offset from the open cluster's timecode
// opens one at once.
//
// The new cluster's timecode: the packet's time, lowered to the end of any
// other audio or video track's last frame that ends before it (within
// kLateTrackWindowMs, and not before the open cluster's timecode).
// Such a track's next frame, which a host interleaving by decode time hands
// over after a key frame it precedes, then still lies at or after the
// cluster's timecode: no block has a negative offset, and no cluster starts
// before the end of the same track's last frame in the previous cluster.
#ifndef MATROSKAENC_PACKETS_CLUSTER_RULE_H
#define MATROSKAENC_PACKETS_CLUSTER_RULE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "header/track_table.h"

// The shortest span of a cluster that a key frame opened, before another
// key frame opens the next one.
constexpr int64_t kMinKeyFrameClusterSpanMs = 1000;
// How far behind a packet another track's end may lie and still be waited
// for by the new cluster's timecode.
constexpr int64_t kLateTrackWindowMs = 1000;

// A packet about to be written.
struct CPacketPlacement {
    size_t track_index = 0;
    int64_t pts = 0;
    int32_t size = 0;
    bool key_frame = false;
};

// What the rule says of it.
struct CClusterDecision {
    bool opens_cluster = false;
    int64_t timecode = 0;      // of the new cluster
    bool by_key_frame = false; // the key-frame rule opened it
};

class CClusterRule {
  public:
    explicit CClusterRule(const CTrackTable &tracks);

    // Whether the packet opens a new cluster; `timecode` and
    // `counted_bytes` are the open cluster's (the packet's own bytes
    // counted). Changes nothing.
    CClusterDecision place(const CPacketPlacement &packet, int64_t timecode,
                           int64_t counted_bytes) const;
    // Whether the packet, so placed, is the key frame a key-frame cluster
    // starts with: one the key-frame rule opened, or the first cluster.
    bool starts_key_frame_cluster(const CPacketPlacement &packet,
                                  const CClusterDecision &decision) const;
    // Records the decision taken and the block written for the packet,
    // which ends at `end`. Allocates nothing.
    void record(const CPacketPlacement &packet, const CClusterDecision &decision, int64_t end);

  private:
    bool opens_group(const CPacketPlacement &packet) const;
    bool key_frame_opens(const CPacketPlacement &packet) const;
    bool runs_into(const CPacketPlacement &packet) const;
    int64_t timecode_for(const CPacketPlacement &packet, int64_t open_timecode) const;

    std::optional<size_t> first_video_;
    // Per track, the largest end of its blocks; unset before its first.
    std::vector<std::optional<int64_t>> track_ends_;
    // Per track, whether its frames follow each other without gaps (audio
    // and video), so that its next one starts where its last one ended.
    std::vector<bool> continuous_;
    bool video_in_cluster_ = false;
    bool first_cluster_ = true; // the one the header opened is open
    std::optional<int64_t> last_key_frame_cluster_;
};

#endif

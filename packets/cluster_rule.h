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
#include <limits>
#include <optional>
#include <vector>

#include "packets/packet_routing.h"

// The shortest span of a cluster that a key frame opened, before another
// key frame opens the next one.
constexpr int64_t kMinKeyFrameClusterSpanMs = 1000;
// How far behind a packet another track's end may lie and still be waited
// for by the new cluster's timecode.
constexpr int64_t kLateTrackWindowMs = 1000;

// A packet about to be written (16 bytes: passed in registers).
struct CPacketPlacement {
    int64_t pts = 0;
    uint32_t track_index = 0;
    bool key_frame = false;
    // Its track is the first video track, whose key frames open clusters.
    bool opens_clusters = false;
    // Its track's frames follow each other without gaps (audio and video),
    // so that its next one starts where its last one ended.
    bool continuous = false;
};

// What the rule says of it.
struct CClusterDecision {
    int64_t timecode = 0; // of the new cluster
    bool opens_cluster = false;
    bool by_key_frame = false; // the key-frame rule opened it
    // The packet is the key frame a key-frame cluster starts with: one the
    // key-frame rule opened, or the first cluster's first.
    bool starts_key_frame_cluster = false;
};

class CClusterRule {
  public:
    explicit CClusterRule(size_t track_count);

    // Whether the packet opens a new cluster; `counted_bytes` are the open
    // cluster's (the packet's own bytes counted). Changes nothing.
    CClusterDecision place(const CPacketPlacement &packet, int64_t counted_bytes) const
    {
        if (!(packet.key_frame && packet.opens_clusters) && counted_bytes <= kClusterByteLimit &&
            packet.pts >= earliest_in_cluster_ && packet.pts <= latest_in_cluster_) {
            return {open_timecode_, false, false, false};
        }
        return place_slowly(packet, counted_bytes);
    }
    // The cluster the decision asked for is open, at `timecode`.
    void opened(int64_t timecode);
    // Records the decision taken and the block written for the packet,
    // which ends at `end`. Allocates nothing.
    void record(const CPacketPlacement &packet, const CClusterDecision &decision, int64_t end)
    {
        if (decision.starts_key_frame_cluster || decision.opens_cluster) {
            record_cluster_start(packet.pts, decision);
        }
        if (packet.opens_clusters) {
            video_in_cluster_ = true;
        }
        // A block without a duration tells nothing of where the track's next
        // one starts; only the ends of continuous tracks hold a cut back.
        if (packet.continuous && end > packet.pts && end > track_ends_[packet.track_index]) {
            track_ends_[packet.track_index] = end;
        }
    }

  private:
    // (By value: the common path keeps the packet in registers.)
    CClusterDecision place_slowly(CPacketPlacement packet, int64_t counted_bytes) const;
    void record_cluster_start(int64_t pts, CClusterDecision decision);
    bool key_frame_opens(const CPacketPlacement &packet) const;
    bool runs_into(const CPacketPlacement &packet) const;
    int64_t timecode_for(const CPacketPlacement &packet) const;

    // Per track, the largest end of its blocks, of continuous tracks only;
    // kNoEnd before the first.
    static constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::min();
    std::vector<int64_t> track_ends_;
    // The open cluster's timecode, and the times a packet may have to stay
    // in it: within a block's reach and not beyond the cluster's span.
    int64_t open_timecode_ = 0;
    int64_t earliest_in_cluster_ = 0;
    int64_t latest_in_cluster_ = 0;
    bool video_in_cluster_ = false;
    bool first_cluster_ = true; // the one the header opened is open
    std::optional<int64_t> last_key_frame_cluster_;
};

#endif

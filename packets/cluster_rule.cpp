#include "packets/cluster_rule.h"

#include <algorithm>

namespace {

// a - b, saturated to the 64-bit range.
int64_t saturated_difference(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return difference;
}

} // namespace

CClusterRule::CClusterRule(size_t track_count) : track_ends_(track_count, kNoEnd)
{
    opened(0);
}

void CClusterRule::opened(int64_t timecode)
{
    static_assert(kClusterTimeSpanMs <= kMaxBlockOffsetMs, "a full cluster is in reach");
    open_timecode_ = timecode;
    // Timecodes are at least 0: the sum below cannot overflow, the one
    // above is saturated.
    earliest_in_cluster_ = timecode + kMinBlockOffsetMs;
    latest_in_cluster_ = timecode > std::numeric_limits<int64_t>::max() - kClusterTimeSpanMs
                             ? std::numeric_limits<int64_t>::max()
                             : timecode + kClusterTimeSpanMs;
}

bool CClusterRule::key_frame_opens(const CPacketPlacement &packet) const
{
    if (!(packet.key_frame && packet.opens_clusters) || !video_in_cluster_) {
        return false;
    }
    return !last_key_frame_cluster_ ||
           saturated_difference(packet.pts, *last_key_frame_cluster_) >= kMinKeyFrameClusterSpanMs;
}

// True when a frame of another audio or video track (or an earlier frame of
// its own, as B-frames have) is still running at the packet's time.
// Subtitles, shown over whatever plays, do not hold a cut back.
bool CClusterRule::runs_into(const CPacketPlacement &packet) const
{
    return std::any_of(track_ends_.begin(), track_ends_.end(),
                       [&](int64_t end) { return end > packet.pts; });
}

int64_t CClusterRule::timecode_for(const CPacketPlacement &packet) const
{
    const int64_t open_timecode = open_timecode_;
    // Clusters follow each other in time, and a cluster's timecode is
    // unsigned: a packet slightly before 0 goes into a cluster at 0.
    int64_t timecode = packet.pts;
    if (packet.pts >= open_timecode) {
        for (size_t i = 0; i < track_ends_.size(); ++i) {
            const int64_t end = track_ends_[i];
            // kNoEnd lies before every open timecode (they are at least 0).
            if (i == packet.track_index || end >= timecode || end < open_timecode) {
                continue;
            }
            if (saturated_difference(packet.pts, end) <= kLateTrackWindowMs) {
                timecode = end;
            }
        }
    }
    return std::max<int64_t>(timecode, 0);
}

CClusterDecision CClusterRule::place_slowly(CPacketPlacement packet, int64_t counted_bytes) const
{
    const int64_t offset = saturated_difference(packet.pts, open_timecode_);
    const bool out_of_reach = offset > kMaxBlockOffsetMs || offset < kMinBlockOffsetMs;
    const bool full = counted_bytes > kClusterByteLimit || offset > kClusterTimeSpanMs;
    if (key_frame_opens(packet)) {
        return {timecode_for(packet), true, true, true};
    }
    if (out_of_reach || (full && !runs_into(packet))) {
        return {timecode_for(packet), true, false, false};
    }
    // The first cluster's first key frame starts it as a key-frame cluster.
    const bool starts =
        packet.key_frame && packet.opens_clusters && first_cluster_ && !video_in_cluster_;
    return {open_timecode_, false, false, starts};
}

void CClusterRule::record_cluster_start(int64_t pts, CClusterDecision decision)
{
    // The span the next key frame waits out starts at a cluster the
    // key-frame rule opened, or at the first cluster's first key frame, not
    // at a cluster the size or time limit happened to open at a key frame:
    // renditions of one stream at other bit rates keep the same clusters.
    if (decision.starts_key_frame_cluster) {
        last_key_frame_cluster_ = pts;
    }
    if (decision.opens_cluster) {
        video_in_cluster_ = false;
        first_cluster_ = false;
    }
}

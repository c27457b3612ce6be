#include "packets/cluster_rule.h"

#include <algorithm>
#include <limits>

#include "matroskaenc/host_constants.h"
#include "packets/packet_routing.h"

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

std::optional<size_t> first_video_track(const CTrackTable &tracks)
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].media_type == HOST_MEDIA_VIDEO) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

CClusterRule::CClusterRule(const CTrackTable &tracks)
    : first_video_(first_video_track(tracks)), track_ends_(tracks.size()),
      continuous_(tracks.size())
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        continuous_[i] =
            tracks[i].media_type == HOST_MEDIA_VIDEO || tracks[i].media_type == HOST_MEDIA_AUDIO;
    }
}

bool CClusterRule::opens_group(const CPacketPlacement &packet) const
{
    return packet.key_frame && first_video_ == packet.track_index;
}

bool CClusterRule::key_frame_opens(const CPacketPlacement &packet) const
{
    if (!opens_group(packet) || !video_in_cluster_) {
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
    for (size_t i = 0; i < track_ends_.size(); ++i) {
        if (continuous_[i] && track_ends_[i] && *track_ends_[i] > packet.pts) {
            return true;
        }
    }
    return false;
}

int64_t CClusterRule::timecode_for(const CPacketPlacement &packet, int64_t open_timecode) const
{
    // Clusters follow each other in time, and a cluster's timecode is
    // unsigned: a packet slightly before 0 goes into a cluster at 0.
    int64_t timecode = packet.pts;
    if (packet.pts >= open_timecode) {
        for (size_t i = 0; i < track_ends_.size(); ++i) {
            const std::optional<int64_t> &end = track_ends_[i];
            if (i == packet.track_index || !continuous_[i] || !end || *end >= timecode ||
                *end < open_timecode) {
                continue;
            }
            if (saturated_difference(packet.pts, *end) <= kLateTrackWindowMs) {
                timecode = *end;
            }
        }
    }
    return std::max<int64_t>(timecode, 0);
}

CClusterDecision CClusterRule::place(const CPacketPlacement &packet, int64_t timecode,
                                     int64_t counted_bytes) const
{
    const int64_t offset = saturated_difference(packet.pts, timecode);
    const bool out_of_reach = offset > kMaxBlockOffsetMs || offset < kMinBlockOffsetMs;
    const bool full = counted_bytes > kClusterByteLimit || offset > kClusterTimeSpanMs;
    if (key_frame_opens(packet)) {
        return {true, timecode_for(packet, timecode), true};
    }
    if (out_of_reach || (full && !runs_into(packet))) {
        return {true, timecode_for(packet, timecode), false};
    }
    return {false, timecode, false};
}

bool CClusterRule::starts_key_frame_cluster(const CPacketPlacement &packet,
                                            const CClusterDecision &decision) const
{
    if (!opens_group(packet)) {
        return false;
    }
    return decision.by_key_frame ||
           (!decision.opens_cluster && first_cluster_ && !video_in_cluster_);
}

void CClusterRule::record(const CPacketPlacement &packet, const CClusterDecision &decision,
                          int64_t end)
{
    // The span the next key frame waits out starts at a cluster the
    // key-frame rule opened, or at the first cluster's first key frame, not
    // at a cluster the size or time limit happened to open at a key frame:
    // renditions of one stream at other bit rates keep the same clusters.
    if (starts_key_frame_cluster(packet, decision)) {
        last_key_frame_cluster_ = packet.pts;
    }
    if (decision.opens_cluster) {
        video_in_cluster_ = false;
        first_cluster_ = false;
    }
    if (first_video_ == packet.track_index) {
        video_in_cluster_ = true;
    }
    // A block without a duration tells nothing of where the track's next
    // one starts.
    std::optional<int64_t> &track_end = track_ends_[packet.track_index];
    if (end > packet.pts) {
        track_end = track_end ? std::max(*track_end, end) : end;
    }
}

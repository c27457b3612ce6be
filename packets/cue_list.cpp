/*
 * Selects blocks for the cue index and collects their positions. The constructor settles once
 * which audio track, if any, stands in for missing video. For each block, wants() decides without
 * changing state and add() records the point and its cluster, which later wants() calls check.
 */
#include "packets/cue_list.h"

#include <algorithm>

#include "matroskaenc/host_constants.h"

namespace {

constexpr size_t kFirstCapacity = 64;

std::optional<uint64_t> audio_track_to_index(const CTrackTable &tracks)
{
    const auto is_video = [](const CTrack &track) { return track.media_type == HOST_MEDIA_VIDEO; };
    if (std::any_of(tracks.begin(), tracks.end(), is_video))
        return std::nullopt;
    for (const CTrack &track : tracks) {
        if (track.media_type == HOST_MEDIA_AUDIO)
            return track.number;
    }
    return std::nullopt;
}

} // namespace

CCueList::CCueList(const CTrackTable &tracks, bool enabled)
    : enabled_(enabled), audio_track_(audio_track_to_index(tracks))
{
}

bool CCueList::wants(const CTrack &track, bool key_frame, int64_t pts,
                     uint64_t cluster_position) const
{
    // A CueTime is unsigned: a block before time 0 cannot be indexed.
    if (!enabled_ || pts < 0)
        return false;
    if (track.media_type == HOST_MEDIA_VIDEO)
        return key_frame;
    // An empty optional equals no number, so audio is refused when video exists, and a first
    // cluster at position 0 still gets its point.
    return audio_track_ == track.number && last_indexed_cluster_ != cluster_position;
}

void CCueList::add(int64_t pts, const CTrack &track, uint64_t cluster_position)
{
    // Reserving first (64, then 128, 256) means only this step can throw, before the list or
    // last_indexed_cluster_ changes.
    if (points_.size() == points_.capacity())
        points_.reserve(std::max(kFirstCapacity, 2 * points_.capacity()));
    points_.push_back({static_cast<uint64_t>(pts), track.number, cluster_position});
    last_indexed_cluster_ = cluster_position;
}

void CCueList::sort()
{
    // A total order, so that equal times come out the same way every time.
    std::sort(points_.begin(), points_.end(), [](const CCuePoint &a, const CCuePoint &b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.track != b.track)
            return a.track < b.track;
        return a.cluster_position < b.cluster_position;
    });
}

#include "packets/cue_list.h"

#include <algorithm>

#include "matroskaenc/host_constants.h"

namespace {

constexpr size_t kFirstCapacity = 64;

std::optional<uint64_t> audio_track_to_index(const CTrackTable &tracks)
{
    const auto is_video = [](const CTrack &track) { return track.media_type == HOST_MEDIA_VIDEO; };
    if (std::any_of(tracks.begin(), tracks.end(), is_video)) {
        return std::nullopt;
    }
    for (const CTrack &track : tracks) {
        if (track.media_type == HOST_MEDIA_AUDIO) {
            return track.number;
        }
    }
    return std::nullopt;
}

} // namespace

CCueList::CCueList(const CTrackTable &tracks, bool enabled, ECuePoints which)
    : enabled_(enabled), which_(which), audio_track_(audio_track_to_index(tracks))
{
}

bool CCueList::wants(const CTrack &track, bool key_frame, int64_t pts, const CBlockPlace &place,
                     bool starts_key_frame_cluster) const
{
    // A CueTime is unsigned: a block before time 0 cannot be indexed.
    if (!enabled_ || pts < 0) {
        return false;
    }
    // One cue point per indexed cluster leaves no room for cue points of
    // tracks that index every block.
    if (track.indexes_every_block) {
        return which_ == ECuePoints::key_frames;
    }
    if (track.media_type == HOST_MEDIA_VIDEO) {
        if (which_ == ECuePoints::clusters) {
            return starts_key_frame_cluster && last_indexed_cluster_ != place.cluster_position;
        }
        return key_frame;
    }
    return audio_track_ == track.number && last_indexed_cluster_ != place.cluster_position;
}

void CCueList::add(int64_t pts, const CTrack &track, const CBlockPlace &place, uint64_t duration)
{
    if (points_.size() == points_.capacity()) {
        points_.reserve(std::max(kFirstCapacity, 2 * points_.capacity()));
    }
    const uint64_t relative = place.first_in_cluster ? 0 : place.relative_position;
    points_.push_back(
        {static_cast<uint64_t>(pts), track.number, place.cluster_position, relative, duration});
    // Blocks of tracks indexed whole do not stand for their cluster.
    if (!track.indexes_every_block) {
        last_indexed_cluster_ = place.cluster_position;
    }
    needs_version_4_ = needs_version_4_ || relative != 0 || duration != 0;
}

void CCueList::sort()
{
    // A total order, so that equal times come out the same way every time.
    std::sort(points_.begin(), points_.end(), [](const CCuePoint &a, const CCuePoint &b) {
        if (a.time != b.time) {
            return a.time < b.time;
        }
        if (a.track != b.track) {
            return a.track < b.track;
        }
        return a.cluster_position < b.cluster_position;
    });
}

/*
 * Settles once for each track which of its blocks the Cues will index, so that the choice need not
 * be made again for each packet. The audio track that stands in for missing video is found first,
 * then each track is matched against it. The answers come back in the table's order.
 */
#include "packets/cue_rule.h"

#include <algorithm>

#include "matroskaenc/host_constants.h"

namespace {

bool has_video(const CTrackTable &tracks)
{
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const CTrack &track) { return track.media_type == HOST_MEDIA_VIDEO; });
}

// The audio track indexed in an output without video: the first one.
const CTrack *indexed_audio_track(const CTrackTable &tracks)
{
    if (has_video(tracks)) {
        return nullptr;
    }
    for (const CTrack &track : tracks) {
        if (track.media_type == HOST_MEDIA_AUDIO) {
            return &track;
        }
    }
    return nullptr;
}

// The whole-track mark is tested before the media type, so a video track that carries it gets
// every_block or none, not a key-frame rule.
ECueRule rule_of(const CTrack &track, const CTrack *audio_track, ECuePoints which)
{
    if (track.indexes_every_block) {
        return which == ECuePoints::key_frames ? ECueRule::every_block : ECueRule::none;
    }
    if (track.media_type == HOST_MEDIA_VIDEO) {
        return which == ECuePoints::clusters ? ECueRule::key_frame_cluster : ECueRule::key_frames;
    }
    // Null when the output has video, so audio tracks then end up with none, as a second audio
    // track does without video.
    if (audio_track != nullptr && track.number == audio_track->number) {
        return ECueRule::cluster_start;
    }
    return ECueRule::none;
}

} // namespace

std::vector<ECueRule> cue_rules(const CTrackTable &tracks, bool enabled, ECuePoints which)
{
    std::vector<ECueRule> rules(tracks.size(), ECueRule::none);
    if (!enabled) {
        return rules;
    }
    const CTrack *audio_track = indexed_audio_track(tracks);
    for (size_t i = 0; i < tracks.size(); ++i) {
        rules[i] = rule_of(tracks[i], audio_track, which);
    }
    return rules;
}

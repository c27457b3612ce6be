/*
 * Flattens the track table into the records that CPacketWriter looks up by stream index for each
 * packet. Media type and codec layout choose a track's route, while the cue rules are worked out
 * for the whole table first and matched by index. Fields that change from packet to packet keep
 * their defaults here.
 */
#include "packets/packet_track.h"

#include "matroskaenc/host_constants.h"

namespace {

bool has_layout(const CTrack &track, EBlockLayout layout)
{
    return track.codec != nullptr && track.codec->blocks == layout;
}

// Audio, video and attachment are settled by media type alone. The layout tests cover every other
// type, so a track need not be a subtitle to get a text route.
EPacketRoute route_of(const CTrack &track)
{
    switch (track.media_type) {
    case HOST_MEDIA_AUDIO:
        return EPacketRoute::audio;
    case HOST_MEDIA_VIDEO:
        return EPacketRoute::video;
    case HOST_MEDIA_ATTACHMENT:
        return EPacketRoute::attachment;
    default:
        break;
    }
    if (has_layout(track, EBlockLayout::ssa_dialogue_line)) {
        return EPacketRoute::ssa_lines;
    }
    if (has_layout(track, EBlockLayout::webvtt_cue)) {
        return EPacketRoute::webvtt_cue;
    }
    return track.media_type == HOST_MEDIA_SUBTITLE ? EPacketRoute::subtitle
                                                   : EPacketRoute::no_block;
}

} // namespace

std::vector<CPacketTrack> packet_tracks(const CTrackTable &tracks,
                                        const CPacketTrackOptions &options)
{
    const std::vector<ECueRule> rules = cue_rules(tracks, options.enable_cues, options.cue_points);
    std::vector<CPacketTrack> records(tracks.size());
    bool video_seen = false;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const CTrack &track = tracks[i];
        CPacketTrack &record = records[i];
        record.number = track.number;
        record.route = route_of(track);
        record.cue_rule = rules[i];
        record.payload_form = track.payload_form;
        // Goes by media type, not route, so SSA and WebVTT subtitle tracks skip empty packets too.
        record.skips_empty_packets = track.media_type == HOST_MEDIA_SUBTITLE;
        record.prepares_cues = has_layout(track, EBlockLayout::webvtt_cue);
        // Must read video_seen before the next line updates it, or no track would open clusters:
        // audio, video, video gives false, true, false.
        record.opens_clusters = track.media_type == HOST_MEDIA_VIDEO && !video_seen;
        video_seen = video_seen || track.media_type == HOST_MEDIA_VIDEO;
        record.continuous =
            track.media_type == HOST_MEDIA_VIDEO || track.media_type == HOST_MEDIA_AUDIO;
        // While this stays null, write_audio never trims a packet.
        if (record.route == EPacketRoute::audio && options.discard_padding_allowed &&
            track.codec != nullptr) {
            record.decoded_length = track.codec->decoded_length_ns;
        }
        record.track = &track;
    }
    return records;
}

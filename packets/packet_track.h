// What the per-packet path reads of a track, in one flat record read once
// per packet: where its packets go, their stored form, its cue rule, what
// the cluster rule needs of it, and what the track carries from one packet
// to the next. Built from the track table when the header is written; the
// rarer paths reach the track's entry through `track`.
#ifndef MATROSKAENC_PACKETS_PACKET_TRACK_H
#define MATROSKAENC_PACKETS_PACKET_TRACK_H

#include <cstdint>
#include <limits>
#include <vector>

#include "codecs/decoded_length.h"
#include "codecs/payload_form.h"
#include "header/track_table.h"
#include "packets/cue_rule.h"

// What a track's packets become.
enum class EPacketRoute : uint8_t {
    audio,      // a SimpleBlock; a BlockGroup with DiscardPadding for a trimmed packet
    video,      // a BlockGroup with BlockDuration (and ReferenceBlock for a non-key frame)
    subtitle,   // a BlockGroup with BlockDuration
    ssa_lines,  // a BlockGroup per SSA/ASS dialogue line
    webvtt_cue, // a BlockGroup with the cue's BlockAdditions
    no_block,   // timed, but no block
    attachment, // refused: attachments take no packets
};

// Of a time kept per track: none yet.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

struct CPacketTrack {
    uint64_t number = 0; // TrackNumber
    EPacketRoute route = EPacketRoute::no_block;
    ECueRule cue_rule = ECueRule::none;
    EPayloadForm payload_form = EPayloadForm::as_given;
    // A packet without bytes is no block (subtitle streams mark gaps so).
    bool skips_empty_packets = false;
    // Its packets are WebVTT cues, taken apart before they are placed.
    bool prepares_cues = false;
    // It is the first video track: its key frames open clusters.
    bool opens_clusters = false;
    // Its frames follow each other without gaps (audio and video).
    bool continuous = false;
    // What an audio packet decodes to, where its block may carry a
    // DiscardPadding; nullptr otherwise.
    DecodedLength decoded_length = nullptr;
    // The time of its last video block, which a later non-key frame
    // references.
    int64_t last_video_time = kNoTime;
    // The largest end (time + duration) of its packets.
    int64_t played_end = kNoTime;
    const CTrack *track = nullptr; // its entry in the track table
};

struct CPacketTrackOptions {
    bool enable_cues = false;
    ECuePoints cue_points = ECuePoints::key_frames;
    bool discard_padding_allowed = false;
};

// One record per entry of `tracks` (which must outlive them), in stream
// order.
std::vector<CPacketTrack> packet_tracks(const CTrackTable &tracks,
                                        const CPacketTrackOptions &options);

#endif

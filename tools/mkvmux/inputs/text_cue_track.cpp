/*
 * Hands out cues that were read in full beforehand, one packet a call, in order of start time.
 * next_ is the only member that changes after construction; it picks the cue and also gives the
 * progress.
 */
#include "tools/mkvmux/inputs/text_cue_track.h"

#include <algorithm>

#include "matroskaenc/host_constants.h"

CTextCueTrack::CTextCueTrack(CSharedFile file, uint32_t codec_id, std::vector<CTextCue> cues,
                             std::vector<uint8_t> config, std::string description)
    : file_(std::move(file)), cues_(std::move(cues))
{
    // CInterleaver rejects a track whose times go backwards, and a subtitle file may list its cues
    // in any order.
    std::stable_sort(cues_.begin(), cues_.end(),
                     [](const CTextCue &a, const CTextCue &b) { return a.start_ms < b.start_ms; });
    codec_.media_type = HOST_MEDIA_SUBTITLE;
    codec_.codec_id = codec_id;
    set_config(std::move(config));
    description_ = std::move(description);
}

bool CTextCueTrack::next_packet(CInputPacket &packet)
{
    if (next_ >= cues_.size()) {
        return false;
    }
    const CTextCue &cue = cues_[next_++];
    // The packet points into the cue's string, which stays in place as long as the track lives.
    packet.data = reinterpret_cast<const uint8_t *>(cue.text.data());
    packet.size = static_cast<int32_t>(std::min<size_t>(cue.text.size(), INT32_MAX));
    packet.pts_ms = cue.start_ms;
    // A cue that ends before it starts gets duration 0, since CInterleaver throws on a negative
    // one.
    packet.duration_ms = std::max<int64_t>(0, cue.end_ms - cue.start_ms);
    packet.key = true;
    return true;
}

uint64_t CTextCueTrack::bytes_read() const
{
    // Progress is the share of cues handed out: 1 of 4 cues in a 1000-byte file counts as 250
    // bytes.
    return cues_.empty() ? file_->size() : file_->size() * next_ / cues_.size();
}

uint64_t CTextCueTrack::bytes_total() const
{
    return file_->size();
}

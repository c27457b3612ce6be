/*
 * Sorts parsed cues through a priority queue and hands them out as packets whose start times never
 * go back. The constructor fills the queue and takes the configuration; next_packet then tops it
 * up to window_ cues and gives out the earliest.
 */
#include "tools/mkvmux/inputs/text_cue_track.h"

#include <algorithm>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/report.h"

CTextCueTrack::CTextCueTrack(CSharedSource source, std::unique_ptr<ITextCueParser> parser,
                             uint32_t codec_id, std::string description, const std::string &no_cues)
    : source_(std::move(source)), parser_(std::move(parser)),
      window_(source_->known_size() == kUnknownSize ? kTextReorderCues : SIZE_MAX)
{
    // A stream stops at its first cue, so config() below is asked for as early as possible.
    read_ahead(window_ == SIZE_MAX ? SIZE_MAX : 1);
    if (held_.empty()) {
        throw CInputError(no_cues);
    }
    codec_.media_type = HOST_MEDIA_SUBTITLE;
    codec_.codec_id = codec_id;
    set_config(parser_->config());
    description_ = std::move(description);
}

void CTextCueTrack::read_ahead(size_t count)
{
    CHeld held;
    while (!ended_ && held_.size() < count) {
        if (!parser_->next(held.cue)) {
            ended_ = true;
            break;
        }
        // Breaks ties between equal start times.
        held.order = read_++;
        held_.push(std::move(held));
        held = CHeld();
    }
}

bool CTextCueTrack::next_packet(CInputPacket &packet)
{
    read_ahead(window_);
    if (held_.empty()) {
        return false;
    }
    // top() is const, but the move changes only the text; the start time and order that the queue
    // compares stay intact.
    current_ = std::move(const_cast<CHeld &>(held_.top()).cue);
    held_.pop();
    if (given_ && current_.start_ms < last_start_) {
        report_warning("the cue of line " + std::to_string(current_.line) + " starts at " +
                       format_clock_time(current_.start_ms) + ", before one muxed already (" +
                       format_clock_time(last_start_) + "): it starts there instead");
        // After a start of 5000, a cue of 4000 to 7000 becomes 5000 to 7000, and one of 4000 to
        // 4500 gets duration 0.
        current_.start_ms = last_start_;
        current_.end_ms = std::max(current_.end_ms, last_start_);
    }
    given_ = true;
    last_start_ = current_.start_ms;
    // The packet borrows current_'s text, so it is valid only until the next call.
    packet.data = reinterpret_cast<const uint8_t *>(current_.text.data());
    packet.size = static_cast<int32_t>(std::min<size_t>(current_.text.size(), INT32_MAX));
    packet.pts_ms = current_.start_ms;
    packet.duration_ms = std::max<int64_t>(0, current_.end_ms - current_.start_ms);
    packet.key = true;
    return true;
}

uint64_t CTextCueTrack::bytes_read() const
{
    return parser_->bytes_read();
}

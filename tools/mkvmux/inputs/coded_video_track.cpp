#include "tools/mkvmux/inputs/coded_video_track.h"

#include <algorithm>

#include "tools/mkvmux/report.h"

namespace {

// A decoder holds at most this many frames: with a stream that states no
// reorder limit, the order is found with a buffer this large.
constexpr uint32_t kMaxHeldFrames = 16;
// Pictures looked at to find the delay of such a stream.
constexpr size_t kDelayProbePictures = 64;

// The pictures after the last one whose bytes could still be missing from
// a stream cut short: those presented before its last ones.
constexpr int64_t kEndPictures = 2;

} // namespace

CCodedVideoTrack::CCodedVideoTrack(CSharedSource source, const char *start_name,
                                   const char *codec_name)
    : source_(std::move(source)), start_name_(start_name), damage_(codec_name)
{
}

void CCodedVideoTrack::start_timing(const CStatedFrameRate &stated, const CFrameRateOption &option,
                                    uint32_t reorder)
{
    clock_ = CFrameClock(choose_frame_rate(stated, option));
    default_duration_ns_ = clock_.frame_ns();
    probe_ = reorder == kUnknownReorder;
    order_ = CPresentationOrder(probe_ ? kMaxHeldFrames : reorder);
    delay_ = probe_ ? 0 : reorder;
}

bool CCodedVideoTrack::pull()
{
    CCodedPicture picture;
    while (!ended_) {
        if (!next_picture(picture)) {
            ended_ = true;
            order_.finish();
            break;
        }
        picture.index = pulled_++;
        started_ = started_ || picture.key;
        if (!started_ || picture.skipped) {
            ++left_out_;
            if (!started_) {
                done_ = picture.end; // nothing emitted lies before it
                source_->release(done_);
            }
            continue;
        }
        if (picture.count_known) {
            order_.push(picture.order_count, picture.begins_count);
        } else {
            order_.push_after_the_rest(picture.begins_count);
        }
        queue_.push_back(picture);
        return true;
    }
    return false;
}

void CCodedVideoTrack::probe_delay()
{
    probe_ = false;
    // The pictures pulled here stay queued, so probing loses none of them.
    while (order_.pending() < kDelayProbePictures && pull()) {
    }
    for (size_t i = 0; i < order_.pending(); ++i) {
        const int64_t place = order_.place_of(i);
        if (place >= 0) {
            // Decode order with places 0, 3, 1, 2 gives differences 0, -2, 1, 1, so the delay is 1
            // frame. Negative places are passed over.
            delay_ = std::max(delay_, static_cast<int64_t>(i) - place);
        }
    }
}

bool CCodedVideoTrack::next_packet(CInputPacket &packet)
{
    // The packet emitted last is given up now.
    source_->release(done_);
    if (probe_) {
        probe_delay();
    }
    int64_t place = 0;
    int64_t missing_before = 0;
    while (!order_.take(place, missing_before)) {
        if (!pull() && order_.pending() == 0) {
            read_ = source_->bytes_arrived();
            if (!started_) {
                throw CInputError(std::string("the stream has no ") + start_name_ + " to start at");
            }
            if (left_out_ > 0) {
                report_warning("left out " + std::to_string(left_out_) +
                               (left_out_ == 1 ? " picture" : " pictures") + " before the first " +
                               start_name_ +
                               ": they cannot be decoded without the stream's earlier part");
                left_out_ = 0;
            }
            damage_.finish(pulled_, delay_ + kEndPictures, clock_.frame_ns());
            return false;
        }
    }
    emit(place, missing_before, packet);
    return true;
}

void CCodedVideoTrack::emit(int64_t place, int64_t missing_before, CInputPacket &packet)
{
    const CCodedPicture picture = queue_.front();
    queue_.pop_front();
    if (picture.end - picture.begin > INT32_MAX) {
        throw CInputError("picture too large");
    }
    if (missing_before > 0) {
        // Their places stay empty (their decode times, which only order the
        // packets, are not known: the pictures after them are decoded earlier
        // before they are shown). The damage that took them lies after the
        // picture decoded before this one, which holds its first bytes.
        const uint64_t at = decoded_ > 0 ? emitted_begin_ : picture.begin;
        damage_.note(EPictureFault::lost_pictures, picture.index, at, missing_before);
    }
    emitted_begin_ = picture.begin;
    // Decoded `delay_` frames before its place: the first pictures are
    // decoded before 0, and none is presented before it is decoded.
    const int64_t decode_frame = decoded_ - delay_;
    if (place < decode_frame && !warned_late_) {
        report_warning("the stream reorders its pictures more deeply than at its start: "
                       "some are presented before they are decoded");
        warned_late_ = true;
    }
    packet.data =
        source_->bytes(picture.begin, static_cast<size_t>(picture.end - picture.begin)).data();
    packet.size = static_cast<int32_t>(picture.end - picture.begin);
    packet.key = picture.key;
    packet.pts_ms = clock_.time_ms(place);
    packet.duration_ms = clock_.time_ms(place + 1) - packet.pts_ms;
    packet.decode_ms = clock_.time_ms(decode_frame);
    ++decoded_;
    read_ = picture.end;
    done_ = picture.end;
}

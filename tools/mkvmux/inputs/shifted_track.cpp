#include "tools/mkvmux/inputs/shifted_track.h"

#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/report.h"

namespace {

class CShiftedTrack : public CInputTrack {
  public:
    CShiftedTrack(std::unique_ptr<CInputTrack> track, int64_t offset_ms)
        : track_(std::move(track)), offset_ms_(offset_ms),
          video_(track_->codec().media_type == HOST_MEDIA_VIDEO)
    {
        codec_ = track_->codec(); // its configuration stays in the wrapped track
        description_ = track_->description();
        aspect_num_ = track_->aspect_num();
        aspect_den_ = track_->aspect_den();
        default_duration_ns_ = track_->default_duration_ns();
        metadata_ = track_->metadata();
        codec_delay_ns_ = track_->codec_delay_ns();
        tags_ = track_->tags();
    }

    bool next_packet(CInputPacket &packet) override
    {
        while (track_->next_packet(packet)) {
            packet.pts_ms += offset_ms_;
            if (packet.decode_ms != kDecodedAtPresentation) {
                packet.decode_ms += offset_ms_;
            }
            if (keeps(packet)) {
                return true;
            }
        }
        report_dropped();
        return false;
    }
    bool may_be_empty() const override { return track_->may_be_empty(); }
    uint64_t bytes_read() const override { return track_->bytes_read(); }
    uint64_t bytes_total() const override { return track_->bytes_total(); }

  private:
    // Only the presentation time decides: a decode time before 0 is no
    // reason to leave a picture out. The track starts at its first packet
    // presented at or after 0 that a decoder can start at (for video a key
    // frame); what comes before it in decode order is left out, and so are
    // the pictures after it that are presented before it (its leading
    // pictures, which may refer to pictures left out).
    bool keeps(const CInputPacket &packet)
    {
        if (!started_ && packet.pts_ms >= 0 && (!video_ || packet.key)) {
            started_ = true;
            start_ms_ = packet.pts_ms;
            return true;
        }
        if (started_ && packet.pts_ms >= start_ms_) {
            report_dropped();
            return true;
        }
        if (dropped_ == 0) {
            first_dropped_ms_ = packet.pts_ms;
        }
        ++dropped_;
        dropped_early_ += packet.pts_ms < 0 ? 1 : 0;
        return false;
    }
    void report_dropped()
    {
        if (dropped_ == 0) {
            return;
        }
        const std::string which = started_ ? "the first " : "all ";
        const std::string first = " (the first at " + std::to_string(first_dropped_ms_) + " ms)";
        std::string message;
        if (dropped_ == dropped_early_) {
            message = which + count(dropped_, video_ ? "picture" : "packet") +
                      ", which would start before the beginning" + first;
        } else {
            const int64_t others = dropped_ - dropped_early_;
            message = which + count(dropped_, "picture") +
                      (started_ ? ", up to the key frame at " + std::to_string(start_ms_) + " ms"
                                : std::string()) +
                      ": " + count(dropped_early_, "picture") +
                      " would be presented before the beginning" + first + ", and " +
                      count(others, "other") + " cannot be decoded without " +
                      (dropped_early_ == 1 ? "it" : "them");
        }
        report_warning("--sync " + std::to_string(offset_ms_) + ": left out " + message);
        dropped_ = 0;
        dropped_early_ = 0;
    }
    static std::string count(int64_t number, const std::string &noun)
    {
        return std::to_string(number) + " " + noun + (number == 1 ? "" : "s");
    }

    std::unique_ptr<CInputTrack> track_;
    int64_t offset_ms_;
    bool video_;
    bool started_ = false;
    int64_t start_ms_ = 0;      // the first packet kept
    int64_t dropped_ = 0;       // packets left out, not yet reported
    int64_t dropped_early_ = 0; // of them, those presented before 0
    int64_t first_dropped_ms_ = 0;
};

} // namespace

// The wrapper takes over the track and destroys it with itself.
std::unique_ptr<CInputTrack> shift_track(std::unique_ptr<CInputTrack> track, int64_t offset_ms)
{
    return std::make_unique<CShiftedTrack>(std::move(track), offset_ms);
}

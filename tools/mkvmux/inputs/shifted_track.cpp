#include "tools/mkvmux/inputs/shifted_track.h"

#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/report.h"

namespace {

class CShiftedTrack : public CInputTrack {
  public:
    CShiftedTrack(std::unique_ptr<CInputTrack> track, int64_t offset_ms)
        : track_(std::move(track)), offset_ms_(offset_ms)
    {
        codec_ = track_->codec(); // its configuration stays in the wrapped track
        description_ = track_->description();
        aspect_num_ = track_->aspect_num();
        aspect_den_ = track_->aspect_den();
        default_duration_ns_ = track_->default_duration_ns();
        metadata_ = track_->metadata();
    }

    bool next_packet(CInputPacket &packet) override
    {
        while (track_->next_packet(packet)) {
            packet.pts_ms += offset_ms_;
            if (packet.decode_ms != kDecodedAtPresentation) {
                packet.decode_ms += offset_ms_;
            }
            if (started_ || starts(packet)) {
                started_ = true;
                report_dropped();
                return true;
            }
            ++dropped_;
        }
        report_dropped();
        return false;
    }
    bool may_be_empty() const override { return track_->may_be_empty(); }
    uint64_t bytes_read() const override { return track_->bytes_read(); }
    uint64_t bytes_total() const override { return track_->bytes_total(); }

  private:
    bool starts(const CInputPacket &packet) const
    {
        return packet.order_ms() >= 0 && packet.pts_ms >= 0 &&
               (codec_.media_type != HOST_MEDIA_VIDEO || packet.key);
    }
    void report_dropped()
    {
        if (dropped_ > 0) {
            report_warning(
                "--sync " + std::to_string(offset_ms_) + ": left out the first " +
                std::to_string(dropped_) +
                (dropped_ == 1 ? " packet, which would start" : " packets, which would start") +
                " before the beginning");
            dropped_ = 0;
        }
    }

    std::unique_ptr<CInputTrack> track_;
    int64_t offset_ms_;
    bool started_ = false;
    int64_t dropped_ = 0;
};

} // namespace

std::unique_ptr<CInputTrack> shift_track(std::unique_ptr<CInputTrack> track, int64_t offset_ms)
{
    return std::make_unique<CShiftedTrack>(std::move(track), offset_ms);
}

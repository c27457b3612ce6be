// H.264 Annex-B elementary streams: access units are cut at access unit
// delimiters, at parameter sets and SEI after a picture, and at the first
// slice of a new picture. The stream carries no timestamps: access units are
// timed in decode order at a fixed frame rate.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"

namespace {

const uint8_t kStartCode[] = {0, 0, 0, 1};

bool is_slice(uint8_t type)
{
    return type >= kNalSliceNonIdr && type <= kNalSliceIdr;
}

// NAL types that, after a picture's slices, begin the next access unit.
bool begins_access_unit(uint8_t type)
{
    return type == kNalAccessUnitDelimiter || type == kNalSps || type == kNalPps ||
           type == kNalSei || (type >= kNalPrefixFirst && type <= kNalPrefixLast);
}

class CH264Track : public CInputTrack {
  public:
    CH264Track(CSharedFile file, CRational frame_rate)
        : file_(std::move(file)), bytes_(file_->view()), frame_rate_(frame_rate), scanner_(bytes_)
    {
        read_parameter_sets();
        has_pending_ = scanner_.next(pending_);
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_H264;
    }

    bool next_packet(CInputPacket &packet) override
    {
        while (has_pending_) {
            const size_t begin = pending_.start_code;
            bool has_slice = false;
            bool key = false;
            size_t end = begin;
            do {
                if (has_slice && (begins_access_unit(pending_.type) ||
                                  (is_slice(pending_.type) && starts_picture(nal(pending_))))) {
                    break;
                }
                has_slice = has_slice || is_slice(pending_.type);
                key = key || pending_.type == kNalSliceIdr;
                end = pending_.end;
                has_pending_ = scanner_.next(pending_);
            } while (has_pending_);
            if (!has_slice) {
                continue; // parameter sets or SEI without a picture after them
            }
            if (end - begin > INT32_MAX) {
                throw CInputError("access unit too large");
            }
            packet.data = bytes_.data() + begin;
            packet.size = static_cast<int32_t>(end - begin);
            packet.key = key;
            packet.pts_ms = frame_time(frames_);
            ++frames_;
            packet.duration_ms = frame_time(frames_) - packet.pts_ms;
            read_ = end;
            return true;
        }
        read_ = bytes_.size();
        return false;
    }
    uint64_t bytes_read() const override { return read_; }
    uint64_t bytes_total() const override { return bytes_.size(); }

  private:
    CByteView nal(const CNalUnit &unit) const
    {
        return bytes_.sub(unit.begin, unit.end - unit.begin);
    }
    int64_t frame_time(int64_t frame) const
    {
        return scale_rounded(frame, frame_rate_.den * kMillisecondsPerSecond, frame_rate_.num);
    }
    // The configuration: the first SPS and the first PPS of the stream, each
    // behind a 4-byte start code; the picture size from the SPS.
    void read_parameter_sets()
    {
        CNalScanner scanner(bytes_);
        CNalUnit unit;
        CNalUnit sps;
        CNalUnit pps;
        bool has_sps = false;
        bool has_pps = false;
        while ((!has_sps || !has_pps) && scanner.next(unit)) {
            if (unit.type == kNalSps && !has_sps) {
                sps = unit;
                has_sps = true;
            } else if (unit.type == kNalPps && !has_pps) {
                pps = unit;
                has_pps = true;
            }
        }
        if (!has_sps || !has_pps) {
            throw CInputError("no H.264 sequence and picture parameter sets found");
        }
        const CSpsInfo info = parse_sps(nal(sps));
        codec_.width = info.width;
        codec_.height = info.height;
        if (!info.frame_mbs_only) {
            codec_.coding_flags |= HOST_CODING_FLAG_INTERLACED_DCT;
        }
        aspect_num_ = info.sar_num;
        aspect_den_ = info.sar_den;
        std::vector<uint8_t> config;
        for (const CNalUnit *set : {&sps, &pps}) {
            config.insert(config.end(), kStartCode, kStartCode + sizeof kStartCode);
            config.insert(config.end(), bytes_.data() + set->begin, bytes_.data() + set->end);
        }
        set_config(std::move(config));
        description_ = "H.264 " + std::to_string(info.width) + "x" + std::to_string(info.height);
    }

    CSharedFile file_;
    CByteView bytes_;
    CRational frame_rate_;
    CNalScanner scanner_;
    CNalUnit pending_;
    bool has_pending_ = false;
    int64_t frames_ = 0;
    size_t read_ = 0;
};

} // namespace

std::unique_ptr<CInputTrack> open_h264_track(CSharedFile file, CRational frame_rate)
{
    return std::make_unique<CH264Track>(std::move(file), frame_rate);
}

// IVF: a 32-byte file header ("DKIF", codec, size, time base) and frames of
// a 12-byte header (size, timestamp) each. Only VP8 has a host identifier.
#include <algorithm>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kFileHeaderMinSize = 32;
constexpr size_t kFrameHeaderSize = 12;
constexpr uint8_t kVp8InterFrameBit = 0x01;

class CIvfTrack : public CInputTrack {
  public:
    explicit CIvfTrack(CSharedFile file) : file_(std::move(file)), bytes_(file_->view())
    {
        if (!bytes_.matches(0, "DKIF", 4) || !bytes_.has(0, kFileHeaderMinSize)) {
            throw CInputError("not an IVF file");
        }
        const size_t header_size = bytes_.le16(6);
        if (!bytes_.matches(8, "VP80", 4)) {
            const std::string fourcc(reinterpret_cast<const char *>(bytes_.data() + 8), 4);
            throw CInputError("IVF codec \"" + printable(fourcc) +
                              "\" is not supported (VP8 only)");
        }
        rate_ = bytes_.le32(16);
        scale_ = bytes_.le32(20);
        if (header_size < kFileHeaderMinSize || rate_ == 0 || scale_ == 0) {
            throw CInputError("IVF header has no valid size or time base");
        }
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_VP8;
        codec_.width = static_cast<int32_t>(bytes_.le16(12));
        codec_.height = static_cast<int32_t>(bytes_.le16(14));
        description_ = "VP8 " + std::to_string(codec_.width) + "x" + std::to_string(codec_.height);
        position_ = header_size;
        if (!frame_at(position_, next_size_, next_pts_)) {
            throw CInputError("IVF file has no frames");
        }
    }

    bool next_packet(CInputPacket &packet) override
    {
        if (position_ >= bytes_.size() || next_size_ == kNoFrame) {
            position_ = bytes_.size();
            return false;
        }
        const size_t size = next_size_;
        const int64_t pts = next_pts_;
        const size_t data_offset = position_ + kFrameHeaderSize;
        position_ = data_offset + size;
        if (!frame_at(position_, next_size_, next_pts_)) {
            next_size_ = kNoFrame;
        }
        packet.data = bytes_.data() + data_offset;
        packet.size = static_cast<int32_t>(size);
        packet.pts_ms = to_ms(pts);
        packet.key = size > 0 && (packet.data[0] & kVp8InterFrameBit) == 0;
        if (next_size_ != kNoFrame) {
            if (next_pts_ < pts) {
                throw CInputError("IVF timestamps go backwards at offset " +
                                  std::to_string(position_));
            }
            last_duration_ = to_ms(next_pts_) - packet.pts_ms;
        } else if (last_duration_ == 0) {
            last_duration_ = std::max<int64_t>(1, to_ms(pts + 1) - packet.pts_ms);
        }
        packet.duration_ms = last_duration_;
        return true;
    }
    uint64_t bytes_read() const override { return position_; }
    uint64_t bytes_total() const override { return bytes_.size(); }

  private:
    static constexpr size_t kNoFrame = SIZE_MAX;

    static std::string printable(const std::string &text)
    {
        std::string result;
        for (const char c : text) {
            result += (c >= ' ' && c <= '~') ? c : '?';
        }
        return result;
    }
    // Reads the frame header at offset; false at the end or for a frame the
    // file holds only in part (reported as a warning).
    bool frame_at(size_t offset, size_t &size, int64_t &pts) const
    {
        if (!bytes_.has(offset, kFrameHeaderSize)) {
            if (offset < bytes_.size()) {
                report_warning("ignored a truncated IVF frame header at the end of the file");
            }
            return false;
        }
        size = bytes_.le32(offset);
        pts = static_cast<int64_t>(bytes_.le64(offset + 4));
        if (size == 0 || size > INT32_MAX || !bytes_.has(offset + kFrameHeaderSize, size) ||
            pts < 0 || to_ms(pts) > kMaxTimestampMs) {
            report_warning("ignored a truncated or damaged IVF frame at offset " +
                           std::to_string(offset));
            return false;
        }
        return true;
    }
    int64_t to_ms(int64_t pts) const
    {
        return scale_rounded(pts, static_cast<int64_t>(scale_) * kMillisecondsPerSecond, rate_);
    }

    CSharedFile file_;
    CByteView bytes_;
    uint32_t rate_ = 0;
    uint32_t scale_ = 0;
    size_t position_ = 0;
    size_t next_size_ = kNoFrame;
    int64_t next_pts_ = 0;
    int64_t last_duration_ = 0;
};

} // namespace

std::unique_ptr<CInputTrack> open_ivf_track(CSharedFile file)
{
    return std::make_unique<CIvfTrack>(std::move(file));
}

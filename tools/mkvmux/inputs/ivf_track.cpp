// IVF: a 32-byte file header ("DKIF", codec, size, time base) and frames of
// a 12-byte header (size, timestamp) each, with VP8, VP9 or AV1 (a temporal
// unit of OBUs per frame). Key frames are told by each codec's bitstream.
// A frame header that cannot be right (its size runs past the file, its
// time goes back) is damage: the reader goes on at the next frame header
// that is followed by another (or ends the file), and the timestamps after
// it say how much time was lost.
#include <algorithm>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/av1_obu.h"
#include "tools/mkvmux/inputs/parsers/vp9_header.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kFileHeaderMinSize = 32;
constexpr size_t kFrameHeaderSize = 12;
constexpr uint8_t kVp8InterFrameBit = 0x01;
// Frames of a stream whose timestamps tell whether its rate is constant.
constexpr int64_t kStreamRateFrames = 64;

enum class EIvfCodec { vp8, vp9, av1 };

struct CIvfCodecRow {
    const char *fourcc;
    EIvfCodec codec;
    uint32_t host_id;
    const char *name;
};

const CIvfCodecRow kIvfCodecs[] = {
    {"VP80", EIvfCodec::vp8, HOST_CODEC_VP8, "VP8"},
    {"VP90", EIvfCodec::vp9, HOST_CODEC_VP9, "VP9"},
    {"AV01", EIvfCodec::av1, HOST_CODEC_AV1, "AV1"},
};

// Codec features of a VP9 track: an ID, a length of 1, a value.
enum : uint8_t { kVp9FeatureProfile = 1, kVp9FeatureBitDepth = 3, kVp9FeatureSubsampling = 4 };
constexpr uint8_t kVp9Subsampling422 = 2;
constexpr uint8_t kVp9Subsampling444 = 3;

std::string printable(const std::string &text)
{
    std::string result;
    for (const char c : text) {
        result += (c >= ' ' && c <= '~') ? c : '?';
    }
    return result;
}

// The features a VP9 key frame shows: profile, bit depth and, when it is
// not 4:2:0 (whose chroma siting the frame does not tell), the subsampling.
std::vector<uint8_t> vp9_features(const CVp9FrameInfo &frame)
{
    std::vector<uint8_t> features = {kVp9FeatureProfile,  1, static_cast<uint8_t>(frame.profile),
                                     kVp9FeatureBitDepth, 1, static_cast<uint8_t>(frame.bit_depth)};
    if (!frame.subsampling_y) {
        const uint8_t subsampling = frame.subsampling_x ? kVp9Subsampling422 : kVp9Subsampling444;
        features.insert(features.end(), {kVp9FeatureSubsampling, 1, subsampling});
    }
    return features;
}

class CIvfTrack : public CInputTrack {
  public:
    explicit CIvfTrack(CSharedSource source)
        : source_(std::move(source)), damage_("resumed at the next valid IVF frame")
    {
        const CByteView head = source_->bytes(0, kFileHeaderMinSize);
        if (!head.matches(0, "DKIF", 4) || !head.has(0, kFileHeaderMinSize)) {
            throw CInputError("not an IVF file");
        }
        const size_t header_size = head.le16(6);
        const CIvfCodecRow &codec = codec_row(head);
        codec_kind_ = codec.codec;
        rate_ = head.le32(16);
        scale_ = head.le32(20);
        if (header_size < kFileHeaderMinSize || rate_ == 0 || scale_ == 0) {
            throw CInputError("IVF header has no valid size or time base");
        }
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = codec.host_id;
        codec_.width = static_cast<int32_t>(head.le16(12));
        codec_.height = static_cast<int32_t>(head.le16(14));
        description_ = std::string(codec.name) + " " + std::to_string(codec_.width) + "x" +
                       std::to_string(codec_.height);
        position_ = header_size;
        if (!frame_fits(position_, -1)) {
            throw CInputError("IVF file has no frames");
        }
        read_configuration();
        find_constant_rate();
    }

    bool next_packet(CInputPacket &packet) override
    {
        source_->release(position_);
        if (!source_->ends_at(position_) && !frame_fits(position_, last_pts_)) {
            resynchronise();
        }
        if (source_->ends_at(position_)) {
            damage_.finish();
            return false;
        }
        const size_t size = frame_header(position_).le32(0);
        const int64_t pts = timestamp(position_);
        const uint64_t data_offset = position_ + kFrameHeaderSize;
        position_ = data_offset + size;
        const CByteView frame = source_->bytes(data_offset, size).sub(0, size);
        packet.data = frame.data();
        packet.size = static_cast<int32_t>(size);
        packet.pts_ms = to_ms(pts);
        packet.key = is_key(frame);
        // A frame lasts until the next one; one that no frame follows lasts
        // the step before it, counted in the stream's own time base so that
        // it ends where the frame rate says (not a rounded step later).
        if (frame_fits(position_, pts)) {
            const int64_t next = timestamp(position_);
            last_step_ = next - pts;
            packet.duration_ms = to_ms(next) - packet.pts_ms;
        } else {
            const int64_t step = last_step_ > 0 ? last_step_ : 1;
            const int64_t end = pts <= INT64_MAX - step ? pts + step : pts;
            packet.duration_ms = std::max<int64_t>(1, to_ms(end) - packet.pts_ms);
        }
        last_pts_ = pts;
        last_end_ms_ = packet.pts_ms + packet.duration_ms;
        return true;
    }
    uint64_t bytes_read() const override { return position_; }
    uint64_t bytes_total() const override { return progress_total(*source_); }

  private:
    static const CIvfCodecRow &codec_row(CByteView head)
    {
        for (const CIvfCodecRow &row : kIvfCodecs) {
            if (head.matches(8, row.fourcc, 4)) {
                return row;
            }
        }
        const std::string fourcc(reinterpret_cast<const char *>(head.data() + 8), 4);
        throw CInputError("IVF codec \"" + printable(fourcc) +
                          "\" is not supported (VP8, VP9 and AV1 are)");
    }
    // The 12 bytes of the frame header at offset (fewer at the input's end).
    CByteView frame_header(uint64_t offset) const
    {
        const CByteView held = source_->bytes(offset, kFrameHeaderSize);
        return held.sub(0, std::min(held.size(), kFrameHeaderSize));
    }
    // The configuration from the first frame: VP9's features of its key
    // frame, AV1's sequence header OBU; and the colour it states (VP9's
    // colour space and range, AV1's HDR metadata OBUs).
    void read_configuration()
    {
        const size_t size = frame_header(position_).le32(0);
        const CByteView first = source_->bytes(position_ + kFrameHeaderSize, size).sub(0, size);
        if (codec_kind_ == EIvfCodec::vp9) {
            try {
                const CVp9FrameInfo frame = parse_vp9_frame(first_vp9_frame(first));
                if (frame.key) {
                    set_config(vp9_features(frame));
                    colour_ = vp9_frame_colour(frame).value_or(CVideoColour{});
                }
            } catch (const CInputError &) {
                // No features to give: VP9 needs none.
            }
        } else if (codec_kind_ == EIvfCodec::av1) {
            const CAv1TemporalUnit unit = read_av1_temporal_unit(first, sequence_, has_sequence_);
            if (unit.sequence_end == unit.sequence_begin) {
                throw CInputError("the first AV1 frame of the IVF file has no sequence header");
            }
            set_config(std::vector<uint8_t>(first.data() + unit.sequence_begin,
                                            first.data() + unit.sequence_end));
            read_av1_unit_hdr_metadata(first, colour_);
        }
    }
    // The frame duration when every frame lasts as long: the timestamps of
    // the frames (their headers are walked, not their data) step evenly, in
    // a whole file; in a stream, over its first frames.
    void find_constant_rate()
    {
        int64_t step = 0;
        int64_t previous = -1;
        int64_t frames = 0;
        const int64_t limit = source_->known_size() == kUnknownSize ? kStreamRateFrames : INT64_MAX;
        for (uint64_t offset = position_; frames < limit && frame_fits(offset, previous);
             offset += kFrameHeaderSize + frame_header(offset).le32(0), ++frames) {
            const int64_t pts = timestamp(offset);
            if (previous >= 0) {
                if (pts == previous || (step != 0 && pts - previous != step)) {
                    return;
                }
                step = pts - previous;
            }
            previous = pts;
        }
        if (step > 0) {
            default_duration_ns_ =
                scale_rounded(step, static_cast<int64_t>(scale_) * kNanosecondsPerSecond, rate_);
        }
    }
    bool is_key(CByteView frame)
    {
        try {
            switch (codec_kind_) {
            case EIvfCodec::vp8:
                return (frame.u8(0) & kVp8InterFrameBit) == 0;
            case EIvfCodec::vp9:
                return parse_vp9_frame(first_vp9_frame(frame)).key;
            case EIvfCodec::av1:
                return read_av1_temporal_unit(frame, sequence_, has_sequence_).key;
            }
        } catch (const CInputError &) {
            // A frame whose header cannot be read is no place to start at.
        }
        return false;
    }
    int64_t timestamp(uint64_t offset) const
    {
        return static_cast<int64_t>(frame_header(offset).le64(4));
    }
    // True when a whole frame with a plausible header starts at offset:
    // not empty, inside the input, at or after the time `after`.
    bool frame_fits(uint64_t offset, int64_t after) const
    {
        if (!source_->has(offset, kFrameHeaderSize)) {
            return false;
        }
        const size_t size = frame_header(offset).le32(0);
        const int64_t pts = timestamp(offset);
        return size > 0 && size <= INT32_MAX && pts >= 0 && pts >= after &&
               to_ms(pts) <= kMaxTimestampMs && source_->has(offset + kFrameHeaderSize, size);
    }
    // Moves from a frame header that cannot be right to the next one that
    // is followed by another or ends the file; to the end when there is
    // none, which is a frame cut short at the end.
    void resynchronise()
    {
        const uint64_t damaged = position_;
        const bool whole_header = source_->has(damaged, kFrameHeaderSize);
        for (uint64_t offset = damaged + 1; source_->has(offset, kFrameHeaderSize); ++offset) {
            source_->release(offset);
            if (!frame_fits(offset, last_pts_)) {
                continue;
            }
            const uint64_t next = offset + kFrameHeaderSize + frame_header(offset).le32(0);
            if (source_->ends_at(next) || frame_fits(next, timestamp(offset))) {
                damage_.note(damaged,
                             std::max<int64_t>(0, to_ms(timestamp(offset)) - last_end_ms_));
                position_ = offset;
                return;
            }
        }
        report_warning(whole_header
                           ? "ignored a truncated IVF frame at offset " + std::to_string(damaged) +
                                 " at the end of the file"
                           : "ignored a truncated IVF frame header at the end of the file");
        position_ = source_->bytes_arrived();
    }
    int64_t to_ms(int64_t pts) const
    {
        return scale_rounded(pts, static_cast<int64_t>(scale_) * kMillisecondsPerSecond, rate_);
    }

    CSharedSource source_;
    EIvfCodec codec_kind_ = EIvfCodec::vp8;
    uint32_t rate_ = 0;
    uint32_t scale_ = 0;
    uint64_t position_ = 0;
    int64_t last_pts_ = -1;
    int64_t last_step_ = 0; // timestamp units from the previous frame to the next
    int64_t last_end_ms_ = 0;
    CAv1SequenceInfo sequence_;
    bool has_sequence_ = false;
    CDamageReport damage_;
};

} // namespace

std::unique_ptr<CInputTrack> open_ivf_track(CSharedSource source)
{
    return std::make_unique<CIvfTrack>(std::move(source));
}

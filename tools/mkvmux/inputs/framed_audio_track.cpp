// Elementary audio streams made of self-describing frames (ADTS AAC, MPEG
// audio, AC-3): found by their headers, checked by the header that follows,
// one packet per frame, timed by the samples of the frames before.
//
// An MP3 file's Xing/Info or VBRI frame holds no audio and is left out.
// The encoder delay and padding of its LAME tag say which decoded samples
// are no part of the input: the frames stay timed from 0, the samples a
// decoder plays before the first one of the input (the encoder's delay and
// the decoder's own) become the track's codec delay, and the last frame is
// shortened by the padding that is left of its decoded samples, so that
// the stream plays as long as its input.
// Bytes that are not frames in the middle of the stream are damage: the
// reader goes on at the next frame and counts the time of the frames lost
// from the bytes lost.
#include <algorithm>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/comment_tags.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"
#include "tools/mkvmux/inputs/parsers/mp3_info_frame.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kId3HeaderSize = 10;
constexpr uint8_t kId3FooterFlag = 0x10;
constexpr size_t kId3v1TagSize = 128;
// Bytes a frame header parser looks at, at most.
constexpr size_t kHeaderLook = 16;
// A layer 3 decoder's output lags its input by this many samples (528 of
// the synthesis filter bank and 1 of the hybrid filter bank): the decoded
// stream begins that much later than the encoder's delay says and ends
// that much later, too.
constexpr int64_t kMp3DecoderDelay = 529;

// Bytes of an ID3v2 tag at the start of the stream (0 when there is none).
size_t id3v2_size(CByteView bytes)
{
    if (!bytes.matches(0, "ID3", 3) || !bytes.has(0, kId3HeaderSize)) {
        return 0;
    }
    size_t size = 0;
    for (size_t i = 6; i < kId3HeaderSize; ++i) {
        size = (size << 7) | (bytes.u8(i) & 0x7Fu);
    }
    size += kId3HeaderSize;
    if (bytes.u8(5) & kId3FooterFlag) {
        size += kId3HeaderSize;
    }
    return size;
}

class CFramedAudioTrack : public CInputTrack {
  public:
    CFramedAudioTrack(CSharedSource source, AudioHeaderParser parser, const char *kind)
        : source_(std::move(source)), parser_(parser),
          damage_("resumed at the next valid frame (the time lost is estimated from the bytes "
                  "lost)")
    {
        position_ = id3v2_size(source_->bytes(0, kId3HeaderSize));
        if (position_ > 0 && source_->has(0, position_)) {
            tags_ = comment_tags(parse_id3v2_text(source_->bytes(0, position_).sub(0, position_)));
        }
        const uint64_t first = find_frame(position_, false);
        if (source_->ends_at(first)) {
            throw CInputError(std::string("no ") + kind + " frame found");
        }
        position_ = first;
        parse_at(first, first_);
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.codec_id = first_.codec_id;
        codec_.sample_rate = first_.sample_rate;
        codec_.channels = first_.channels;
        codec_.bit_rate = first_.bit_rate;
        codec_.sample_format = kSampleFormatNone;
        codec_.frame_size = static_cast<int32_t>(first_.samples);
        // Every frame of one stream holds as many samples.
        default_duration_ns_ = samples_to_ns(first_.samples, first_.sample_rate);
        if (first_.config_size > 0) {
            set_config(std::vector<uint8_t>(first_.config, first_.config + first_.config_size));
        }
        description_ = std::string(kind) + " " + std::to_string(first_.sample_rate) + " Hz " +
                       std::to_string(first_.channels) + " ch";
        if (first_.codec_id == HOST_CODEC_MP3) {
            skip_info_frame();
        }
    }

    bool next_packet(CInputPacket &packet) override
    {
        source_->release(position_);
        while (!source_->ends_at(position_)) {
            CAudioFrameHeader header;
            if (parse_at(position_, header) && header.stream_key == first_.stream_key) {
                if (!source_->has(position_, header.frame_size)) {
                    report_warning("ignored a truncated frame at the end of the stream");
                    position_ = source_->bytes_arrived();
                    break;
                }
                emit(header, packet);
                return true;
            }
            resync();
        }
        damage_.finish();
        if (skipped_ > 0) {
            report_warning("skipped " + std::to_string(skipped_) + " bytes that are not frames");
            skipped_ = 0;
        }
        return false;
    }
    uint64_t bytes_read() const override { return position_; }
    uint64_t bytes_total() const override { return progress_total(*source_); }

  private:
    bool parse_at(uint64_t offset, CAudioFrameHeader &header) const
    {
        return parser_(source_->bytes(offset, kHeaderLook), 0, header);
    }
    // Leaves out an MP3 tag frame and keeps its encoder delay and padding.
    void skip_info_frame()
    {
        if (!source_->has(position_, first_.frame_size)) {
            return;
        }
        const CMp3InfoFrame info = read_mp3_info_frame(
            source_->bytes(position_, first_.frame_size).sub(0, first_.frame_size));
        if (!info.present) {
            return;
        }
        position_ += first_.frame_size;
        if (info.has_gap_info) {
            const int64_t decoded_delay = info.delay + kMp3DecoderDelay;
            codec_delay_ns_ = samples_to_ns(decoded_delay, first_.sample_rate);
            padding_ = std::max<int64_t>(0, int64_t{info.padding} - kMp3DecoderDelay);
        }
    }
    void emit(const CAudioFrameHeader &header, CInputPacket &packet)
    {
        packet.data = source_->bytes(position_, header.frame_size).data() + header.header_size;
        packet.size = static_cast<int32_t>(header.frame_size - header.header_size);
        position_ += header.frame_size;
        int64_t played = header.samples;
        if (padding_ > 0 && ends_stream()) {
            played -= std::min<int64_t>(padding_, header.samples);
        }
        packet.pts_ms = samples_to_ms(samples_, first_.sample_rate);
        packet.duration_ms =
            trimmed_duration_ms(samples_, played, header.samples, first_.sample_rate);
        packet.key = true;
        samples_ += header.samples;
        ++frames_;
        frame_bytes_ += header.frame_size;
    }
    // True when no frame follows position_ (an ID3v1 tag may).
    bool ends_stream()
    {
        const CByteView rest = source_->bytes(position_, kId3v1TagSize + 1);
        return rest.empty() || (rest.size() == kId3v1TagSize && rest.matches(0, "TAG", 3));
    }
    // Moves to the next frame after position_ (or to the end), counting the
    // bytes passed over; an ID3v1 tag at the very end is not counted. Bytes
    // passed over between frames are damage: the frames they held count.
    void resync()
    {
        const bool tag = source_->bytes(position_, 3).matches(0, "TAG", 3);
        const uint64_t next = find_frame(position_ + 1, true);
        const uint64_t passed = next - position_;
        const bool at_end = source_->ends_at(next);
        const bool id3v1 = at_end && passed == kId3v1TagSize && tag;
        if (!at_end && frames_ > 0) {
            const int64_t average = static_cast<int64_t>(frame_bytes_) / frames_;
            const int64_t lost = (static_cast<int64_t>(passed) + average / 2) / average;
            const int64_t lost_samples = lost * first_.samples;
            damage_.note(position_, samples_to_ms(samples_ + lost_samples, first_.sample_rate) -
                                        samples_to_ms(samples_, first_.sample_rate));
            samples_ += lost_samples;
        } else if (!id3v1) {
            skipped_ += passed;
        }
        position_ = next;
    }
    // The first offset from start where a frame header is confirmed by the
    // header of the frame after it (or by the frame ending the stream); the
    // end of the input when there is none. The bytes passed over are let go.
    uint64_t find_frame(uint64_t start, bool same_stream) const
    {
        uint64_t offset = start;
        for (; !source_->ends_at(offset); ++offset) {
            source_->release(offset);
            CAudioFrameHeader header;
            if (!parse_at(offset, header) ||
                (same_stream && header.stream_key != first_.stream_key)) {
                continue;
            }
            const uint64_t end = offset + header.frame_size;
            CAudioFrameHeader next;
            if (source_->ends_at(end) ||
                (parse_at(end, next) && next.stream_key == header.stream_key)) {
                return offset;
            }
        }
        return offset;
    }

    CSharedSource source_;
    AudioHeaderParser parser_;
    CAudioFrameHeader first_;
    uint64_t position_ = 0;
    int64_t samples_ = 0;
    uint64_t skipped_ = 0;
    int64_t frames_ = 0;
    uint64_t frame_bytes_ = 0;
    int64_t padding_ = 0; // decoded samples the last frame is shorter by
    CDamageReport damage_;
};

} // namespace

std::unique_ptr<CInputTrack> open_adts_track(CSharedSource source)
{
    return std::make_unique<CFramedAudioTrack>(std::move(source), parse_adts_header, "AAC");
}

std::unique_ptr<CInputTrack> open_mpeg_audio_track(CSharedSource source)
{
    return std::make_unique<CFramedAudioTrack>(std::move(source), parse_mpeg_audio_header,
                                               "MPEG audio");
}

std::unique_ptr<CInputTrack> open_ac3_track(CSharedSource source)
{
    return std::make_unique<CFramedAudioTrack>(std::move(source), parse_ac3_header, "AC-3");
}

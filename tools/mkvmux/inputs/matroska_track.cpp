// Matroska and WebM inputs. The file is read with our own EBML walker, not
// with libebml/libmatroska's reading classes: those allocate an object per
// element (per block), which a remux of every block cannot afford; Debian
// builds them with asserts on, which damaged input must never reach; and
// the repair of a cut or damaged file needs a reader that stops at any
// byte and looks for the next cluster itself. The walker reads the file
// front to back through a byte source (no Cues or SeekHead needed) and
// checks every size against the bytes it has.
//
// One shared demuxer serves all tracks of the file; each track takes its
// frames from its queue. Times are exact in nanoseconds up to the one
// rounding to the plug-in's milliseconds. A frame without a duration of its
// own lasts until the track's next frame (the next one shown, for video),
// laced frames without a DefaultDuration share their block's duration or
// the time to the next block; video frames in decode order get decode
// times from the presentation times ahead of them, so that the interleaver
// keeps the file's order.
#include <algorithm>
#include <cstdio>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_extras.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/matroska_codec.h"
#include "tools/mkvmux/inputs/matroska_demuxer.h"
#include "tools/mkvmux/inputs/matroska_tags.h"
#include "tools/mkvmux/inputs/parsers/opus_packet.h"
#include "tools/mkvmux/inputs/parsers/webvtt_text.h"
#include "codecs/bitstream/webvtt_cue.h"
#include "tools/mkvmux/report.h"

namespace {

// Video frames looked ahead for decode times: the deepest reordering the
// codecs allow (16 frames of an H.264 or HEVC picture buffer).
constexpr size_t kReorderWindow = 16;
constexpr int64_t kNanosecondsPerMs = 1000000;
constexpr int64_t kCentisecondNs = 10000000;
constexpr int64_t kCentisecondsPerSecond = 100;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;

// h:mm:ss.cc of an SSA/ASS Dialogue line.
std::string dialogue_time(int64_t ns)
{
    const int64_t cs = std::max<int64_t>(ns, 0) / kCentisecondNs;
    const int64_t seconds = cs / kCentisecondsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld",
                  static_cast<long long>(seconds / kSecondsPerHour),
                  static_cast<long long>(seconds / kSecondsPerMinute % kSecondsPerMinute),
                  static_cast<long long>(seconds % kSecondsPerMinute),
                  static_cast<long long>(cs % kCentisecondsPerSecond));
    return text;
}

class CMatroskaTrack : public CInputTrack {
  public:
    CMatroskaTrack(std::shared_ptr<CMatroskaDemuxer> demuxer, size_t index)
        : demuxer_(std::move(demuxer)), index_(index)
    {
        const CMatroskaHead &head = demuxer_->head();
        const CMatroskaTrackEntry &entry = head.tracks[index];
        CMatroskaCodec codec;
        std::string why;
        if (matroska_codec(entry, codec, why)) {
            codec_ = codec.codec;
            set_config(std::move(codec.config));
            description_ = codec.description;
            ssa_blocks_ = codec.ssa_blocks;
            webvtt_ = codec.webvtt;
            metadata_.webvtt_kind = codec.webvtt_kind;
        } else {
            codec_.media_type = codec.codec.media_type;
            description_ = entry.codec_id.empty() ? "no CodecID" : entry.codec_id;
            metadata_.unusable = why;
        }
        default_duration_ns_ = static_cast<int64_t>(
            std::min<uint64_t>(entry.default_duration_ns, static_cast<uint64_t>(INT64_MAX)));
        stripped_ = entry.stripped_header;
        video_ = codec_.media_type == HOST_MEDIA_VIDEO;
        set_display_aspect(entry);
        metadata_.language = entry.language;
        metadata_.name = entry.name;
        metadata_.states_flags = true;
        metadata_.default_track = entry.flag_default;
        metadata_.forced = entry.flag_forced;
        metadata_.enabled = entry.flag_enabled;
        codec_delay_ns_ = static_cast<int64_t>(
            std::min<uint64_t>(entry.codec_delay_ns, static_cast<uint64_t>(INT64_MAX)));
        metadata_.seek_preroll_ns = static_cast<int64_t>(
            std::min<uint64_t>(entry.seek_preroll_ns, static_cast<uint64_t>(INT64_MAX)));
        metadata_.colour = entry.colour;
        if (head.duration >= 0) {
            const double ns = head.duration * static_cast<double>(head.timestamp_scale_ns);
            if (ns < static_cast<double>(kMaxTimestampMs) * kNanosecondsPerMs) {
                // The Duration leaves out what the decoder drops at the start.
                stated_end_ns_ = static_cast<int64_t>(ns) + codec_delay_ns_;
                metadata_.duration_ms = nanoseconds_to_ms(static_cast<int64_t>(ns));
            }
        }
    }
    ~CMatroskaTrack() override { demuxer_->drop(index_); }
    CMatroskaTrack(const CMatroskaTrack &) = delete;
    CMatroskaTrack &operator=(const CMatroskaTrack &) = delete;

    // The tags the file gives the track.
    void take_tags(std::vector<CTrackTag> tags) { tags_ = std::move(tags); }
    bool next_packet(CInputPacket &packet) override
    {
        while (const CMatroskaFrame *next = demuxer_->peek(index_, 0)) {
            // A copy: looking ahead may move the queue.
            const CMatroskaFrame frame = *next;
            take(frame, packet);
            demuxer_->pop(index_);
            if (webvtt_ == CMatroskaCodec::EWebvtt::none || takes_cue(packet)) {
                return true;
            }
            ++cues_left_out_;
        }
        report_cues_left_out();
        return false;
    }
    bool may_be_empty() const override { return true; }
    uint64_t bytes_read() const override
    {
        return demuxer_->tells_progress(index_) ? demuxer_->bytes_read() : 0;
    }
    uint64_t bytes_total() const override
    {
        return demuxer_->tells_progress(index_) ? demuxer_->bytes_total() : 0;
    }

  private:
    void take(const CMatroskaFrame &frame, CInputPacket &packet)
    {
        const int64_t start = start_ns(frame, 0);
        const int64_t end = end_ns(frame, start);
        last_duration_ns_ = end - start;
        packet = CInputPacket();
        packet.pts_ms = nanoseconds_to_ms(start);
        packet.duration_ms = nanoseconds_to_ms(end) - packet.pts_ms;
        packet.key = frame.key;
        packet.discard_padding_ns = frame.discard_padding_ns;
        if (video_) {
            decode_ns_ = std::max(decode_ns_, earliest_ahead(start));
            if (decode_ns_ != start) {
                packet.decode_ms = nanoseconds_to_ms(decode_ns_);
            }
        }
        set_data(frame, start, end, packet);
    }

    // A WebVTT cue the plug-in takes: of the cue packet's form, lasting,
    // not before the cue before it.
    bool takes_cue(const CInputPacket &packet)
    {
        CWebvttCue cue;
        const char *problem = nullptr;
        if (packet.duration_ms <= 0 || packet.pts_ms < previous_cue_ms_ ||
            !split_webvtt_cue(packet.data, static_cast<size_t>(packet.size), cue, problem)) {
            return false;
        }
        previous_cue_ms_ = packet.pts_ms;
        return true;
    }
    void report_cues_left_out()
    {
        if (cues_left_out_ > 0) {
            report_warning(std::to_string(cues_left_out_) +
                           " WebVTT cues of no cue form, of no duration or out of order are "
                           "left out");
            cues_left_out_ = 0;
        }
    }

    // The pixel aspect of a DisplayWidth x DisplayHeight given in pixels.
    void set_display_aspect(const CMatroskaTrackEntry &entry)
    {
        if (!video_ || entry.display_unit != 0 || entry.display_width == 0 ||
            entry.display_height == 0 || codec_.width == 0 || codec_.height == 0 ||
            entry.display_width > INT32_MAX || entry.display_height > INT32_MAX) {
            return;
        }
        const uint64_t num = entry.display_width * static_cast<uint64_t>(codec_.height);
        const uint64_t den = entry.display_height * static_cast<uint64_t>(codec_.width);
        if (num == den) {
            return;
        }
        uint64_t a = num;
        uint64_t b = den;
        while (b != 0) {
            const uint64_t r = a % b;
            a = b;
            b = r;
        }
        if (num / a <= INT32_MAX && den / a <= INT32_MAX) {
            aspect_num_ = static_cast<int32_t>(num / a);
            aspect_den_ = static_cast<int32_t>(den / a);
        }
    }

    // Start of frame k ahead: laced frames without a DefaultDuration are
    // spread over their block's duration or up to the next block.
    int64_t start_ns(CMatroskaFrame frame, size_t k)
    {
        if (frame.lace_count <= 1) {
            return frame.time_ns;
        }
        return frame.time_ns + lace_spacing(frame, k) * frame.lace_index;
    }
    int64_t lace_spacing(CMatroskaFrame frame, size_t k)
    {
        if (frame.duration_ns != kNoDurationNs) {
            return frame.duration_ns / frame.lace_count;
        }
        const CMatroskaFrame *next =
            demuxer_->peek(index_, k + frame.lace_count - frame.lace_index);
        if (next == nullptr || next->time_ns <= frame.time_ns) {
            return last_duration_ns_ > 0 ? last_duration_ns_ : 0;
        }
        return (next->time_ns - frame.time_ns) / frame.lace_count;
    }

    int64_t end_ns(const CMatroskaFrame &frame, int64_t start)
    {
        int64_t end = natural_end_ns(frame, start);
        if (frame.discard_padding_ns > 0) {
            // What the decoder drops at the end does not play.
            end = std::max(start, end - frame.discard_padding_ns);
        }
        return end;
    }

    int64_t natural_end_ns(const CMatroskaFrame &frame, int64_t start)
    {
        if (frame.lace_count > 1) {
            return start + lace_spacing(frame, 0);
        }
        if (frame.duration_ns != kNoDurationNs) {
            return start + frame.duration_ns;
        }
        if (default_duration_ns_ > 0) {
            return start + default_duration_ns_;
        }
        if (const int64_t decoded = decoded_ns(frame)) {
            return start + decoded;
        }
        // Until the next frame shown: the nearest later start ahead.
        int64_t end = INT64_MAX;
        const size_t window = video_ ? kReorderWindow : 1;
        for (size_t k = 1; k <= window; ++k) {
            const CMatroskaFrame *next = demuxer_->peek(index_, k);
            if (next == nullptr) {
                break;
            }
            const int64_t next_start = start_ns(*next, k);
            if (next_start > start) {
                end = std::min(end, next_start);
            }
        }
        if (end != INT64_MAX) {
            return end;
        }
        // The track's last frame: as long as the one before, but not past
        // the end the file states.
        end = start + std::max<int64_t>(last_duration_ns_, 0);
        return stated_end_ns_ > start ? std::min(end, stated_end_ns_) : end;
    }

    // What an Opus packet decodes to, by its TOC byte; 0 for other codecs
    // and for a packet whose TOC does not fit it.
    int64_t decoded_ns(const CMatroskaFrame &frame)
    {
        if (codec_.codec_id != HOST_CODEC_OPUS) {
            return 0;
        }
        try {
            return samples_to_ns(opus_packet_samples(demuxer_->payload(frame)), kOpusRate);
        } catch (const CInputError &) {
            return 0;
        }
    }

    // The earliest presentation time of this frame and those ahead of it.
    int64_t earliest_ahead(int64_t start)
    {
        int64_t earliest = start;
        for (size_t k = 1; k <= kReorderWindow; ++k) {
            const CMatroskaFrame *next = demuxer_->peek(index_, k);
            if (next == nullptr) {
                break;
            }
            earliest = std::min(earliest, start_ns(*next, k));
        }
        return earliest;
    }

    void set_data(const CMatroskaFrame &frame, int64_t start, int64_t end, CInputPacket &packet)
    {
        const CByteView payload = demuxer_->payload(frame);
        if (ssa_blocks_) {
            dialogue_line(payload, start, end);
        } else if (webvtt_ == CMatroskaCodec::EWebvtt::matroska) {
            webvtt_cue(payload, demuxer_->addition(frame), nanoseconds_to_ms(start));
        } else if (!stripped_.empty()) {
            buffer_.assign(stripped_.begin(), stripped_.end());
            buffer_.insert(buffer_.end(), payload.data(), payload.data() + payload.size());
        } else {
            packet.data = payload.data();
            packet.size = static_cast<int32_t>(payload.size());
            return;
        }
        packet.data = buffer_.data();
        packet.size = static_cast<int32_t>(buffer_.size());
    }

    // A Matroska WebVTT block becomes the cue packet: the NOTE blocks, the
    // identifier and settings lines (from the BlockAdditional "settings LF
    // identifier LF NOTE blocks") and the text with its timestamps made
    // absolute again.
    void webvtt_cue(CByteView text, CByteView addition, int64_t block_ms)
    {
        const std::string more(reinterpret_cast<const char *>(addition.data()), addition.size());
        const size_t settings_end = std::min(more.find('\n'), more.size());
        const size_t identifier_end =
            std::min(more.find('\n', std::min(settings_end + 1, more.size())), more.size());
        const std::string settings = more.substr(0, settings_end);
        const std::string identifier =
            settings_end < more.size()
                ? more.substr(settings_end + 1, identifier_end - settings_end - 1)
                : std::string();
        const std::string comments =
            identifier_end < more.size() ? more.substr(identifier_end + 1) : std::string();
        std::string cue = comments + identifier + "\n" + settings + "\n";
        absolute_timestamps(std::string(reinterpret_cast<const char *>(text.data()), text.size()),
                            block_ms, cue);
        buffer_.assign(cue.begin(), cue.end());
    }

    // Appends text with each "<timestamp>" tag moved by block_ms.
    static void absolute_timestamps(const std::string &text, int64_t block_ms, std::string &out)
    {
        size_t copied = 0;
        for (size_t open = text.find('<'); open != std::string::npos;
             open = text.find('<', open + 1)) {
            const size_t close = text.find('>', open);
            int64_t ms = 0;
            if (close == std::string::npos ||
                !parse_webvtt_timestamp(text.substr(open + 1, close - open - 1), ms)) {
                continue;
            }
            out += text.substr(copied, open + 1 - copied) + webvtt_timestamp(ms + block_ms) + ">";
            copied = close + 1;
        }
        out += text.substr(copied);
    }

    // "<hh:mm:ss.ttt>" without the brackets.
    static std::string webvtt_timestamp(int64_t ms)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(ms / (kSecondsPerHour * 1000)),
                      static_cast<long long>(ms / (kSecondsPerMinute * 1000) % kSecondsPerMinute),
                      static_cast<long long>(ms / 1000 % kSecondsPerMinute),
                      static_cast<long long>(ms % 1000));
        return text;
    }

    // "ReadOrder,Layer,Style,Name,..." becomes "Dialogue: Layer,Start,End,
    // Style,Name,...", the line the plug-in takes.
    void dialogue_line(CByteView payload, int64_t start, int64_t end)
    {
        std::string block(reinterpret_cast<const char *>(payload.data()), payload.size());
        if (!stripped_.empty()) {
            block.insert(0, reinterpret_cast<const char *>(stripped_.data()), stripped_.size());
        }
        const size_t order_end = block.find(',');
        const size_t layer_end =
            order_end == std::string::npos ? std::string::npos : block.find(',', order_end + 1);
        std::string line = "Dialogue: ";
        if (layer_end == std::string::npos) {
            line += "0," + dialogue_time(start) + "," + dialogue_time(end) + ",Default,,0,0,0,," +
                    block;
        } else {
            const int64_t start_cs = std::max<int64_t>(start, 0) / kCentisecondNs;
            const int64_t length_cs =
                (std::max(end - start, int64_t{0}) + kCentisecondNs / 2) / kCentisecondNs;
            line += block.substr(order_end + 1, layer_end - order_end - 1) + "," +
                    dialogue_time(start_cs * kCentisecondNs) + "," +
                    dialogue_time((start_cs + length_cs) * kCentisecondNs) + "," +
                    block.substr(layer_end + 1);
        }
        buffer_.assign(line.begin(), line.end());
    }

    std::shared_ptr<CMatroskaDemuxer> demuxer_;
    size_t index_;
    std::vector<uint8_t> stripped_;
    std::vector<uint8_t> buffer_;
    bool ssa_blocks_ = false;
    CMatroskaCodec::EWebvtt webvtt_ = CMatroskaCodec::EWebvtt::none;
    int64_t previous_cue_ms_ = INT64_MIN;
    int64_t cues_left_out_ = 0;
    bool video_ = false;
    int64_t decode_ns_ = INT64_MIN;
    int64_t last_duration_ns_ = 0;
    int64_t stated_end_ns_ = 0; // the segment's Duration, 0: none
};

} // namespace

CTrackList open_matroska_tracks(CSharedSource source, CInputExtras *extras)
{
    CMatroskaHead head = read_matroska_head(*source);
    if (head.tracks.empty()) {
        throw CInputError("the file has no tracks");
    }
    if (head.chapters_left_out > 0) {
        report_warning(std::to_string(head.chapters_left_out) +
                       " chapters of other editions, nested or hidden, are left out");
    }
    const CMatroskaTags tags = read_matroska_tags(CByteView(head.tags.data(), head.tags.size()));
    if (tags.left_out > 0) {
        report_warning(std::to_string(tags.left_out) +
                       " tags of other targets (an album, a chapter, an attachment) are left out");
    }
    if (extras != nullptr) {
        extras->chapters = head.chapters;
        extras->tags = head.tags;
        extras->attachments = head.attachments;
        extras->title = head.title;
        extras->file_tags = tags.file;
    }
    auto demuxer = std::make_shared<CMatroskaDemuxer>(std::move(source), std::move(head));
    CTrackList tracks;
    for (size_t i = 0; i < demuxer->head().tracks.size(); ++i) {
        auto track = std::make_unique<CMatroskaTrack>(demuxer, i);
        track->take_tags(track_tags(tags, demuxer->head().tracks[i].uid));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

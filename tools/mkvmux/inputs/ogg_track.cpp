// Ogg files with Vorbis, Opus or Theora streams, paged by the demuxer
// (ogg_demux.h) and reassembled by libogg. Each stream becomes one track,
// and a stream of a chained file's later link that continues it goes on
// where the track's last link ended. Vorbis and Theora's three header
// packets become the configuration in the laced form (2, the first two
// sizes in Xiph lacing, the three headers); Opus's is its identification
// header.
//
// Audio packets are timed by their durations (Vorbis block sizes, Opus TOC
// bytes) from the first one at 0, and each page's granule position says
// where the next page starts: after a gap (lost or damaged pages) the
// times go on where the stream's own times say. The last page's granule
// position trims the last packet (it plays fewer samples than it decodes
// to; a packet left with none is left out). A Vorbis stream whose first
// page ends before its samples do (a negative start) still starts at 0:
// the samples before its start are its codec delay. Theora packets are
// frames of the stream's frame rate; after a gap the granule position
// tells the frame.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/comment_tags.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/ogg_demux.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"
#include "tools/mkvmux/inputs/parsers/opus_packet.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr uint8_t kXiphHeaderCountMinusOne = 2;
// A Vorbis or Theora header's type byte and codec name; "OpusTags".
constexpr size_t kXiphMagicSize = 7;
constexpr size_t kOpusTagsMagicSize = 8;
constexpr uint8_t kLaceByte = 0xFF;
constexpr size_t kLaceUnit = 255;
constexpr size_t kTheoraIdentificationSize = 42;
constexpr uint8_t kTheoraHeaderFlag = 0x80;
constexpr uint8_t kTheoraInterFlag = 0x40;
constexpr int kVorbisBlockQuarter = 4;
constexpr size_t kPageSerialAt = 14;
constexpr int64_t kNoGranule = -1;
// Granule positions beyond this (and negative ones) are taken for none:
// no stream lasts that long, and times stay far from overflowing.
constexpr int64_t kMaxGranule = int64_t{1} << 62;

// One page of a stream: the packets that complete on it (valid until the
// next page is read) and what its header says.
struct COggPage {
    std::vector<ogg_packet> packets;
    int64_t granule = kNoGranule;
    bool last = false;       // the stream's end-of-stream page
    bool after_gap = false;  // pages of the stream were lost before it
    uint64_t gap_offset = 0; // where the bytes lost before it began
};

void append_xiph_lacing(std::vector<uint8_t> &out, size_t value)
{
    // Writes 255 for each whole 255 in value and then the rest, so 600 becomes 255, 255, 90. A
    // multiple of 255 still needs its closing byte: 255 becomes 255, 0, because a byte below 255
    // ends the number.
    out.insert(out.end(), value / kLaceUnit, kLaceByte);
    out.push_back(static_cast<uint8_t>(value % kLaceUnit));
}

// libvorbis's decoder setup, released however the track's construction ends.
struct CVorbisSetup {
    CVorbisSetup()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~CVorbisSetup()
    {
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    CVorbisSetup(const CVorbisSetup &) = delete;
    CVorbisSetup &operator=(const CVorbisSetup &) = delete;
    // For the headers of another link.
    void reset()
    {
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }

    vorbis_info info{};
    vorbis_comment comment{};
};

// Where a packet of the current page lies on the stream's time line, in
// its samples or frames; skipped packets become no block.
struct CPlacement {
    int64_t start = 0;
    int64_t end = 0; // where it stops playing: before start + decoded when trimmed
    bool skipped = false;
    int64_t decoded = 0; // samples the packet decodes to
};

class COggTrack : public CInputTrack {
  public:
    COggTrack(std::shared_ptr<COggDemux> demux, size_t index)
        : demux_(std::move(demux)), index_(index), kind_(demux_->track_kind(index)),
          stream_(demux_->track_serial(index)), damage_("resumed at the next Ogg page")
    {
        start_ms_ = demux_->track_start_ms(index_);
        std::vector<uint8_t> headers[kXiphHeaderCount];
        read_headers(headers);
        read_comments(headers[1]);
        switch (kind_) {
        case EXiphCodec::vorbis:
            set_config(xiph_configuration(headers));
            describe_vorbis();
            break;
        case EXiphCodec::opus:
            set_config(headers[0]);
            describe_opus(headers[0]);
            break;
        default:
            set_config(xiph_configuration(headers));
            describe_theora(headers[0]);
            break;
        }
        // The first page with audio or video, so that where the stream
        // starts is known before the mux.
        if (next_ >= page_.packets.size() && next_page(page_) == COggDemux::ENext::page) {
            next_ = 0;
        }
        place_page();
        if (kind_ == EXiphCodec::vorbis && origin_ < 0) {
            codec_delay_ns_ = samples_to_ns(-origin_, rate_);
        }
    }
    ~COggTrack() override { demux_->forget(index_); }
    COggTrack(const COggTrack &) = delete;
    COggTrack &operator=(const COggTrack &) = delete;

    bool next_packet(CInputPacket &packet) override
    {
        while (true) {
            while (next_ < page_.packets.size()) {
                const size_t index = next_++;
                if (!placements_[index].skipped) {
                    fill(page_.packets[index], placements_[index], packet);
                    return true;
                }
            }
            const COggDemux::ENext next = next_page(page_);
            if (next == COggDemux::ENext::end) {
                damage_.finish();
                report_truncation();
                return false;
            }
            if (next == COggDemux::ENext::next_link) {
                begin_link();
            }
            next_ = 0;
            place_page();
        }
    }
    uint64_t bytes_read() const override { return demux_->bytes_read(); }
    uint64_t bytes_total() const override { return demux_->bytes_total(); }

  private:
    // The stream's next page that completes packets; what the demuxer
    // found when there is none.
    COggDemux::ENext next_page(COggPage &page)
    {
        page.packets.clear();
        page.after_gap = false;
        while (page.packets.empty()) {
            ogg_page raw;
            COggPageRef ref;
            const COggDemux::ENext next = demux_->next_page(index_, raw, ref);
            if (next != COggDemux::ENext::page) {
                return next;
            }
            ogg_stream_pagein(stream_.get(), &raw);
            ogg_packet packet;
            int result = 0;
            while ((result = ogg_stream_packetout(stream_.get(), &packet)) != 0) {
                if (result < 0) {
                    page.after_gap = true;
                    page.gap_offset = ref.after_skip ? ref.skip_offset : ref.offset;
                    continue;
                }
                page.packets.push_back(packet);
            }
            page.granule = ogg_page_granulepos(&raw);
            if (page.granule < 0 || page.granule > kMaxGranule) {
                page.granule = kNoGranule;
            }
            page.last = ogg_page_eos(&raw) != 0;
        }
        return COggDemux::ENext::page;
    }
    // After the end: warns when the file was cut short within the stream.
    void report_truncation() const
    {
        uint64_t at = 0;
        int serial = 0;
        const size_t left = demux_->unread_bytes(at, serial);
        const char *codec = codec_name();
        if (left > 0 && (left < kPageSerialAt + 4 || serial == demux_->track_serial(index_))) {
            report_warning("the file ends within an Ogg page at byte " + std::to_string(at) +
                           ": it is truncated, and the page's " + codec + " packets are lost");
        } else if (stream_.get()->body_fill > stream_.get()->body_returned) {
            report_warning(std::string("the file ends within a ") + codec +
                           " packet: it is truncated, and the packet is lost");
        } else if (!demux_->saw_last_page(index_) && left == 0) {
            report_warning(std::string("the ") + codec +
                           " stream ends without its last page: the file may be truncated");
        }
    }
    // The header packets of the track's stream.
    void read_headers(std::vector<uint8_t> (&headers)[kXiphHeaderCount])
    {
        const int count = kind_ == EXiphCodec::opus ? kOpusHeaderCount : kXiphHeaderCount;
        for (int i = 0; i < count; ++i) {
            const ogg_packet &packet = next_header();
            headers[i].assign(packet.packet, packet.packet + packet.bytes);
            check_header(packet, i);
        }
    }
    // The comment header (Vorbis and Theora: its type byte and codec name,
    // Opus: "OpusTags") holds the track's tags.
    void read_comments(const std::vector<uint8_t> &header)
    {
        const size_t skip = kind_ == EXiphCodec::opus ? kOpusTagsMagicSize : kXiphMagicSize;
        const CByteView bytes(header.data(), header.size());
        if (bytes.has(0, skip)) {
            const std::string where = std::string("the ") + codec_name() + " comment header";
            tags_ = comment_tags(parse_vorbis_comments(bytes.tail(skip)), where.c_str());
        }
    }
    // A later link's stream goes on with the track: its headers (the same
    // as the first link's) are read again, and its times start where the
    // track's last packet ended.
    void begin_link()
    {
        ogg_stream_reset_serialno(stream_.get(), demux_->track_serial(index_));
        page_.packets.clear();
        next_ = 0;
        vorbis_.reset();
        std::vector<uint8_t> headers[kXiphHeaderCount];
        read_headers(headers);
        base_ = link_end_;
        started_ = false;
        previous_block_ = 0;
        position_ = 0;
        frame_ = 0;
    }
    const char *codec_name() const { return xiph_codec_name(kind_); }
    const ogg_packet &next_header()
    {
        while (next_ >= page_.packets.size()) {
            if (next_page(page_) != COggDemux::ENext::page) {
                throw CInputError(std::string("the ") + codec_name() +
                                  " stream ends within its headers");
            }
            next_ = 0;
        }
        return page_.packets[next_++];
    }
    void check_header(const ogg_packet &packet, int index)
    {
        ogg_packet copy = packet;
        if (kind_ == EXiphCodec::vorbis) {
            if (vorbis_synthesis_headerin(&vorbis_.info, &vorbis_.comment, &copy) != 0) {
                throw CInputError("Vorbis header " + std::to_string(index + 1) + " is invalid");
            }
        } else if (kind_ == EXiphCodec::opus) {
            if (index == 1 &&
                (packet.bytes < 8 || std::memcmp(packet.packet, "OpusTags", 8) != 0)) {
                throw CInputError("Opus stream without its comment header");
            }
        } else if (packet.bytes < 1 || packet.packet[0] != kTheoraHeaderFlag + index) {
            throw CInputError("Theora header " + std::to_string(index + 1) + " is invalid");
        }
    }
    static std::vector<uint8_t> xiph_configuration(const std::vector<uint8_t> (&headers)[3])
    {
        std::vector<uint8_t> config = {kXiphHeaderCountMinusOne};
        append_xiph_lacing(config, headers[0].size());
        append_xiph_lacing(config, headers[1].size());
        for (const auto &header : headers) {
            config.insert(config.end(), header.begin(), header.end());
        }
        return config;
    }

    // Places the packets of the current page that are not headers.
    void place_page()
    {
        placements_.assign(page_.packets.size(), CPlacement{0, 0, true});
        if (next_ >= page_.packets.size()) {
            return;
        }
        if (kind_ == EXiphCodec::theora) {
            place_frames();
        } else {
            place_samples();
        }
    }
    int64_t samples_of(const ogg_packet &packet)
    {
        if (packet.bytes <= 0 || packet.bytes > INT32_MAX) {
            return -1;
        }
        if (kind_ == EXiphCodec::opus) {
            try {
                return opus_packet_samples(
                    CByteView(packet.packet, static_cast<size_t>(packet.bytes)));
            } catch (const CInputError &) {
                return -1;
            }
        }
        ogg_packet copy = packet;
        const long block = vorbis_packet_blocksize(&vorbis_.info, &copy);
        if (block <= 0) {
            return -1; // not an audio packet
        }
        // A Vorbis packet plays (previous block + this block) / 4 samples
        // after the first one, which plays none.
        const int64_t samples =
            previous_block_ > 0 ? (previous_block_ + block) / kVorbisBlockQuarter : 0;
        previous_block_ = block;
        return samples;
    }
    void place_samples()
    {
        int64_t total = 0;
        for (size_t i = next_; i < page_.packets.size(); ++i) {
            const int64_t samples = samples_of(page_.packets[i]);
            const int64_t decoded = std::max<int64_t>(samples, 0);
            placements_[i] = CPlacement{0, decoded, samples < 0, decoded};
            total += decoded;
        }
        const bool anchored = page_.granule != kNoGranule;
        int64_t start = position_;
        if (!started_) {
            // A first page that is also the last one and ends before its
            // samples do trims the end; any other gives the start.
            const bool end_trim = page_.last && anchored && page_.granule < total;
            start = anchored && !end_trim ? page_.granule - total : 0;
            origin_ = start;
            started_ = true;
        } else if (page_.after_gap) {
            // The page's own time says where the stream goes on.
            start = anchored ? std::max(position_, page_.granule - total) : position_;
            damage_.note(page_.gap_offset,
                         anchored ? samples_to_ms(start - position_, rate_) : kUnknownLoss);
        }
        for (size_t i = next_; i < page_.packets.size(); ++i) {
            const int64_t samples = placements_[i].end;
            placements_[i].start = start;
            placements_[i].end = start + samples;
            start += samples;
        }
        if (page_.last && anchored && page_.granule < start) {
            trim_last(page_.granule);
        }
        // The stream's own time of the next page.
        position_ = anchored && !page_.last ? page_.granule : start;
    }
    // The end of the stream comes before the end of its last packets.
    void trim_last(int64_t end)
    {
        for (size_t i = page_.packets.size(); i > next_; --i) {
            CPlacement &placement = placements_[i - 1];
            placement.end = std::max(placement.start, std::min(placement.end, end));
            placement.skipped =
                placement.skipped || (placement.end == placement.start && placement.decoded > 0);
        }
    }
    // Theora: one frame per packet; an empty packet repeats the frame
    // before (it takes time but becomes no block).
    void place_frames()
    {
        const int64_t count = static_cast<int64_t>(page_.packets.size() - next_);
        if (page_.after_gap && page_.granule != kNoGranule) {
            const int64_t first = theora_frame(page_.granule) - count + 1;
            damage_.note(page_.gap_offset,
                         first > frame_ ? frame_time(first) - frame_time(frame_) : kUnknownLoss);
            frame_ = std::max(frame_, first);
        } else if (page_.after_gap) {
            damage_.note(page_.gap_offset, kUnknownLoss);
        }
        for (size_t i = next_; i < page_.packets.size(); ++i) {
            const ogg_packet &packet = page_.packets[i];
            const bool data = packet.bytes > 0 && packet.bytes <= INT32_MAX &&
                              (packet.packet[0] & kTheoraHeaderFlag) == 0;
            placements_[i] = CPlacement{frame_, frame_ + 1, !data};
            ++frame_;
        }
    }
    // The frame a Theora granule position names.
    int64_t theora_frame(int64_t granule) const
    {
        const int64_t key = granule >> granule_shift_;
        const int64_t delta = granule & ((int64_t{1} << granule_shift_) - 1);
        return key + delta - granule_offset_;
    }
    void fill(const ogg_packet &ogg, const CPlacement &placement, CInputPacket &packet)
    {
        packet.data = ogg.packet;
        packet.size = static_cast<int32_t>(ogg.bytes);
        if (kind_ == EXiphCodec::theora) {
            packet.pts_ms = start_ms_ + frame_time(base_ + placement.start);
            packet.duration_ms = start_ms_ + frame_time(base_ + placement.end) - packet.pts_ms;
            packet.key = (ogg.packet[0] & kTheoraInterFlag) == 0;
            link_end_ = base_ + placement.end;
            return;
        }
        const int64_t start = base_ + placement.start - origin_;
        packet.pts_ms = start_ms_ + samples_to_ms(start, rate_);
        packet.duration_ms =
            trimmed_duration_ms(start, placement.end - placement.start, placement.decoded, rate_);
        packet.key = true;
        link_end_ = base_ + placement.end - origin_;
    }
    int64_t frame_time(int64_t frame) const
    {
        return scale_rounded(frame, frame_den_ * kMillisecondsPerSecond, frame_num_);
    }
    void describe_vorbis()
    {
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.codec_id = HOST_CODEC_VORBIS;
        codec_.sample_rate = static_cast<int32_t>(vorbis_.info.rate);
        codec_.channels = vorbis_.info.channels;
        codec_.sample_format = kSampleFormatNone;
        codec_.bit_rate = static_cast<int32_t>(std::max<long>(0, vorbis_.info.bitrate_nominal));
        rate_ = vorbis_.info.rate;
        description_ = "Vorbis " + std::to_string(vorbis_.info.rate) + " Hz " +
                       std::to_string(vorbis_.info.channels) + " ch";
    }
    void describe_opus(const std::vector<uint8_t> &identification)
    {
        const COpusHead head =
            parse_opus_head(CByteView(identification.data(), identification.size()));
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.codec_id = HOST_CODEC_OPUS;
        codec_.sample_rate = kOpusRate;
        codec_.channels = head.channels;
        codec_.sample_format = kSampleFormatNone;
        rate_ = kOpusRate;
        // The plug-in writes this CodecDelay from the identification header.
        codec_delay_ns_ = samples_to_ns(head.pre_skip, kOpusRate);
        description_ = "Opus " + std::to_string(head.channels) + " ch";
    }
    void describe_theora(const std::vector<uint8_t> &identification)
    {
        if (identification.size() < kTheoraIdentificationSize) {
            throw CInputError("Theora identification header is too short");
        }
        CBitReader bits(identification.data() + 7, identification.size() - 7);
        const uint32_t version = bits.bits(24);
        bits.skip(32); // frame size in macroblocks
        codec_.width = static_cast<int32_t>(bits.bits(24));
        codec_.height = static_cast<int32_t>(bits.bits(24));
        bits.skip(16); // picture offset
        frame_num_ = bits.bits(32);
        frame_den_ = bits.bits(32);
        const uint32_t aspect_num = bits.bits(24);
        const uint32_t aspect_den = bits.bits(24);
        bits.skip(8 + 24 + 6); // colour space, bit rate, quality
        granule_shift_ = static_cast<int>(bits.bits(5));
        // From version 3.2.1 on, a granule position counts frames from 1.
        constexpr uint32_t kCountsFromOne = 0x030201;
        granule_offset_ = version >= kCountsFromOne ? 1 : 0;
        if (frame_num_ == 0 || frame_den_ == 0 || codec_.width == 0 || codec_.height == 0) {
            throw CInputError("Theora header has no valid picture size or frame rate");
        }
        if (aspect_num != 0 && aspect_den != 0) {
            aspect_num_ = static_cast<int32_t>(aspect_num);
            aspect_den_ = static_cast<int32_t>(aspect_den);
        }
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_THEORA;
        default_duration_ns_ = samples_to_ns(frame_den_, frame_num_);
        description_ =
            "Theora " + std::to_string(codec_.width) + "x" + std::to_string(codec_.height);
    }

    std::shared_ptr<COggDemux> demux_;
    size_t index_;
    EXiphCodec kind_;
    COggStream stream_;
    CVorbisSetup vorbis_;
    COggPage page_;
    std::vector<CPlacement> placements_;
    size_t next_ = 0; // the next packet of page_ to take
    long previous_block_ = 0;
    int64_t rate_ = 1;
    bool started_ = false;
    int64_t origin_ = 0;   // the link's first audio packet's start
    int64_t position_ = 0; // where the link's next page starts
    int64_t base_ = 0;     // where the link starts on the track's time line
    int64_t link_end_ = 0; // where the track's last packet ends
    int64_t start_ms_ = 0; // where a later link's new track begins
    int64_t frame_ = 0;
    int64_t frame_num_ = 1;
    int64_t frame_den_ = 1;
    int granule_shift_ = 0;
    int64_t granule_offset_ = 0;
    CDamageReport damage_;
};

} // namespace

CTrackList open_ogg_tracks(CSharedSource source)
{
    auto demux = std::make_shared<COggDemux>(std::move(source));
    if (demux->track_count() == 0) {
        throw CInputError("no Vorbis, Opus or Theora stream found in the Ogg file");
    }
    if (demux->other_streams() > 0) {
        report_warning("ignored " + std::to_string(demux->other_streams()) +
                       " Ogg streams of other codecs");
    }
    CTrackList tracks;
    for (size_t i = 0; i < demux->track_count(); ++i) {
        tracks.push_back(std::make_unique<COggTrack>(demux, i));
    }
    return tracks;
}

// Ogg files with Vorbis, Opus or Theora streams, paged and reassembled by
// libogg. Each stream becomes one track. Vorbis and Theora's three header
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
#include <string>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"
#include "tools/mkvmux/inputs/parsers/opus_packet.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kFeedSize = 64 * 1024;
constexpr int kXiphHeaderCount = 3;
constexpr int kOpusHeaderCount = 2;
constexpr uint8_t kXiphHeaderCountMinusOne = 2;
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

enum class CXiphCodec { vorbis, opus, theora, other };

CXiphCodec codec_of(const ogg_packet &packet)
{
    const auto *data = packet.packet;
    const long size = packet.bytes;
    if (size >= 7 && data[0] == 0x01 && std::memcmp(data + 1, "vorbis", 6) == 0) {
        return CXiphCodec::vorbis;
    }
    if (size >= 8 && std::memcmp(data, "OpusHead", 8) == 0) {
        return CXiphCodec::opus;
    }
    if (size >= 7 && data[0] == kTheoraHeaderFlag && std::memcmp(data + 1, "theora", 6) == 0) {
        return CXiphCodec::theora;
    }
    return CXiphCodec::other;
}

// One page of a stream: the packets that complete on it (valid until the
// next page is read) and what its header says.
struct COggPage {
    std::vector<ogg_packet> packets;
    int64_t granule = kNoGranule;
    bool last = false;      // the stream's end-of-stream page
    bool after_gap = false; // pages of the stream were lost before it
    size_t gap_offset = 0;  // where the bytes lost before it began
};

// The pages of one logical stream of an Ogg file.
class COggStream {
  public:
    COggStream(CByteView bytes, int serial) : bytes_(bytes), serial_(serial)
    {
        ogg_sync_init(&sync_);
        ogg_stream_init(&stream_, serial);
    }
    ~COggStream()
    {
        ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }
    COggStream(const COggStream &) = delete;
    COggStream &operator=(const COggStream &) = delete;

    // The stream's next page that completes packets; false at the end of
    // the file.
    bool next(COggPage &page)
    {
        page.packets.clear();
        page.after_gap = false;
        while (page.packets.empty()) {
            ogg_page raw;
            if (!next_page(raw)) {
                return false;
            }
            ogg_stream_pagein(&stream_, &raw);
            ogg_packet packet;
            int result = 0;
            while ((result = ogg_stream_packetout(&stream_, &packet)) != 0) {
                if (result < 0) {
                    page.after_gap = true;
                    page.gap_offset = skipped_ ? skip_offset_ : page_offset_;
                    continue;
                }
                page.packets.push_back(packet);
            }
            skipped_ = false;
            page.granule = ogg_page_granulepos(&raw);
            if (page.granule < 0 || page.granule > kMaxGranule) {
                page.granule = kNoGranule;
            }
            page.last = ogg_page_eos(&raw) != 0;
            saw_last_ = saw_last_ || page.last;
        }
        return true;
    }
    size_t bytes_fed() const { return fed_; }
    // After the end: warns when the file was cut short within the stream.
    void report_truncation(const char *codec) const
    {
        const size_t left = static_cast<size_t>(sync_.fill - sync_.returned);
        const size_t at = fed_ - left;
        if (left > 0 && (left < kPageSerialAt + 4 || page_serial(at) == serial_)) {
            report_warning("the file ends within an Ogg page at byte " + std::to_string(at) +
                           ": it is truncated, and the page's " + codec + " packets are lost");
        } else if (stream_.body_fill > stream_.body_returned) {
            report_warning(std::string("the file ends within a ") + codec +
                           " packet: it is truncated, and the packet is lost");
        } else if (!saw_last_ && left == 0) {
            report_warning(std::string("the ") + codec +
                           " stream ends without its last page: the file may be truncated");
        }
    }

  private:
    int page_serial(size_t offset) const
    {
        return static_cast<int>(bytes_.le32(offset + kPageSerialAt));
    }
    // The next page of this stream.
    bool next_page(ogg_page &page)
    {
        while (true) {
            const size_t offset = fed_ - static_cast<size_t>(sync_.fill - sync_.returned);
            const long result = ogg_sync_pageseek(&sync_, &page);
            if (result > 0) {
                if (ogg_page_serialno(&page) == serial_) {
                    page_offset_ = offset;
                    return true;
                }
                continue;
            }
            if (result < 0) {
                if (!skipped_) {
                    skip_offset_ = offset;
                    skipped_ = true;
                }
                continue;
            }
            if (fed_ >= bytes_.size()) {
                return false;
            }
            const size_t count = std::min(kFeedSize, bytes_.size() - fed_);
            char *buffer = ogg_sync_buffer(&sync_, static_cast<long>(count));
            if (buffer == nullptr) {
                throw CInputError("out of memory reading Ogg pages");
            }
            std::memcpy(buffer, bytes_.data() + fed_, count);
            ogg_sync_wrote(&sync_, static_cast<long>(count));
            fed_ += count;
        }
    }

    CByteView bytes_;
    int serial_;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    size_t fed_ = 0;
    size_t page_offset_ = 0;
    size_t skip_offset_ = 0;
    bool skipped_ = false;
    bool saw_last_ = false;
};

void append_xiph_lacing(std::vector<uint8_t> &out, size_t value)
{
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
    COggTrack(CSharedFile file, int serial, CXiphCodec kind)
        : file_(std::move(file)), stream_(file_->view(), serial), kind_(kind),
          damage_("resumed at the next Ogg page")
    {
        const int count = kind_ == CXiphCodec::opus ? kOpusHeaderCount : kXiphHeaderCount;
        std::vector<uint8_t> headers[kXiphHeaderCount];
        for (int i = 0; i < count; ++i) {
            const ogg_packet &packet = next_header();
            headers[i].assign(packet.packet, packet.packet + packet.bytes);
            check_header(packet, i);
        }
        switch (kind_) {
        case CXiphCodec::vorbis:
            set_config(xiph_configuration(headers));
            describe_vorbis();
            break;
        case CXiphCodec::opus:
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
        if (next_ >= page_.packets.size() && stream_.next(page_)) {
            next_ = 0;
        }
        place_page();
        if (kind_ == CXiphCodec::vorbis && origin_ < 0) {
            codec_delay_ns_ = samples_to_ns(-origin_, rate_);
        }
    }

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
            if (!stream_.next(page_)) {
                damage_.finish();
                stream_.report_truncation(codec_name());
                return false;
            }
            next_ = 0;
            place_page();
        }
    }
    uint64_t bytes_read() const override { return stream_.bytes_fed(); }
    uint64_t bytes_total() const override { return file_->size(); }

  private:
    const char *codec_name() const
    {
        return kind_ == CXiphCodec::vorbis ? "Vorbis"
               : kind_ == CXiphCodec::opus ? "Opus"
                                           : "Theora";
    }
    const ogg_packet &next_header()
    {
        while (next_ >= page_.packets.size()) {
            if (!stream_.next(page_)) {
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
        if (kind_ == CXiphCodec::vorbis) {
            if (vorbis_synthesis_headerin(&vorbis_.info, &vorbis_.comment, &copy) != 0) {
                throw CInputError("Vorbis header " + std::to_string(index + 1) + " is invalid");
            }
        } else if (kind_ == CXiphCodec::opus) {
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
        if (kind_ == CXiphCodec::theora) {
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
        if (kind_ == CXiphCodec::opus) {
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
    void fill(const ogg_packet &ogg, const CPlacement &placement, CInputPacket &packet) const
    {
        packet.data = ogg.packet;
        packet.size = static_cast<int32_t>(ogg.bytes);
        if (kind_ == CXiphCodec::theora) {
            packet.pts_ms = frame_time(placement.start);
            packet.duration_ms = frame_time(placement.end) - packet.pts_ms;
            packet.key = (ogg.packet[0] & kTheoraInterFlag) == 0;
            return;
        }
        const int64_t start = placement.start - origin_;
        packet.pts_ms = samples_to_ms(start, rate_);
        packet.duration_ms =
            trimmed_duration_ms(start, placement.end - placement.start, placement.decoded, rate_);
        packet.key = true;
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

    CSharedFile file_;
    COggStream stream_;
    CXiphCodec kind_;
    CVorbisSetup vorbis_;
    COggPage page_;
    std::vector<CPlacement> placements_;
    size_t next_ = 0; // the next packet of page_ to take
    long previous_block_ = 0;
    int64_t rate_ = 1;
    bool started_ = false;
    int64_t origin_ = 0;   // the first audio packet's start
    int64_t position_ = 0; // where the next page starts
    int64_t frame_ = 0;
    int64_t frame_num_ = 1;
    int64_t frame_den_ = 1;
    int granule_shift_ = 0;
    int64_t granule_offset_ = 0;
    CDamageReport damage_;
};

// The serial numbers and codecs of the streams that begin the file.
std::vector<std::pair<int, CXiphCodec>> find_streams(CByteView bytes)
{
    std::vector<std::pair<int, CXiphCodec>> streams;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t fed = 0;
    ogg_page page;
    bool done = false;
    while (!done) {
        const int result = ogg_sync_pageout(&sync, &page);
        if (result == 0) {
            if (fed >= bytes.size()) {
                break;
            }
            const size_t count = std::min(kFeedSize, bytes.size() - fed);
            char *buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
            if (buffer == nullptr) {
                break;
            }
            std::memcpy(buffer, bytes.data() + fed, count);
            ogg_sync_wrote(&sync, static_cast<long>(count));
            fed += count;
            continue;
        }
        if (result < 0) {
            continue;
        }
        if (!ogg_page_bos(&page)) {
            done = true; // the streams' first pages all come first
            continue;
        }
        ogg_stream_state stream;
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        if (ogg_stream_packetout(&stream, &packet) == 1) {
            streams.emplace_back(ogg_page_serialno(&page), codec_of(packet));
        }
        ogg_stream_clear(&stream);
    }
    ogg_sync_clear(&sync);
    return streams;
}

} // namespace

CTrackList open_ogg_tracks(CSharedFile file)
{
    if (!file->view().matches(0, "OggS", 4)) {
        throw CInputError("not an Ogg file (no \"OggS\" page)");
    }
    CTrackList tracks;
    size_t others = 0;
    for (const auto &[serial, kind] : find_streams(file->view())) {
        if (kind == CXiphCodec::other) {
            ++others;
            continue;
        }
        tracks.push_back(std::make_unique<COggTrack>(file, serial, kind));
    }
    if (tracks.empty()) {
        throw CInputError("no Vorbis, Opus or Theora stream found in the Ogg file");
    }
    if (others > 0) {
        report_warning("ignored " + std::to_string(others) + " Ogg streams of other codecs");
    }
    return tracks;
}

// Ogg files with Vorbis or Theora streams, paged and reassembled by libogg.
// Each stream becomes one track; its three header packets become the
// configuration in the laced form (2, the first two sizes in Xiph lacing,
// the three headers). Vorbis packets are timed by their block sizes
// (libvorbis), Theora packets by the frame rate of the stream.
#include <cstring>
#include <string>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/bit_reader.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kFeedSize = 64 * 1024;
constexpr int kHeaderCount = 3;
constexpr uint8_t kXiphHeaderCountMinusOne = 2;
constexpr uint8_t kLaceByte = 0xFF;
constexpr size_t kLaceUnit = 255;
constexpr size_t kTheoraIdentificationSize = 42;
constexpr uint8_t kTheoraHeaderFlag = 0x80;
constexpr uint8_t kTheoraInterFlag = 0x40;
constexpr int kVorbisBlockQuarter = 4;

enum class CXiphCodec { vorbis, theora, other };

// Tells the codec from a stream's first packet: a type byte and a six-letter name, so fewer than 7
// bytes cannot match. The size is tested first to keep memcmp() inside the packet.
CXiphCodec codec_of(const ogg_packet &packet)
{
    const auto *data = packet.packet;
    const long size = packet.bytes;
    if (size >= 7 && data[0] == 0x01 && std::memcmp(data + 1, "vorbis", 6) == 0) {
        return CXiphCodec::vorbis;
    }
    if (size >= 7 && data[0] == kTheoraHeaderFlag && std::memcmp(data + 1, "theora", 6) == 0) {
        return CXiphCodec::theora;
    }
    return CXiphCodec::other;
}

// The pages of one logical stream of an Ogg file, as packets.
class COggStream {
  public:
    // Each object walks the whole file with its own libogg state and keeps only the pages of its
    // serial number, so tracks of one file can be read independently of each other.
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

    // The next packet (valid until the next call); false at the end.
    bool next(ogg_packet &packet)
    {
        while (true) {
            // libogg returns 1 for a packet, a negative value for a gap and 0 when it needs
            // another page. After a gap the loop asks again, since later packets may still be
            // whole.
            const int result = ogg_stream_packetout(&stream_, &packet);
            if (result == 1) {
                return true;
            }
            if (result < 0) {
                warn_once("the Ogg stream has a gap (lost or damaged pages)");
                continue;
            }
            if (!next_page()) {
                return false;
            }
        }
    }
    size_t bytes_fed() const { return fed_; }

  private:
    bool next_page()
    {
        ogg_page page;
        while (true) {
            const int result = ogg_sync_pageout(&sync_, &page);
            if (result == 1) {
                // Pages of other streams are dropped here; the object that reads that serial
                // number finds them in its own pass.
                if (ogg_page_serialno(&page) == serial_) {
                    ogg_stream_pagein(&stream_, &page);
                    return true;
                }
                continue;
            }
            // A negative result means that libogg skipped bytes to find the next page; only 0 asks
            // for more input.
            if (result < 0) {
                warn_once("skipped bytes that are not Ogg pages");
                continue;
            }
            if (fed_ >= bytes_.size()) {
                return false;
            }
            // A file of 150000 bytes is fed as 65536, 65536 and 18928 bytes.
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
    void warn_once(const char *message)
    {
        // Both kinds of damage share one flag, so a stream reports only the first it meets.
        if (!warned_) {
            report_warning(message);
            warned_ = true;
        }
    }

    CByteView bytes_;
    int serial_;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    size_t fed_ = 0;
    bool warned_ = false;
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

    vorbis_info info{};
    vorbis_comment comment{};
};

class COggTrack : public CInputTrack {
  public:
    // Reads the three headers at once, so the configuration is complete and next_packet() starts
    // at the first packet after them. The kind must be Vorbis or Theora: whatever is not Vorbis is
    // treated as Theora.
    COggTrack(CSharedFile file, int serial, CXiphCodec kind)
        : file_(std::move(file)), stream_(file_->view(), serial), kind_(kind)
    {
        std::vector<uint8_t> headers[kHeaderCount];
        for (int i = 0; i < kHeaderCount; ++i) {
            ogg_packet packet;
            if (!stream_.next(packet)) {
                throw CInputError("Ogg stream ends within its headers");
            }
            // Copied because the packet's memory belongs to libogg and is valid only until the
            // next call of next().
            headers[i].assign(packet.packet, packet.packet + packet.bytes);
            if (kind_ == CXiphCodec::vorbis) {
                // libvorbis takes the headers in stream order and collects in info what the timing
                // needs later, the sample rate and the block sizes.
                if (vorbis_synthesis_headerin(&vorbis_.info, &vorbis_.comment, &packet) != 0) {
                    throw CInputError("Vorbis header " + std::to_string(i + 1) + " is invalid");
                }
            } else if (packet.bytes < 1 || packet.packet[0] != kTheoraHeaderFlag + i) {
                throw CInputError("Theora header " + std::to_string(i + 1) + " is invalid");
            }
        }
        // Headers of 30, 300 and 4000 bytes give 2, 30, 255, 45 and then the 4330 header bytes.
        // The third size is not stored, as it is what remains after the other two.
        std::vector<uint8_t> config = {kXiphHeaderCountMinusOne};
        append_xiph_lacing(config, headers[0].size());
        append_xiph_lacing(config, headers[1].size());
        for (const auto &header : headers) {
            config.insert(config.end(), header.begin(), header.end());
        }
        set_config(std::move(config));
        if (kind_ == CXiphCodec::vorbis) {
            describe_vorbis();
        } else {
            describe_theora(headers[0]);
        }
    }

    bool next_packet(CInputPacket &packet) override
    {
        ogg_packet ogg;
        // Loops over packets that yield no output, so false means only that the stream has ended.
        // The data handed out lies in libogg's buffers and must be used before the next call.
        while (stream_.next(ogg)) {
            if (kind_ == CXiphCodec::vorbis) {
                if (vorbis_packet(ogg, packet)) {
                    return true;
                }
            } else if (theora_packet(ogg, packet)) {
                return true;
            }
        }
        return false;
    }
    // Counts what was fed to libogg, including pages of other streams, so it runs ahead of the
    // packets handed out.
    uint64_t bytes_read() const override { return stream_.bytes_fed(); }
    uint64_t bytes_total() const override { return file_->size(); }

  private:
    // A Vorbis packet plays (previous block + this block) / 4 samples after
    // the first one, which plays none.
    bool vorbis_packet(ogg_packet &ogg, CInputPacket &packet)
    {
        const long block = vorbis_packet_blocksize(&vorbis_.info, &ogg);
        // libvorbis gives a negative block size for a packet that is not audio. Such a packet
        // changes neither the previous block nor the sample count.
        if (block <= 0 || ogg.bytes <= 0 || ogg.bytes > INT32_MAX) {
            return false; // not an audio packet
        }
        // Blocks of 256, 2048 and 2048 give 0, (256 + 2048) / 4 = 576 and (2048 + 2048) / 4 = 1024
        // samples.
        const int64_t samples =
            previous_block_ > 0 ? (previous_block_ + block) / kVorbisBlockQuarter : 0;
        previous_block_ = block;
        // Start and end both come from the running sample count, so each packet ends exactly where
        // the next begins and rounding to milliseconds does not add up.
        fill(ogg, packet, samples_to_ms(samples_, vorbis_.info.rate),
             samples_to_ms(samples_ + samples, vorbis_.info.rate), true);
        samples_ += samples;
        return true;
    }
    // A Theora data packet is one frame; an empty one repeats the frame
    // before (it takes time but becomes no packet).
    bool theora_packet(ogg_packet &ogg, CInputPacket &packet)
    {
        // Counted before the checks, so that a packet without output still takes its place in
        // time. At 25 frames per second, if the second packet is empty, the third starts at 80 ms,
        // not 40.
        const int64_t frame = frames_++;
        if (ogg.bytes <= 0 || ogg.bytes > INT32_MAX || (ogg.packet[0] & kTheoraHeaderFlag) != 0) {
            return false;
        }
        // The bit is set in frames predicted from others; a clear bit marks an intra frame, where
        // decoding can start.
        const bool key = (ogg.packet[0] & kTheoraInterFlag) == 0;
        fill(ogg, packet, frame_time(frame), frame_time(frame + 1), key);
        return true;
    }
    void fill(const ogg_packet &ogg, CInputPacket &packet, int64_t start, int64_t end, bool key)
    {
        packet.data = ogg.packet;
        packet.size = static_cast<int32_t>(ogg.bytes);
        packet.pts_ms = start;
        packet.duration_ms = end - start;
        packet.key = key;
    }
    int64_t frame_time(int64_t frame) const
    {
        // A frame lasts den / num seconds, so at 25/1 frame 3 starts at 3 * 1000 / 25 = 120 ms.
        // Working from the frame number keeps rounding errors from piling up.
        return scale_rounded(frame, frame_den_ * kMillisecondsPerSecond, frame_num_);
    }
    void describe_vorbis()
    {
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.codec_id = HOST_CODEC_VORBIS;
        codec_.sample_rate = static_cast<int32_t>(vorbis_.info.rate);
        codec_.channels = vorbis_.info.channels;
        codec_.sample_format = kSampleFormatNone;
        // The nominal rate is optional in Vorbis; a negative value becomes 0.
        codec_.bit_rate = static_cast<int32_t>(std::max<long>(0, vorbis_.info.bitrate_nominal));
        description_ = "Vorbis " + std::to_string(vorbis_.info.rate) + " Hz " +
                       std::to_string(vorbis_.info.channels) + " ch";
    }
    void describe_theora(const std::vector<uint8_t> &identification)
    {
        // Checked before parsing: the fields below end at byte 36, inside the 42 bytes required
        // here.
        if (identification.size() < kTheoraIdentificationSize) {
            throw CInputError("Theora identification header is too short");
        }
        // Skips the type byte and the name "theora", which codec_of() has matched already.
        CBitReader bits(identification.data() + 7, identification.size() - 7);
        bits.skip(24 + 32); // version, frame size in macroblocks
        // This is the visible picture; the size skipped above is rounded up to whole macroblocks.
        codec_.width = static_cast<int32_t>(bits.bits(24));
        codec_.height = static_cast<int32_t>(bits.bits(24));
        bits.skip(16); // picture offset
        frame_num_ = bits.bits(32);
        frame_den_ = bits.bits(32);
        const uint32_t aspect_num = bits.bits(24);
        const uint32_t aspect_den = bits.bits(24);
        // The frame rate's numerator is the divisor in frame_time(), so zero must be refused here.
        if (frame_num_ == 0 || frame_den_ == 0 || codec_.width == 0 || codec_.height == 0) {
            throw CInputError("Theora header has no valid picture size or frame rate");
        }
        // Zero in either part means that the aspect ratio is not stated, and the track keeps the
        // values it had. Both are 24-bit numbers and fit an int32_t.
        if (aspect_num != 0 && aspect_den != 0) {
            aspect_num_ = static_cast<int32_t>(aspect_num);
            aspect_den_ = static_cast<int32_t>(aspect_den);
        }
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_THEORA;
        description_ =
            "Theora " + std::to_string(codec_.width) + "x" + std::to_string(codec_.height);
    }

    // Must stay declared before stream_, whose initialiser takes the view from file_.
    CSharedFile file_;
    COggStream stream_;
    CXiphCodec kind_;
    CVorbisSetup vorbis_;
    // Zero until the first audio packet, which is how that packet comes to last no time.
    long previous_block_ = 0;
    // Samples played by the packets so far, which is the start of the next one.
    int64_t samples_ = 0;
    int64_t frames_ = 0;
    int64_t frame_num_ = 1;
    int64_t frame_den_ = 1;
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
                // Without memory for more input, the streams found so far are still returned.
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
        // Stops at the first page that does not begin a stream, so the scan usually reads little
        // of the file. A stream that begins later is not listed.
        if (!ogg_page_bos(&page)) {
            done = true; // the streams' first pages all come first
            continue;
        }
        // A temporary stream serves only to take the first packet out of this page; COggTrack
        // reads the file again from its start.
        ogg_stream_state stream;
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        // A stream whose first page holds no complete packet is left out altogether, and is not
        // counted among the other codecs.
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
    // The capture pattern must stand at the very first byte, although the page search itself could
    // skip leading bytes.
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
        // All tracks share the one file in memory, but each has its own read position.
        tracks.push_back(std::make_unique<COggTrack>(file, serial, kind));
    }
    if (tracks.empty()) {
        throw CInputError("no Vorbis or Theora stream found in the Ogg file");
    }
    if (others > 0) {
        report_warning("ignored " + std::to_string(others) + " Ogg streams of other codecs");
    }
    return tracks;
}

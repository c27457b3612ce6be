// Elementary streams as today's encoders write them by default, for the
// mkvmux tests: H.264 from libx264 with its B-frames, HEVC from libx265,
// VP9 from libvpx, AV1 from libaom and Opus from libopus. Small pictures
// (the synthetic picture, which shows its frame number) and few frames, so
// that each is made in a moment.
#ifndef MATROSKAENC_TESTS_SUPPORT_MKVMUX_ENCODED_STREAMS_H
#define MATROSKAENC_TESTS_SUPPORT_MKVMUX_ENCODED_STREAMS_H

#include <cstdint>
#include <string>
#include <vector>

namespace mkvmux_test {

using Bytes = std::vector<uint8_t>;

// The fixtures' picture size.
constexpr int kFixtureWidth = 320;
constexpr int kFixtureHeight = 240;

// Frame n of the synthetic picture (it spells n) as I420 planes: Y, U, V.
std::vector<uint8_t> fixture_picture(int frame);

struct CClipSpec {
    int frames = 48;
    uint32_t fps_num = 30;
    uint32_t fps_den = 1;
    int bframes = 3;             // the encoders' default
    int key_interval = 250;      // the encoders' default
    bool repeat_headers = false; // parameter sets before every key frame
    int slices = 1;              // per picture (H.264, HEVC)
};

// An encoded stream: its bytes, and per picture in decode order the input
// frame it shows and where it starts.
struct CEncodedVideo {
    Bytes stream;
    std::vector<int64_t> frames;
    std::vector<size_t> offsets;
    std::vector<bool> keys;
};

// Compressed frames with their timestamps (in frames) and key flags.
struct CEncodedFrames {
    std::vector<Bytes> frames;
    std::vector<int64_t> pts;
    std::vector<bool> keys;
};

// VP9 from libvpx (alternate reference frames in superframes); AV1 from
// libaom, one temporal unit per frame, each beginning with its temporal
// delimiter (with the frame rate in the sequence header when `timing`).
CEncodedFrames encode_vp9(const CClipSpec &clip);
CEncodedFrames encode_av1(const CClipSpec &clip, bool timing);
// An IVF file of the frames, in the time base 1/fps.
Bytes ivf_file(const char *fourcc, const CClipSpec &clip, const CEncodedFrames &frames);
// The frames one after the other: AV1's temporal units as an OBU stream.
Bytes concatenated(const CEncodedFrames &frames);

// Ogg pages of one logical stream, as an encoder's muxer writes them:
// headers on pages of their own, then pages of up to `packets_per_page`.
class COggPages {
  public:
    explicit COggPages(int serial, int packets_per_page = 10);
    ~COggPages();
    COggPages(const COggPages &) = delete;
    COggPages &operator=(const COggPages &) = delete;

    void header(const Bytes &packet);
    // A packet whose page ends at granule (the samples through it).
    void packet(const Bytes &data, int64_t granule, bool last);
    const Bytes &bytes() const { return bytes_; }
    // Where each page starts.
    const std::vector<size_t> &page_offsets() const { return pages_; }

  private:
    void write_pages(bool flush);
    struct CState;
    CState *state_;
    int packets_per_page_;
    int pending_ = 0;
    int64_t number_ = 0;
    Bytes bytes_;
    std::vector<size_t> pages_;
};

struct COpusSpec {
    int channels = 2;
    int64_t samples = 48000; // per channel, at 48 kHz
    int serial = 4711;
    std::vector<std::string> comments; // "NAME=value" of the OpusTags header
};

// Ogg Opus from libopus: 20 ms packets, the encoder's lookahead as the
// pre-skip, mapping family 0 up to stereo and 1 (surround) above; the last
// page's granule position trims the stream to its samples.
struct COggOpus {
    Bytes file;
    Bytes head; // the OpusHead packet
    uint32_t pre_skip = 0;
    size_t packets = 0;
    std::vector<size_t> page_offsets;
};
COggOpus encode_ogg_opus(const COpusSpec &clip);

// Ogg Vorbis from libvorbis (quality 0.3) of a tone: `samples` per channel
// at `rate`, the last page's granule position ending it exactly. With a
// `start_trim`, every granule position is that much lower: the stream
// starts before 0, and its first `start_trim` samples are not played.
Bytes encode_ogg_vorbis(int64_t samples, int rate, int channels, int64_t start_trim = 0);
// The same with "NAME=value" comments in its comment header.
Bytes encode_ogg_vorbis(int64_t samples, int rate, int channels,
                        const std::vector<std::string> &comments);

// Annex-B H.264, High profile.
CEncodedVideo encode_h264(const CClipSpec &clip);
// Annex-B HEVC, Main profile.
CEncodedVideo encode_hevc(const CClipSpec &clip);

// Streams that state their colour, from the synthetic media's encoders
// (tools/synthetic_media/), 320x240 at 30 fps, a key frame every 30
// frames: HDR10 HEVC (10-bit, BT.2020, PQ, with x265's mastering display
// and content light level SEI), AV1 10-bit BT.2020 PQ with HDR metadata
// OBUs (in IVF), VP9 BT.709 full range (in IVF); H.264 BT.2020 PQ with
// x264's mastering display and content light level SEI (8 bits).
Bytes hdr10_hevc_stream(int frames);
Bytes hdr_h264_stream(int frames);
Bytes av1_pq_ivf(int frames);
Bytes vp9_bt709_full_ivf(int frames);

} // namespace mkvmux_test

#endif

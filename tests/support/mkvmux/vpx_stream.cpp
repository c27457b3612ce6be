// VP9 fixtures from libvpx with its defaults (a lag of 25 frames, so
// alternate reference frames ride in superframes), and the IVF files they
// and the AV1 fixtures go into.
#include <stdexcept>

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace mkvmux_test {

namespace {

constexpr size_t kIvfHeaderSize = 32;

class CVp9Encoder {
  public:
    explicit CVp9Encoder(const CClipSpec &clip)
    {
        vpx_codec_enc_cfg_t config;
        if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK) {
            throw std::runtime_error("libvpx: no VP9 configuration");
        }
        config.g_w = kFixtureWidth;
        config.g_h = kFixtureHeight;
        // The time base is the inverse of the frame rate, so a frame lasts one tick and its index
        // serves as its pts: 30000/1001 fps gives ticks of 1001/30000 s.
        config.g_timebase.num = static_cast<int>(clip.fps_den);
        config.g_timebase.den = static_cast<int>(clip.fps_num);
        config.g_threads = 1;
        config.kf_max_dist = static_cast<unsigned>(clip.key_interval);
        config.rc_target_bitrate = 400;
        if (vpx_codec_enc_init(&codec_, vpx_codec_vp9_cx(), &config, 0) != VPX_CODEC_OK) {
            throw std::runtime_error("libvpx: the VP9 encoder does not open");
        }
        // Controls need an initialised codec, so this follows vpx_codec_enc_init().
        vpx_codec_control(&codec_, VP8E_SET_CPUUSED, 8);
    }
    ~CVp9Encoder() { vpx_codec_destroy(&codec_); }
    CVp9Encoder(const CVp9Encoder &) = delete;
    CVp9Encoder &operator=(const CVp9Encoder &) = delete;

    // Encodes a frame (nullptr drains); false when nothing came out.
    bool encode(vpx_image_t *image, int64_t pts, CEncodedFrames &out)
    {
        if (vpx_codec_encode(&codec_, image, pts, 1, 0, VPX_DL_GOOD_QUALITY) != VPX_CODEC_OK) {
            throw std::runtime_error("libvpx: encoding failed");
        }
        bool any = false;
        vpx_codec_iter_t iterator = nullptr;
        // A call may give no frame while the lag fills, or several at once. Packet memory belongs
        // to libvpx, so the bytes are copied out before the next encode call.
        while (const vpx_codec_cx_pkt_t *packet = vpx_codec_get_cx_data(&codec_, &iterator)) {
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT) {
                continue;
            }
            const auto *data = static_cast<const uint8_t *>(packet->data.frame.buf);
            // The three vectors grow together, so one index names a frame's bytes, pts and key
            // flag.
            out.frames.emplace_back(data, data + packet->data.frame.sz);
            out.pts.push_back(packet->data.frame.pts);
            out.keys.push_back((packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0);
            any = true;
        }
        return any;
    }

  private:
    vpx_codec_ctx_t codec_{};
};

} // namespace

CEncodedFrames encode_vp9(const CClipSpec &clip)
{
    CVp9Encoder encoder(clip);
    CEncodedFrames out;
    for (int frame = 0; frame < clip.frames; ++frame) {
        std::vector<uint8_t> planes = fixture_picture(frame);
        vpx_image_t image;
        // The image only borrows the pixels, so planes has to live through the encode call;
        // alignment 1 means rows without padding.
        vpx_img_wrap(&image, VPX_IMG_FMT_I420, kFixtureWidth, kFixtureHeight, 1, planes.data());
        // A false result is no end here: it only means that the encoder is still holding frames
        // back.
        encoder.encode(&image, frame, out);
    }
    // Flushing can take more than one call, so it repeats until a call brings out no frame.
    while (encoder.encode(nullptr, clip.frames, out)) {
    }
    return out;
}

// The header fields add up to kIvfHeaderSize (4+2+2+4+2+2+4+4+4+4 = 32) as long as fourcc gives
// four bytes. frames.pts needs an entry for each frame.
Bytes ivf_file(const char *fourcc, const CClipSpec &clip, const CEncodedFrames &frames)
{
    Bytes out = text_bytes("DKIF");
    put_le16(out, 0);
    put_le16(out, kIvfHeaderSize);
    const Bytes codec = text_bytes(fourcc);
    out.insert(out.end(), codec.begin(), codec.end());
    put_le16(out, kFixtureWidth);
    put_le16(out, kFixtureHeight);
    put_le32(out, clip.fps_num);
    put_le32(out, clip.fps_den);
    put_le32(out, static_cast<uint32_t>(frames.frames.size()));
    put_le32(out, 0);
    for (size_t i = 0; i < frames.frames.size(); ++i) {
        // A 12-byte head, size then pts, precedes each frame: 100 bytes of data take up 112.
        put_le32(out, static_cast<uint32_t>(frames.frames[i].size()));
        put_le64(out, static_cast<uint64_t>(frames.pts[i]));
        out.insert(out.end(), frames.frames[i].begin(), frames.frames[i].end());
    }
    return out;
}

// No sizes or timestamps go in between, so the frame borders are not recorded.
Bytes concatenated(const CEncodedFrames &frames)
{
    Bytes out;
    for (const Bytes &frame : frames.frames) {
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

} // namespace mkvmux_test

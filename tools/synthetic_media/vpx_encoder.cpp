/*
 * Encodes drawn test pictures as VP8 or VP9 with libvpx, in memory. Both public functions run
 * encode_vpx, which sets up one encoder, draws each frame into one reused image, encodes it and
 * has collect take the finished packets before the next picture is drawn. The frame number goes in
 * as the timestamp and comes back with the packet, which is how collect knows its frame. A libvpx
 * status other than VPX_CODEC_OK ends the encode with a std::runtime_error.
 */
#include <memory>
#include <stdexcept>
#include <string>

#include <vpx/vp8cx.h>
#include <vpx/vpx_codec.h>
#include <vpx/vpx_encoder.h>

#include "tools/synthetic_media/synthetic_picture.h"
#include "tools/synthetic_media/video_encoders.h"

namespace synthetic_media {
namespace {

constexpr unsigned bits_per_pixel_per_second_k = 10; // kbit/s per 1000 pixels

// How hard the encoder works: its deadline and speed setting (0: the
// codec's default).
struct CEffort {
    unsigned long deadline;
    int cpu_used;
};
constexpr CEffort vp8_effort{VPX_DL_GOOD_QUALITY, 0};
// VP9 in real-time mode at a high speed: the conformance files and the
// demo are encoded in every test run.
constexpr CEffort vp9_effort{VPX_DL_REALTIME, 8};

// The status decides whether to throw, but the text comes from the context; null is passed for the
// one call made before a context exists.
void check(vpx_codec_err_t status, vpx_codec_ctx_t *codec, const char *what)
{
    if (status != VPX_CODEC_OK) {
        throw std::runtime_error(std::string("libvpx ") + what + ": " + vpx_codec_error(codec));
    }
}

// Releases what libvpx attached to the context, not the struct itself, which is a local of
// encode_vpx and has to outlive its owner.
struct CCodecCloser {
    void operator()(vpx_codec_ctx_t *codec) const { vpx_codec_destroy(codec); }
};
struct CImageCloser {
    void operator()(vpx_image_t *image) const { vpx_img_free(image); }
};

// VP9's colour space from a matrix's H.273 code: what its uncompressed
// header can state.
vpx_color_space_t vp9_colour_space(int matrix)
{
    switch (matrix) {
    case 1:
        return VPX_CS_BT_709;
    case 5:
        return VPX_CS_BT_601;
    case 6:
        return VPX_CS_SMPTE_170;
    case 7:
        return VPX_CS_SMPTE_240;
    case 9:
        return VPX_CS_BT_2020;
    default:
        return VPX_CS_UNKNOWN;
    }
}

// The colour space and range a VP9 key frame states.
void signal_vp9_colour(vpx_codec_ctx_t *codec, const CColourSpec &colour)
{
    // Matrix 2 is H.273's "unspecified": the encoder keeps its default.
    if (colour.matrix != 2) {
        check(vpx_codec_control(codec, VP9E_SET_COLOR_SPACE, vp9_colour_space(colour.matrix)),
              codec, "colour space");
    }
    if (colour.full_range) {
        check(vpx_codec_control(codec, VP9E_SET_COLOR_RANGE, VPX_CR_FULL_RANGE), codec,
              "colour range");
    }
}

void collect(vpx_codec_ctx_t *codec, const CVideoSpec &wanted, CEncodedStream &out)
{
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t *pkt = vpx_codec_get_cx_data(codec, &iter)) {
        if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) {
            continue;
        }
        const int n = static_cast<int>(pkt->data.frame.pts);
        CEncodedPacket packet =
            frame_packet(wanted, n, (pkt->data.frame.flags & VPX_FRAME_IS_KEY) != 0);
        // The buffer belongs to the encoder, which may reuse it at the next encode call, so the
        // bytes are copied.
        const auto *bytes = static_cast<const uint8_t *>(pkt->data.frame.buf);
        packet.data.assign(bytes, bytes + pkt->data.frame.sz);
        out.packets.push_back(std::move(packet));
    }
}

CEncodedStream encode_vpx(vpx_codec_iface_t *iface, const CVideoSpec &wanted, const CEffort &effort,
                          bool vp9)
{
    vpx_codec_enc_cfg_t cfg;
    vpx_codec_ctx_t codec_storage;
    check(vpx_codec_enc_config_default(iface, &cfg, 0), nullptr, "configuration");
    cfg.g_w = static_cast<unsigned>(wanted.width);
    cfg.g_h = static_cast<unsigned>(wanted.height);
    // One tick is one frame: at 25 fps, frame 50 starts at 50 / 25 = 2 seconds. collect relies on
    // this to read a pts as a frame number.
    cfg.g_timebase = {1, wanted.fps};
    cfg.g_threads = 1;
    cfg.g_lag_in_frames = 0;
    cfg.g_error_resilient = 0;
    cfg.rc_end_usage = VPX_VBR;
    // The division comes first and drops the remainder: 320x240 is 76800 pixels, so 76 * 10 = 760
    // kbit/s.
    cfg.rc_target_bitrate =
        static_cast<unsigned>(wanted.width * wanted.height / 1000) * bits_per_pixel_per_second_k;
    cfg.kf_mode = VPX_KF_DISABLED; // key frames are forced at the chosen interval
    check(vpx_codec_enc_init(&codec_storage, iface, &cfg, 0), &codec_storage, "initialisation");
    // Owned only once initialisation has succeeded, so a context that failed to open is not
    // destroyed here.
    std::unique_ptr<vpx_codec_ctx_t, CCodecCloser> codec(&codec_storage);
    if (effort.cpu_used != 0) {
        check(vpx_codec_control(codec.get(), VP8E_SET_CPUUSED, effort.cpu_used), codec.get(),
              "speed");
    }
    if (vp9) {
        signal_vp9_colour(codec.get(), wanted.colour);
    }

    std::unique_ptr<vpx_image_t, CImageCloser> image(
        vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, cfg.g_w, cfg.g_h, 1));
    if (!image) {
        throw std::runtime_error("libvpx: no picture buffer");
    }
    // Refers to the image's own planes, so drawing changes what the encoder reads next.
    const CPlanarPicture picture{{image->planes[0], image->planes[1], image->planes[2]},
                                 {image->stride[0], image->stride[1], image->stride[2]},
                                 wanted.width,
                                 wanted.height};

    CEncodedStream out;
    for (int n = 0; n < wanted.frames; ++n) {
        draw_picture(picture, frame_code(wanted, n));
        // With an interval of 10, frames 0, 10 and 20 are forced; the interval must not be 0.
        const vpx_enc_frame_flags_t flags = n % wanted.key_interval == 0 ? VPX_EFLAG_FORCE_KF : 0;
        check(vpx_codec_encode(codec.get(), image.get(), n, 1, flags, effort.deadline), codec.get(),
              "encode");
        collect(codec.get(), wanted, out);
    }
    // A null picture marks the end of the input; packets still held back come out in the collect
    // after it.
    check(vpx_codec_encode(codec.get(), nullptr, -1, 1, 0, effort.deadline), codec.get(), "flush");
    collect(codec.get(), wanted, out);
    return out;
}

} // namespace

CEncodedStream encode_vp8(const CVideoSpec &wanted)
{
    return encode_vpx(vpx_codec_vp8_cx(), wanted, vp8_effort, false);
}

CEncodedStream encode_vp9(const CVideoSpec &wanted)
{
    return encode_vpx(vpx_codec_vp9_cx(), wanted, vp9_effort, true);
}

} // namespace synthetic_media

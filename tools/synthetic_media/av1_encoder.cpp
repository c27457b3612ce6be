/*
 * Draws numbered pictures and encodes them to AV1 through libaom's real-time mode. encode_av1 sets
 * up the encoder, takes the configuration from its global headers, then for each frame redraws one
 * shared image, encodes it and lets collect copy out whatever packets are ready. A final call
 * without a picture flushes the rest. The time base is one tick per frame, so a packet's pts is
 * the frame number that frame_packet works from. check turns a libaom error status into an
 * exception.
 */
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>

#include "tools/synthetic_media/synthetic_picture.h"
#include "tools/synthetic_media/video_encoders.h"

namespace synthetic_media {
namespace {

// The encoder's real-time mode at a high speed: the conformance files and
// the demo are encoded in every test run.
constexpr int av1_cpu_used = 9;
constexpr unsigned bits_per_pixel_per_second_k = 10; // kbit/s per 1000 pixels
// A Temporal Delimiter OBU: type 2 with a size field, and size 0.
constexpr uint8_t temporal_delimiter[] = {0x12, 0x00};

// A null codec is allowed, because the default configuration is fetched before a context exists;
// the text is then empty.
std::string detail(aom_codec_ctx_t *codec)
{
    const char *text = codec != nullptr ? aom_codec_error_detail(codec) : nullptr;
    return text != nullptr ? std::string(" (") + text + ")" : std::string();
}

void check(aom_codec_err_t status, aom_codec_ctx_t *codec, const char *what)
{
    if (status != AOM_CODEC_OK)
        throw std::runtime_error(std::string("libaom ") + what + ": " +
                                 aom_codec_err_to_string(status) + detail(codec));
}

struct CodecCloser {
    void operator()(aom_codec_ctx_t *codec) const { aom_codec_destroy(codec); }
};
struct ImageCloser {
    void operator()(aom_image_t *image) const { aom_img_free(image); }
};

// The Sequence Header OBU, in the form the configuration is handed over.
std::vector<uint8_t> configuration(aom_codec_ctx_t *codec, Av1Form form)
{
    aom_fixed_buf_t *headers = aom_codec_get_global_headers(codec);
    if (headers == nullptr)
        throw std::runtime_error("libaom: no sequence header");
    std::vector<uint8_t> config;
    if (form == Av1Form::temporal_unit_head)
        config.assign(std::begin(temporal_delimiter), std::end(temporal_delimiter));
    const auto *bytes = static_cast<const uint8_t *>(headers->buf);
    config.insert(config.end(), bytes, bytes + headers->sz);
    // libaom hands both the buffer and its descriptor to the caller, so both are freed, the buffer
    // first because its pointer lives in the descriptor.
    std::free(headers->buf);
    std::free(headers);
    return config;
}

void collect(aom_codec_ctx_t *codec, const VideoSpec &wanted, EncodedStream &out)
{
    // A null iterator starts a fresh walk; the loop must run until null, since one encode call may
    // give several packets or none.
    aom_codec_iter_t iter = nullptr;
    while (const aom_codec_cx_pkt_t *pkt = aom_codec_get_cx_data(codec, &iter)) {
        if (pkt->kind != AOM_CODEC_CX_FRAME_PKT)
            continue;
        const int n = static_cast<int>(pkt->data.frame.pts);
        EncodedPacket packet =
            frame_packet(wanted, n, (pkt->data.frame.flags & AOM_FRAME_IS_KEY) != 0);
        const auto *bytes = static_cast<const uint8_t *>(pkt->data.frame.buf);
        packet.data.assign(bytes, bytes + pkt->data.frame.sz);
        out.packets.push_back(std::move(packet));
    }
}

} // namespace

EncodedStream encode_av1(const VideoSpec &wanted, Av1Form form)
{
    aom_codec_iface_t *iface = aom_codec_av1_cx();
    aom_codec_enc_cfg_t cfg;
    aom_codec_ctx_t codec_storage;
    check(aom_codec_enc_config_default(iface, &cfg, AOM_USAGE_REALTIME), nullptr, "configuration");
    cfg.g_w = static_cast<unsigned>(wanted.width);
    cfg.g_h = static_cast<unsigned>(wanted.height);
    cfg.g_timebase = {1, wanted.fps};
    cfg.g_threads = 1;
    cfg.g_lag_in_frames = 0;
    cfg.rc_end_usage = AOM_VBR;
    // Whole thousands of pixels count: 320 x 240 is 76800, which gives 76 and then 760 kbit/s.
    cfg.rc_target_bitrate =
        static_cast<unsigned>(wanted.width * wanted.height / 1000) * bits_per_pixel_per_second_k;
    cfg.kf_mode = AOM_KF_DISABLED; // key frames are forced at the chosen interval
    check(aom_codec_enc_init(&codec_storage, iface, &cfg, 0), &codec_storage, "initialisation");
    // Takes over after a successful init; the context itself is on the stack, so the deleter
    // releases just what libaom holds inside it.
    std::unique_ptr<aom_codec_ctx_t, CodecCloser> codec(&codec_storage);
    check(aom_codec_control(codec.get(), AOME_SET_CPUUSED, av1_cpu_used), codec.get(), "speed");

    std::unique_ptr<aom_image_t, ImageCloser> image(
        aom_img_alloc(nullptr, AOM_IMG_FMT_I420, cfg.g_w, cfg.g_h, 1));
    if (!image)
        throw std::runtime_error("libaom: no picture buffer");
    // A view onto the image's own planes, so drawing writes straight into the encoder's input with
    // libaom's strides.
    const PlanarPicture picture{{image->planes[0], image->planes[1], image->planes[2]},
                                {image->stride[0], image->stride[1], image->stride[2]},
                                wanted.width,
                                wanted.height};

    EncodedStream out;
    out.config = configuration(codec.get(), form);
    for (int n = 0; n < wanted.frames; ++n) {
        draw_picture(picture, frame_code(wanted, n));
        // With an interval of 30, frames 0, 30 and 60 are forced; the interval must not be 0.
        const aom_enc_frame_flags_t flags = n % wanted.key_interval == 0 ? AOM_EFLAG_FORCE_KF : 0;
        check(aom_codec_encode(codec.get(), image.get(), n, 1, flags), codec.get(), "encode");
        collect(codec.get(), wanted, out);
    }
    check(aom_codec_encode(codec.get(), nullptr, -1, 1, 0), codec.get(), "flush");
    collect(codec.get(), wanted, out);
    return out;
}

} // namespace synthetic_media

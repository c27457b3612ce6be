/*
 * Encodes the synthetic pictures to AV1 through libaom, one frame at a time. The encoder is
 * initialised first, then given its colour signalling, and only then asked for its sequence
 * header, which carries the colour description into the configuration. One image is redrawn for
 * each frame and keeps the HDR metadata attached to it before the loop. Packets are collected
 * after each encode call and once more after the flush. A libaom call that fails ends the encoding
 * with a std::runtime_error.
 */
#include <cstdlib>
#include <vector>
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

// Gives an empty string both when there is no context yet and when libaom has no detail for the
// error, so check() can append the result in either case.
std::string detail(aom_codec_ctx_t *codec)
{
    const char *text = codec != nullptr ? aom_codec_error_detail(codec) : nullptr;
    return text != nullptr ? std::string(" (") + text + ")" : std::string();
}

// Must follow the call at once: the detail text belongs to the context's most recent error.
void check(aom_codec_err_t status, aom_codec_ctx_t *codec, const char *what)
{
    if (status != AOM_CODEC_OK) {
        throw std::runtime_error(std::string("libaom ") + what + ": " +
                                 aom_codec_err_to_string(status) + detail(codec));
    }
}

// aom_codec_destroy releases what the context holds but not the context itself, which is a local
// variable of encode_av1().
struct CCodecCloser {
    void operator()(aom_codec_ctx_t *codec) const { aom_codec_destroy(codec); }
};
struct CImageCloser {
    void operator()(aom_image_t *image) const { aom_img_free(image); }
};

void put_be16(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void put_be32(std::vector<uint8_t> &out, uint32_t value)
{
    put_be16(out, value >> 16);
    put_be16(out, value & 0xFFFF);
}

// HDR10 metadata in the fixed-point forms of AV1's metadata OBUs: the
// primaries (red, green, blue) and white point as 0.16 numbers, the largest
// luminance as 24.8 and the smallest as 18.14, in cd/m².
std::vector<uint8_t> mastering_display(const CHdrMetadata &hdr)
{
    // From units of 0.00002 to 0.16 fixed point, rounded to nearest: 35400 is 0.708, and 0.708 *
    // 65536 = 46399.488 becomes 46399.
    const auto chromaticity = [](uint16_t value) {
        return static_cast<uint32_t>(value * 0.00002 * 65536.0 + 0.5);
    };
    std::vector<uint8_t> out;
    // Red goes first here, while CHdrMetadata declares green first, so the fields are named one by
    // one rather than copied in order.
    for (const uint16_t value : {hdr.red_x, hdr.red_y, hdr.green_x, hdr.green_y, hdr.blue_x,
                                 hdr.blue_y, hdr.white_x, hdr.white_y}) {
        put_be16(out, chromaticity(value));
    }
    // With hdr10_metadata, 10000000 is 1000 cd/m² and becomes 1000 * 256 = 256000.
    put_be32(out, static_cast<uint32_t>(hdr.max_luminance * 0.0001 * 256.0 + 0.5));
    // The smallest luminance has 14 fraction bits to keep small values apart from 0: 50 is 0.005
    // cd/m², and 0.005 * 16384 = 81.92 becomes 82.
    put_be32(out, static_cast<uint32_t>(hdr.min_luminance * 0.0001 * 16384.0 + 0.5));
    return out;
}

std::vector<uint8_t> light_level(const CHdrMetadata &hdr)
{
    std::vector<uint8_t> out;
    put_be16(out, hdr.max_cll);
    put_be16(out, hdr.max_fall);
    return out;
}

// The colour description, range and HDR metadata with every key frame.
void signal_colour(aom_codec_ctx_t *codec, aom_image_t *image, const CColourSpec &colour)
{
    // With nothing described the encoder keeps its defaults. Once one code is set all three are
    // passed, so the others may go in as 2, unspecified.
    if (colour.described()) {
        check(aom_codec_control(codec, AV1E_SET_COLOR_PRIMARIES, colour.primaries), codec,
              "colour primaries");
        check(aom_codec_control(codec, AV1E_SET_TRANSFER_CHARACTERISTICS, colour.transfer), codec,
              "transfer characteristics");
        check(aom_codec_control(codec, AV1E_SET_MATRIX_COEFFICIENTS, colour.matrix), codec,
              "matrix coefficients");
    }
    if (colour.full_range) {
        check(aom_codec_control(codec, AV1E_SET_COLOR_RANGE, 1), codec, "colour range");
    }
    if (colour.hdr) {
        // libaom copies the payloads into the image, so these vectors may end with the block. The
        // attachment stays on the image, which is why this runs once and not for every frame.
        const std::vector<uint8_t> cll = light_level(*colour.hdr);
        const std::vector<uint8_t> mdcv = mastering_display(*colour.hdr);
        if (aom_img_add_metadata(image, OBU_METADATA_TYPE_HDR_CLL, cll.data(), cll.size(),
                                 AOM_MIF_KEY_FRAME) != 0 ||
            aom_img_add_metadata(image, OBU_METADATA_TYPE_HDR_MDCV, mdcv.data(), mdcv.size(),
                                 AOM_MIF_KEY_FRAME) != 0) {
            throw std::runtime_error("libaom: HDR metadata not attached");
        }
    }
}

// Draws frame `code` into the image, of 8 bits or more a sample.
void draw_frame(aom_image_t *image, const CVideoSpec &wanted, uint32_t code)
{
    // Samples of 8 bits lie in bytes, and the strides can be used as they are.
    if (wanted.colour.bit_depth == 8) {
        const CPlanarPicture picture{{image->planes[0], image->planes[1], image->planes[2]},
                                     {image->stride[0], image->stride[1], image->stride[2]},
                                     wanted.width,
                                     wanted.height};
        draw_picture(picture, code);
        return;
    }
    // Above 8 bits each sample takes two bytes. libaom gives plane pointers and strides in bytes,
    // so the pointers are cast and the strides halved to count samples: 640 bytes are 320 samples.
    const auto plane = [&](int i) { return reinterpret_cast<uint16_t *>(image->planes[i]); };
    const CWidePlanarPicture picture{
        {plane(0), plane(1), plane(2)},
        {image->stride[0] / 2, image->stride[1] / 2, image->stride[2] / 2},
        wanted.width,
        wanted.height,
        wanted.colour.bit_depth};
    draw_wide_picture(picture, code);
}

// The Sequence Header OBU, in the form the configuration is handed over.
std::vector<uint8_t> configuration(aom_codec_ctx_t *codec, EAv1Form form)
{
    // The caller owns both the returned structure and its buffer, which come from malloc.
    aom_fixed_buf_t *headers = aom_codec_get_global_headers(codec);
    if (headers == nullptr) {
        throw std::runtime_error("libaom: no sequence header");
    }
    std::vector<uint8_t> config;
    // This form puts a Temporal Delimiter before the Sequence Header, as at the start of a
    // temporal unit; otherwise the header stands alone.
    if (form == EAv1Form::temporal_unit_head) {
        config.assign(std::begin(temporal_delimiter), std::end(temporal_delimiter));
    }
    const auto *bytes = static_cast<const uint8_t *>(headers->buf);
    config.insert(config.end(), bytes, bytes + headers->sz);
    // The buffer goes first, since its pointer is read from the structure freed next.
    std::free(headers->buf);
    std::free(headers);
    return config;
}

// Takes everything the encoder has ready after one encode call. The iterator starts at null and
// libaom advances it until no packet is left; packets of other kinds, such as statistics, are
// passed over.
void collect(aom_codec_ctx_t *codec, const CVideoSpec &wanted, CEncodedStream &out)
{
    aom_codec_iter_t iter = nullptr;
    while (const aom_codec_cx_pkt_t *pkt = aom_codec_get_cx_data(codec, &iter)) {
        if (pkt->kind != AOM_CODEC_CX_FRAME_PKT) {
            continue;
        }
        // The timestamp is the frame's index, because the time base is 1/fps and encode_av1()
        // passes n as the time.
        const int n = static_cast<int>(pkt->data.frame.pts);
        CEncodedPacket packet =
            frame_packet(wanted, n, (pkt->data.frame.flags & AOM_FRAME_IS_KEY) != 0);
        const auto *bytes = static_cast<const uint8_t *>(pkt->data.frame.buf);
        // Copied, because the buffer belongs to the encoder and holds only until its next call.
        packet.data.assign(bytes, bytes + pkt->data.frame.sz);
        out.packets.push_back(std::move(packet));
    }
}

} // namespace

CEncodedStream encode_av1(const CVideoSpec &wanted, EAv1Form form)
{
    aom_codec_iface_t *iface = aom_codec_av1_cx();
    aom_codec_enc_cfg_t cfg;
    aom_codec_ctx_t codec_storage;
    // No context exists yet, so check() gets null and adds no detail.
    check(aom_codec_enc_config_default(iface, &cfg, AOM_USAGE_REALTIME), nullptr, "configuration");
    const bool wide = wanted.colour.bit_depth > 8;
    if (wide) {
        // The depth of the coded stream and that of the input samples are separate settings; both
        // are set, so no conversion takes place between them.
        cfg.g_bit_depth = static_cast<aom_bit_depth_t>(wanted.colour.bit_depth);
        cfg.g_input_bit_depth = static_cast<unsigned>(wanted.colour.bit_depth);
    }
    cfg.g_w = static_cast<unsigned>(wanted.width);
    cfg.g_h = static_cast<unsigned>(wanted.height);
    // One tick is one frame, so frame n has time n and duration 1 in the encode calls.
    cfg.g_timebase = {1, wanted.fps};
    cfg.g_threads = 1;
    // Without lookahead the encoder doesn't hold frames back to examine later ones.
    cfg.g_lag_in_frames = 0;
    cfg.rc_end_usage = AOM_VBR;
    // The division comes first and drops the remainder: 320 * 240 = 76800 pixels count as 76,
    // which gives 760 kbit/s.
    cfg.rc_target_bitrate =
        static_cast<unsigned>(wanted.width * wanted.height / 1000) * bits_per_pixel_per_second_k;
    cfg.kf_mode = AOM_KF_DISABLED; // key frames are forced at the chosen interval
    check(aom_codec_enc_init(&codec_storage, iface, &cfg, wide ? AOM_CODEC_USE_HIGHBITDEPTH : 0),
          &codec_storage, "initialisation");
    // Takes ownership only after initialisation has succeeded, so a context that failed to
    // initialise isn't destroyed through it.
    std::unique_ptr<aom_codec_ctx_t, CCodecCloser> codec(&codec_storage);
    check(aom_codec_control(codec.get(), AOME_SET_CPUUSED, av1_cpu_used), codec.get(), "speed");

    std::unique_ptr<aom_image_t, CImageCloser> image(
        aom_img_alloc(nullptr, wide ? AOM_IMG_FMT_I42016 : AOM_IMG_FMT_I420, cfg.g_w, cfg.g_h, 1));
    if (!image) {
        throw std::runtime_error("libaom: no picture buffer");
    }
    // The 16-bit format only fixes the storage; this tells how many of the bits are used, such as
    // 10.
    if (wide) {
        image->bit_depth = static_cast<unsigned>(wanted.colour.bit_depth);
    }
    signal_colour(codec.get(), image.get(), wanted.colour);

    CEncodedStream out;
    out.config = configuration(codec.get(), form);
    for (int n = 0; n < wanted.frames; ++n) {
        draw_frame(image.get(), wanted, frame_code(wanted, n));
        // Frame 0 is always a key frame; with an interval of 30 so are 30, 60 and 90. The interval
        // must not be 0.
        const aom_enc_frame_flags_t flags = n % wanted.key_interval == 0 ? AOM_EFLAG_FORCE_KF : 0;
        check(aom_codec_encode(codec.get(), image.get(), n, 1, flags), codec.get(), "encode");
        collect(codec.get(), wanted, out);
    }
    // A null image marks the end of the input; packets it releases are picked up below.
    check(aom_codec_encode(codec.get(), nullptr, -1, 1, 0), codec.get(), "flush");
    collect(codec.get(), wanted, out);
    return out;
}

} // namespace synthetic_media

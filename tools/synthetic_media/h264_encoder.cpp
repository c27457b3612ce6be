/*
 * Encodes the synthetic pictures to H.264 through libx264, with the parameter sets handed over
 * apart from the frames. The chosen form decides both the layout of the configuration and the
 * prefix of the units in the packets: start codes for Annex B, otherwise 4-byte lengths. Colour
 * signalling goes into the parameters before the encoder opens, so the SPS read right after
 * describes it. One input picture is redrawn for each frame, and the results of the loop and of
 * the final drain pass through the same collecting step.
 */
#include <cstring>
#include <memory>
#include <stdexcept>

#include <x264.h>

#include "tools/synthetic_media/synthetic_picture.h"
#include "tools/synthetic_media/video_encoders.h"

namespace synthetic_media {
namespace {

constexpr int nal_length_size = 4;
constexpr uint8_t avcc_version = 1;
// The low two bits hold the length size less one, under six reserved bits set to 1: 0xFC | 3 =
// 0xFF.
constexpr uint8_t avcc_length_size_byte = 0xFC | (nal_length_size - 1);
// Three reserved bits set to 1 above a five-bit count of SPS: 0xE0 | 1.
constexpr uint8_t avcc_one_sps_byte = 0xE1;

struct CEncoderCloser {
    void operator()(x264_t *encoder) const { x264_encoder_close(encoder); }
};

void append(std::vector<uint8_t> &to, const uint8_t *bytes, size_t size)
{
    to.insert(to.end(), bytes, bytes + size);
}

void append_be16(std::vector<uint8_t> &to, size_t value)
{
    to.push_back(static_cast<uint8_t>(value >> 8));
    to.push_back(static_cast<uint8_t>(value));
}

// The unit without its 4-byte prefix (a start code or a length).
const uint8_t *unit_body(const x264_nal_t &nal)
{
    return nal.p_payload + nal_length_size;
}
// i_payload counts the prefix as well: a payload of 30 bytes holds a unit of 26.
size_t unit_size(const x264_nal_t &nal)
{
    return static_cast<size_t>(nal.i_payload - nal_length_size);
}

// The configuration from the encoder's parameter sets, in the chosen form.
std::vector<uint8_t> configuration(x264_t *encoder, EH264Form form)
{
    x264_nal_t *nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(encoder, &nals, &count) < 0) {
        throw std::runtime_error("libx264: no headers");
    }
    const x264_nal_t *sps = nullptr;
    const x264_nal_t *pps = nullptr;
    for (int i = 0; i < count; ++i) {
        // Other units among the headers, such as x264's SEI, are passed over and don't reach the
        // configuration.
        if (nals[i].i_type == NAL_SPS) {
            sps = &nals[i];
        } else if (nals[i].i_type == NAL_PPS) {
            pps = &nals[i];
        }
    }
    if (sps == nullptr || pps == nullptr) {
        throw std::runtime_error("libx264: headers without SPS or PPS");
    }
    std::vector<uint8_t> config;
    if (form == EH264Form::annex_b) {
        // The encoder already wrote start codes in this form, so the payloads go in whole.
        append(config, sps->p_payload, static_cast<size_t>(sps->i_payload));
        append(config, pps->p_payload, static_cast<size_t>(pps->i_payload));
        return config;
    }
    // Byte 0 of the SPS is its NAL header; bytes 1 to 3 are the profile, the compatibility flags
    // and the level, which the avcC record repeats at its head.
    const uint8_t *s = unit_body(*sps);
    config = {avcc_version, s[1], s[2], s[3], avcc_length_size_byte, avcc_one_sps_byte};
    // Each parameter set follows its own 16-bit length, so the prefix x264 wrote must not be
    // included.
    append_be16(config, unit_size(*sps));
    append(config, s, unit_size(*sps));
    config.push_back(1); // one PPS
    append_be16(config, unit_size(*pps));
    append(config, unit_body(*pps), unit_size(*pps));
    return config;
}

void collect(const CVideoSpec &wanted, const x264_nal_t *nals, int size,
             const x264_picture_t &coded, CEncodedStream &out)
{
    // A size of 0 means the encoder took a picture without giving one back.
    if (size <= 0) {
        return;
    }
    // The time base is 1/fps and input pictures are stamped with their index, so the timestamp is
    // the frame number of the picture that came out, even if it isn't the one just put in.
    const int n = static_cast<int>(coded.i_pts);
    CEncodedPacket packet = frame_packet(wanted, n, coded.b_keyframe != 0);
    // The units of one picture are contiguous in the encoder's buffer.
    append(packet.data, nals[0].p_payload, static_cast<size_t>(size));
    out.packets.push_back(std::move(packet));
}

// The colour description, range and HDR10 SEI (with every key frame).
void signal_h264_colour(x264_param_t &param, const CColourSpec &colour)
{
    // When nothing is described, x264's own defaults stay in the parameters.
    if (colour.described()) {
        param.vui.i_colorprim = colour.primaries;
        param.vui.i_transfer = colour.transfer;
        param.vui.i_colmatrix = colour.matrix;
    }
    if (colour.full_range) {
        param.vui.b_fullrange = 1;
    }
    if (!colour.hdr) {
        return;
    }
    const CHdrMetadata &hdr = *colour.hdr;
    // The leading 1 turns the SEI on. The values go in unscaled, in x264's order of green, blue,
    // red, white point and luminance.
    param.mastering_display = {1,           hdr.green_x,       hdr.green_y,      hdr.blue_x,
                               hdr.blue_y,  hdr.red_x,         hdr.red_y,        hdr.white_x,
                               hdr.white_y, hdr.max_luminance, hdr.min_luminance};
    param.content_light_level = {1, hdr.max_cll, hdr.max_fall};
}

} // namespace

CEncodedStream encode_h264(const CVideoSpec &wanted, EH264Form form)
{
    x264_param_t param;
    if (x264_param_default_preset(&param, "veryfast", "zerolatency") < 0) {
        throw std::runtime_error("libx264: no preset");
    }
    param.i_width = wanted.width;
    param.i_height = wanted.height;
    param.i_csp = X264_CSP_I420;
    param.i_fps_num = static_cast<uint32_t>(wanted.fps);
    param.i_fps_den = 1;
    param.i_timebase_num = 1;
    param.i_timebase_den = static_cast<uint32_t>(wanted.fps);
    // The same interval at which the encoding loop asks for IDR pictures.
    param.i_keyint_max = wanted.key_interval;
    param.i_keyint_min = wanted.key_interval;
    // Without B-frames pictures are coded in display order, so one timestamp per packet is enough.
    param.i_bframe = 0;
    param.i_threads = 1;
    param.b_annexb = form == EH264Form::annex_b ? 1 : 0;
    // The parameter sets are given in the configuration alone and not again before each key frame.
    param.b_repeat_headers = 0;
    param.i_log_level = X264_LOG_ERROR;
    signal_h264_colour(param, wanted.colour);
    // Comes after the other settings, so the profile's limits apply to the final values.
    if (x264_param_apply_profile(&param, "high") < 0) {
        throw std::runtime_error("libx264: no profile");
    }
    std::unique_ptr<x264_t, CEncoderCloser> encoder(x264_encoder_open(&param));
    if (!encoder) {
        throw std::runtime_error("libx264: encoder not opened");
    }

    CEncodedStream out;
    out.config = configuration(encoder.get(), form);

    x264_picture_t input;
    if (x264_picture_alloc(&input, X264_CSP_I420, wanted.width, wanted.height) < 0) {
        throw std::runtime_error("libx264: no picture buffer");
    }
    // Points into the planes of the input picture, which stay in place, so one view serves all
    // frames.
    const CPlanarPicture picture{
        {input.img.plane[0], input.img.plane[1], input.img.plane[2]},
        {input.img.i_stride[0], input.img.i_stride[1], input.img.i_stride[2]},
        wanted.width,
        wanted.height};
    x264_picture_t coded;
    x264_nal_t *nals = nullptr;
    int count = 0;
    for (int n = 0; n < wanted.frames; ++n) {
        draw_picture(picture, frame_code(wanted, n));
        input.i_pts = n;
        // Forces the key frames, frame 0 first; the frames between are left to the encoder.
        input.i_type = n % wanted.key_interval == 0 ? X264_TYPE_IDR : X264_TYPE_AUTO;
        const int size = x264_encoder_encode(encoder.get(), &nals, &count, &input, &coded);
        if (size < 0) {
            // Nothing owns the picture's planes, so they are released by hand before the throw.
            x264_picture_clean(&input);
            throw std::runtime_error("libx264: encode failed");
        }
        collect(wanted, nals, size, coded, out);
    }
    x264_picture_clean(&input);
    // Draining takes a null picture, which is why the input could be released before it. The loop
    // ends when the encoder holds no more frames.
    while (x264_encoder_delayed_frames(encoder.get()) > 0) {
        const int size = x264_encoder_encode(encoder.get(), &nals, &count, nullptr, &coded);
        if (size < 0) {
            throw std::runtime_error("libx264: flush failed");
        }
        collect(wanted, nals, size, coded, out);
    }
    return out;
}

} // namespace synthetic_media

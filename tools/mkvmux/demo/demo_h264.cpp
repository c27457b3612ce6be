// The demo's H.264 track, encoded with libx264 in Annex-B form: the SPS and
// PPS with their start codes are the configuration. No B-frames, so decode
// order is presentation order.
#include <cstdint>
#include <cstring>

extern "C" {
#include <x264.h>
}

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/input_error.h"

namespace {

// 1000 / 25 = 40 ms exactly; a rate that does not divide 1000 would lose its fraction here and
// drift.
constexpr int64_t kFrameMs = 1000 / kDemoFrameRate;

// Owns one x264 handle from construction to destruction. Call parameter_sets() before the first
// picture, then encode() for each picture in order, then encode(nullptr) while
// has_delayed_frames() holds.
class CX264Encoder {
  public:
    explicit CX264Encoder(x264_param_t &params) : encoder_(x264_encoder_open(&params))
    {
        // A constructor that throws gets no destructor call, so x264_encoder_close never sees this
        // null handle.
        if (encoder_ == nullptr) {
            throw CInputError("the H.264 encoder cannot start");
        }
    }
    ~CX264Encoder() { x264_encoder_close(encoder_); }
    // A copy would close the same handle twice.
    CX264Encoder(const CX264Encoder &) = delete;
    CX264Encoder &operator=(const CX264Encoder &) = delete;

    // SPS and PPS, each behind its start code.
    std::vector<uint8_t> parameter_sets()
    {
        x264_nal_t *nals = nullptr;
        int count = 0;
        if (x264_encoder_headers(encoder_, &nals, &count) < 0) {
            throw CInputError("the H.264 encoder gives no headers");
        }
        std::vector<uint8_t> config;
        for (int i = 0; i < count; ++i) {
            // x264 also returns an SEI unit with its headers, which the configuration leaves out.
            // The payloads belong to the encoder, so the bytes are copied.
            if (nals[i].i_type == NAL_SPS || nals[i].i_type == NAL_PPS) {
                config.insert(config.end(), nals[i].p_payload,
                              nals[i].p_payload + nals[i].i_payload);
            }
        }
        return config;
    }
    // Encodes one picture (nullptr drains) and stores the access unit.
    void encode(x264_picture_t *picture, CMemoryTrack &track)
    {
        x264_nal_t *nals = nullptr;
        int count = 0;
        x264_picture_t out;
        const int size = x264_encoder_encode(encoder_, &nals, &count, picture, &out);
        if (size < 0) {
            throw CInputError("H.264 encoding failed");
        }
        // Zero means that x264 took the picture but has no output yet. The time comes from the
        // output's own pts, a frame number: frame 25 gives 25 * 40 = 1000 ms.
        if (size > 0) {
            // The NAL units of one call lie one after the other.
            track.add_packet(nals[0].p_payload, static_cast<size_t>(size), out.i_pts * kFrameMs,
                             kFrameMs, out.b_keyframe != 0);
        }
    }
    bool has_delayed_frames() { return x264_encoder_delayed_frames(encoder_) > 0; }

  private:
    x264_t *encoder_;
};

} // namespace

std::unique_ptr<CMemoryTrack> encode_demo_h264()
{
    x264_param_t params;
    // The preset fills the whole structure, so the demo's own settings must come after it.
    if (x264_param_default_preset(&params, "veryfast", "zerolatency") < 0) {
        throw CInputError("the H.264 encoder has no such preset");
    }
    params.i_threads = 1;
    params.i_width = kDemoWidth;
    params.i_height = kDemoHeight;
    params.i_csp = X264_CSP_I420;
    params.i_fps_num = kDemoFrameRate;
    params.i_fps_den = 1;
    // At most 25 frames lie between key frames, so there is one at least every second.
    params.i_keyint_max = kDemoFrameRate;
    params.i_bframe = 0;
    params.b_annexb = 1;
    // The SPS and PPS are not repeated before key frames; the track's configuration carries them.
    params.b_repeat_headers = 0;
    params.i_log_level = X264_LOG_ERROR;
    // Applied last, since it limits the settings made so far to what the profile allows.
    x264_param_apply_profile(&params, "high");
    CX264Encoder encoder(params);

    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_VIDEO;
    codec.codec_id = HOST_CODEC_H264;
    codec.width = kDemoWidth;
    codec.height = kDemoHeight;
    auto track = std::make_unique<CMemoryTrack>(codec, encoder.parameter_sets(), "H.264 320x240");

    x264_picture_t picture;
    // This sets defaults but allocates no planes. The pointers set below refer to a local vector,
    // so there is no x264_picture_clean call.
    x264_picture_init(&picture);
    picture.img.i_csp = X264_CSP_I420;
    picture.img.i_plane = 3;
    for (int frame = 0; frame < kDemoFrames; ++frame) {
        // x264 copies the picture during the encode call, so the buffer need only live for one
        // turn. Y starts at 0, U at 76800 and V at 96000, of 115200 bytes.
        std::vector<uint8_t> planes = demo_picture(frame);
        picture.img.plane[0] = planes.data();
        picture.img.plane[1] = planes.data() + kDemoWidth * kDemoHeight;
        picture.img.plane[2] = picture.img.plane[1] + kDemoWidth * kDemoHeight / 4;
        picture.img.i_stride[0] = kDemoWidth;
        picture.img.i_stride[1] = picture.img.i_stride[2] = kDemoWidth / 2;
        picture.i_pts = frame;
        encoder.encode(&picture, *track);
    }
    // Each call with no picture brings out delayed frames, until x264 holds none.
    while (encoder.has_delayed_frames()) {
        encoder.encode(nullptr, *track);
    }
    return track;
}

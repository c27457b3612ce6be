// H.264 fixtures from libx264, as its command line writes them by default
// (the "medium" preset: 3 B-frames with a B-pyramid), in Annex-B form.
#include <memory>
#include <stdexcept>

extern "C" {
#include <x264.h>
}

#include "tests/support/mkvmux/encoded_streams.h"

namespace mkvmux_test {

namespace {

// Lets unique_ptr close the encoder on every way out, also when encoding throws.
struct CEncoderCloser {
    void operator()(x264_t *encoder) const { x264_encoder_close(encoder); }
};

void collect(x264_nal_t *nals, int size, const x264_picture_t &out, CEncodedVideo &video)
{
    // Zero is no error: the encoder has kept the picture back and has no output yet.
    if (size <= 0) {
        return;
    }
    // Taken before the bytes are appended, so it marks the picture's start. The three lists stay
    // in step, in decode order; with B-frames the frame numbers can run 0, 4, 2, 1, 3.
    video.offsets.push_back(video.stream.size());
    video.frames.push_back(out.i_pts);
    video.keys.push_back(out.b_keyframe != 0);
    // The NAL units of one call lie one after the other.
    video.stream.insert(video.stream.end(), nals[0].p_payload, nals[0].p_payload + size);
}

} // namespace

CEncodedVideo encode_h264(const CClipSpec &clip)
{
    x264_param_t params;
    if (x264_param_default_preset(&params, "medium", nullptr) < 0) {
        throw std::runtime_error("libx264: no preset");
    }
    params.i_threads = 1;
    params.i_lookahead_threads = 1;
    params.i_width = kFixtureWidth;
    params.i_height = kFixtureHeight;
    params.i_csp = X264_CSP_I420;
    params.i_fps_num = clip.fps_num;
    params.i_fps_den = clip.fps_den;
    // The inverse of the frame rate, so that i_pts counts frames and collect() can record it as
    // the input frame's number.
    params.i_timebase_num = clip.fps_den;
    params.i_timebase_den = clip.fps_num;
    params.i_keyint_max = clip.key_interval;
    params.i_bframe = clip.bframes;
    params.b_annexb = 1;
    params.b_repeat_headers = clip.repeat_headers ? 1 : 0;
    params.i_slice_count = clip.slices;
    params.i_log_level = X264_LOG_ERROR;
    if (x264_param_apply_profile(&params, "high") < 0) {
        throw std::runtime_error("libx264: no profile");
    }
    std::unique_ptr<x264_t, CEncoderCloser> encoder(x264_encoder_open(&params));
    if (!encoder) {
        throw std::runtime_error("libx264: the encoder does not open");
    }
    CEncodedVideo video;
    // Without repeated headers the parameter sets are written once, ahead of the first picture,
    // whose offset is then above 0. With them, they arrive inside the key frames' own output, and
    // the first offset is 0.
    if (!clip.repeat_headers) {
        x264_nal_t *nals = nullptr;
        int count = 0;
        if (x264_encoder_headers(encoder.get(), &nals, &count) < 0) {
            throw std::runtime_error("libx264: no headers");
        }
        for (int i = 0; i < count; ++i) {
            video.stream.insert(video.stream.end(), nals[i].p_payload,
                                nals[i].p_payload + nals[i].i_payload);
        }
    }
    x264_picture_t picture;
    x264_picture_init(&picture);
    picture.img.i_csp = X264_CSP_I420;
    picture.img.i_plane = 3;
    x264_picture_t out;
    x264_nal_t *nals = nullptr;
    int count = 0;
    for (int frame = 0; frame < clip.frames; ++frame) {
        // These planes last for one iteration, though the encoder may hold pictures back for
        // longer. That works because libx264 copies the picture during the call.
        std::vector<uint8_t> planes = fixture_picture(frame);
        picture.img.plane[0] = planes.data();
        // The planes are packed: Y takes 320 * 240 = 76800 bytes, U starts there, and V starts
        // 19200 bytes later, at 96000.
        picture.img.plane[1] = planes.data() + kFixtureWidth * kFixtureHeight;
        picture.img.plane[2] = picture.img.plane[1] + kFixtureWidth * kFixtureHeight / 4;
        picture.img.i_stride[0] = kFixtureWidth;
        picture.img.i_stride[1] = picture.img.i_stride[2] = kFixtureWidth / 2;
        picture.i_pts = frame;
        const int size = x264_encoder_encode(encoder.get(), &nals, &count, &picture, &out);
        if (size < 0) {
            throw std::runtime_error("libx264: encoding failed");
        }
        collect(nals, size, out, video);
    }
    // A null picture drains what lookahead and B-frames still hold; without this the clip's last
    // pictures would be missing. The loop asks for the number of delayed frames, not for the size,
    // because a call may return 0 bytes before the end.
    while (x264_encoder_delayed_frames(encoder.get()) > 0) {
        const int size = x264_encoder_encode(encoder.get(), &nals, &count, nullptr, &out);
        if (size < 0) {
            throw std::runtime_error("libx264: encoding failed");
        }
        collect(nals, size, out, video);
    }
    return video;
}

} // namespace mkvmux_test

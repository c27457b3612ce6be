// HEVC fixtures from libx265 with its defaults (the "medium" preset: 4
// B-frames, open GOPs whose CRA pictures have RASL pictures), in Annex-B
// form, encoded on one thread.
#include <memory>
#include <stdexcept>

#include <x265.h>

#include "tests/support/mkvmux/encoded_streams.h"

namespace mkvmux_test {

namespace {

struct CParamFree {
    void operator()(x265_param *param) const { x265_param_free(param); }
};
struct CEncoderClose {
    void operator()(x265_encoder *encoder) const { x265_encoder_close(encoder); }
};

// Appends one coded picture and its entry in each of the three lists, which stay in step. No NAL
// units means that the encoder only took a picture in and has none ready yet, so nothing is
// recorded. The offset is taken before the bytes are added and marks the picture's start. Pictures
// arrive in decoding order, so with B-frames the pts values do not simply rise.
void collect(const x265_nal *nals, uint32_t count, const x265_picture &out, CEncodedVideo &video)
{
    if (count == 0) {
        return;
    }
    video.offsets.push_back(video.stream.size());
    video.frames.push_back(out.pts);
    video.keys.push_back(IS_X265_TYPE_I(out.sliceType));
    for (uint32_t i = 0; i < count; ++i) {
        video.stream.insert(video.stream.end(), nals[i].payload,
                            nals[i].payload + nals[i].sizeBytes);
    }
}

void set(x265_param *param, const char *name, const std::string &value)
{
    if (x265_param_parse(param, name, value.c_str()) != 0) {
        throw std::runtime_error(std::string("libx265: cannot set ") + name);
    }
}

} // namespace

CEncodedVideo encode_hevc(const CClipSpec &clip)
{
    std::unique_ptr<x265_param, CParamFree> param(x265_param_alloc());
    if (!param || x265_param_default_preset(param.get(), "medium", nullptr) < 0) {
        throw std::runtime_error("libx265: no preset");
    }
    set(param.get(), "pools", "none");
    set(param.get(), "frame-threads", "1");
    set(param.get(), "log-level", "none");
    param->sourceWidth = kFixtureWidth;
    param->sourceHeight = kFixtureHeight;
    param->internalCsp = X265_CSP_I420;
    param->fpsNum = clip.fps_num;
    param->fpsDenom = clip.fps_den;
    param->keyframeMax = clip.key_interval;
    param->bframes = clip.bframes;
    param->bRepeatHeaders = clip.repeat_headers ? 1 : 0;
    param->maxSlices = static_cast<unsigned>(clip.slices);
    param->bAnnexB = 1;
    // Declared after param, so it is destroyed first: the encoder closes before its parameters are
    // freed.
    std::unique_ptr<x265_encoder, CEncoderClose> encoder(x265_encoder_open(param.get()));
    if (!encoder) {
        throw std::runtime_error("libx265: the encoder does not open");
    }
    CEncodedVideo video;
    x265_nal *nals = nullptr;
    uint32_t count = 0;
    // Without repeated headers the parameter sets are written once, ahead of the first picture, so
    // offsets[0] is then their total size and not 0. With repetition they come among a picture's
    // own NAL units.
    if (!clip.repeat_headers) {
        if (x265_encoder_headers(encoder.get(), &nals, &count) < 0) {
            throw std::runtime_error("libx265: no headers");
        }
        for (uint32_t i = 0; i < count; ++i) {
            video.stream.insert(video.stream.end(), nals[i].payload,
                                nals[i].payload + nals[i].sizeBytes);
        }
    }
    x265_picture picture;
    x265_picture_init(param.get(), &picture);
    x265_picture out;
    x265_picture_init(param.get(), &out);
    for (int frame = 0; frame < clip.frames; ++frame) {
        std::vector<uint8_t> planes = fixture_picture(frame);
        picture.planes[0] = planes.data();
        // I420 stores full-size luma, then two chroma planes of a quarter of that size each. A
        // 64x48 picture would have them at 3072 and 3840, with a stride of 32.
        picture.planes[1] = planes.data() + kFixtureWidth * kFixtureHeight;
        picture.planes[2] = planes.data() + kFixtureWidth * kFixtureHeight * 5 / 4;
        picture.stride[0] = kFixtureWidth;
        picture.stride[1] = picture.stride[2] = kFixtureWidth / 2;
        // The frame index serves as pts and comes back in out.pts, which is how collect knows
        // which source picture it has.
        picture.pts = frame;
        if (x265_encoder_encode(encoder.get(), &nals, &count, &picture, &out) < 0) {
            throw std::runtime_error("libx265: encoding failed");
        }
        collect(nals, count, out, video);
    }
    // The encoder holds pictures back for lookahead and B-frames. A null input drains them, one
    // per call, until the result is 0; stopping earlier would lose the end of the clip.
    while (true) {
        const int result = x265_encoder_encode(encoder.get(), &nals, &count, nullptr, &out);
        if (result < 0) {
            throw std::runtime_error("libx265: encoding failed");
        }
        if (result == 0) {
            break;
        }
        collect(nals, count, out, video);
    }
    return video;
}

} // namespace mkvmux_test

// LeakSanitizer asks a program for suppressions: Debian's libx265 (3.5)
// does not free all it allocates for an encoder, even after it is closed.
// Weak, as the synthetic media's HEVC encoder, when linked too, says the same.
extern "C" __attribute__((weak, visibility("default"), used)) const char *
__lsan_default_suppressions()
{
    // The pattern hides only leaks whose allocation stack passes through that shared library;
    // others are still reported.
    return "leak:libx265.so\n";
}

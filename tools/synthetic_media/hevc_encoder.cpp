#include <memory>
#include <stdexcept>
#include <string>

#include <x265.h>

#include "tools/synthetic_media/synthetic_picture.h"
#include "tools/synthetic_media/video_encoders.h"

// LeakSanitizer, in a sanitizer build of a program that encodes HEVC:
// Debian's libx265 (3.5) keeps some of every encoder's memory after
// x265_encoder_close, x265_param_free and x265_cleanup; that is its own.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace synthetic_media {
namespace {

constexpr int nal_type_vps = 32;
constexpr int nal_type_sps = 33;
constexpr int nal_type_pps = 34;
constexpr int chroma_shift = 1; // 4:2:0

struct ParamCloser {
    void operator()(x265_param *param) const { x265_param_free(param); }
};
struct EncoderCloser {
    void operator()(x265_encoder *encoder) const { x265_encoder_close(encoder); }
};
struct PictureCloser {
    void operator()(x265_picture *picture) const { x265_picture_free(picture); }
};

void set(x265_param *param, const char *name, const char *value)
{
    if (x265_param_parse(param, name, value) != 0)
        throw std::runtime_error(std::string("libx265: cannot set ") + name + " to " + value);
}

// The colour description, range and HDR10 SEI (with every key frame).
void signal_hevc_colour(x265_param *param, const ColourSpec &colour)
{
    if (colour.described()) {
        set(param, "colorprim", std::to_string(colour.primaries).c_str());
        set(param, "transfer", std::to_string(colour.transfer).c_str());
        set(param, "colormatrix", std::to_string(colour.matrix).c_str());
    }
    if (colour.full_range)
        set(param, "range", "full");
    if (!colour.hdr)
        return;
    const HdrMetadata &hdr = *colour.hdr;
    const std::string display =
        "G(" + std::to_string(hdr.green_x) + "," + std::to_string(hdr.green_y) + ")B(" +
        std::to_string(hdr.blue_x) + "," + std::to_string(hdr.blue_y) + ")R(" +
        std::to_string(hdr.red_x) + "," + std::to_string(hdr.red_y) + ")WP(" +
        std::to_string(hdr.white_x) + "," + std::to_string(hdr.white_y) + ")L(" +
        std::to_string(hdr.max_luminance) + "," + std::to_string(hdr.min_luminance) + ")";
    set(param, "master-display", display.c_str());
    set(param, "max-cll",
        (std::to_string(hdr.max_cll) + "," + std::to_string(hdr.max_fall)).c_str());
}

std::unique_ptr<x265_param, ParamCloser> parameters(const VideoSpec &wanted)
{
    std::unique_ptr<x265_param, ParamCloser> param(x265_param_alloc());
    if (!param || x265_param_default_preset(param.get(), "ultrafast", "zerolatency") != 0)
        throw std::runtime_error("libx265: no preset");
    param->sourceWidth = wanted.width;
    param->sourceHeight = wanted.height;
    param->fpsNum = static_cast<uint32_t>(wanted.fps);
    param->fpsDenom = 1;
    param->internalCsp = X265_CSP_I420;
    param->keyframeMax = wanted.key_interval;
    param->keyframeMin = wanted.key_interval;
    param->scenecutThreshold = 0;
    param->bOpenGOP = 0;
    param->bframes = 0;
    param->bAnnexB = 1;
    param->bRepeatHeaders = 0;
    param->logLevel = X265_LOG_ERROR;
    // One thread: the files come out the same on every machine.
    set(param.get(), "pools", "none");
    set(param.get(), "frame-threads", "1");
    signal_hevc_colour(param.get(), wanted.colour);
    if (x265_param_apply_profile(param.get(), "main") != 0)
        throw std::runtime_error("libx265: no profile");
    return param;
}

std::vector<uint8_t> configuration(x265_encoder *encoder)
{
    x265_nal *nals = nullptr;
    uint32_t count = 0;
    if (x265_encoder_headers(encoder, &nals, &count) < 0)
        throw std::runtime_error("libx265: no headers");
    std::vector<uint8_t> config;
    bool vps = false;
    bool sps = false;
    bool pps = false;
    for (uint32_t i = 0; i < count; ++i) {
        const int type = static_cast<int>(nals[i].type);
        vps = vps || type == nal_type_vps;
        sps = sps || type == nal_type_sps;
        pps = pps || type == nal_type_pps;
        config.insert(config.end(), nals[i].payload, nals[i].payload + nals[i].sizeBytes);
    }
    if (!vps || !sps || !pps)
        throw std::runtime_error("libx265: headers without VPS, SPS or PPS");
    return config;
}

void collect(const VideoSpec &wanted, const x265_nal *nals, uint32_t count,
             const x265_picture &coded, EncodedStream &out)
{
    if (count == 0)
        return;
    const int n = static_cast<int>(coded.pts);
    EncodedPacket packet = frame_packet(wanted, n, coded.sliceType == X265_TYPE_IDR);
    for (uint32_t i = 0; i < count; ++i)
        packet.data.insert(packet.data.end(), nals[i].payload, nals[i].payload + nals[i].sizeBytes);
    out.packets.push_back(std::move(packet));
}

} // namespace

EncodedStream encode_hevc(const VideoSpec &wanted)
{
    const auto param = parameters(wanted);
    std::unique_ptr<x265_encoder, EncoderCloser> encoder(x265_encoder_open(param.get()));
    if (!encoder)
        throw std::runtime_error("libx265: encoder not opened");
    EncodedStream out;
    out.config = configuration(encoder.get());

    std::unique_ptr<x265_picture, PictureCloser> input(x265_picture_alloc());
    x265_picture coded;
    if (!input)
        throw std::runtime_error("libx265: no picture");
    x265_picture_init(param.get(), input.get());
    x265_picture_init(param.get(), &coded);
    const int chroma_width = wanted.width >> chroma_shift;
    const int chroma_height = wanted.height >> chroma_shift;
    std::vector<uint8_t> planes[3] = {
        std::vector<uint8_t>(static_cast<size_t>(wanted.width * wanted.height)),
        std::vector<uint8_t>(static_cast<size_t>(chroma_width * chroma_height)),
        std::vector<uint8_t>(static_cast<size_t>(chroma_width * chroma_height))};
    const PlanarPicture picture{{planes[0].data(), planes[1].data(), planes[2].data()},
                                {wanted.width, chroma_width, chroma_width},
                                wanted.width,
                                wanted.height};
    for (int p = 0; p < 3; ++p) {
        input->planes[p] = planes[p].data();
        input->stride[p] = picture.strides[p];
    }
    input->bitDepth = 8;

    x265_nal *nals = nullptr;
    uint32_t count = 0;
    for (int n = 0; n < wanted.frames; ++n) {
        draw_picture(picture, frame_code(wanted, n));
        input->pts = n;
        input->sliceType = n % wanted.key_interval == 0 ? X265_TYPE_IDR : X265_TYPE_AUTO;
        if (x265_encoder_encode(encoder.get(), &nals, &count, input.get(), &coded) < 0)
            throw std::runtime_error("libx265: encode failed");
        collect(wanted, nals, count, coded, out);
    }
    for (;;) {
        const int done = x265_encoder_encode(encoder.get(), &nals, &count, nullptr, &coded);
        if (done < 0)
            throw std::runtime_error("libx265: flush failed");
        if (done == 0)
            break;
        collect(wanted, nals, count, coded, out);
    }
    return out;
}

} // namespace synthetic_media

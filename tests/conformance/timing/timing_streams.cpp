// Writes the H.264 Annex-B streams of mkvmux's timing conformance check:
// libx264 at its defaults (3 B-frames in a pyramid), showing the
// conformance picture whose bottom band spells each frame's number, one at
// 30 and one at 30000/1001 frames per second; and timing.json saying what
// they hold and how the picture is laid out.
//   conformance_timing_streams OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <x264.h>

#include "tests/conformance/generator/json_writer.h"
#include "tests/conformance/generator/synthetic_picture.h"

namespace {

using conformance::JsonWriter;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 60;

struct CStream {
    const char *name;
    uint32_t fps_num;
    uint32_t fps_den;
};

const CStream kStreams[] = {{"bframes.h264", 30, 1}, {"ntsc.h264", 30000, 1001}};

struct CEncoderClose {
    void operator()(x264_t *encoder) const { x264_encoder_close(encoder); }
};

void append(std::string &out, const x264_nal_t *nals, int size)
{
    if (size > 0) {
        out.append(reinterpret_cast<const char *>(nals[0].p_payload), static_cast<size_t>(size));
    }
}

std::string encode(const CStream &stream)
{
    x264_param_t param;
    if (x264_param_default_preset(&param, "medium", nullptr) < 0) {
        throw std::runtime_error("libx264: no preset");
    }
    param.i_threads = 1;
    param.i_lookahead_threads = 1;
    param.i_width = kWidth;
    param.i_height = kHeight;
    param.i_csp = X264_CSP_I420;
    param.i_fps_num = stream.fps_num;
    param.i_fps_den = stream.fps_den;
    param.i_keyint_max = 30;
    param.i_log_level = X264_LOG_ERROR;
    if (x264_param_apply_profile(&param, "high") < 0) {
        throw std::runtime_error("libx264: no profile");
    }
    std::unique_ptr<x264_t, CEncoderClose> encoder(x264_encoder_open(&param));
    if (!encoder) {
        throw std::runtime_error("libx264: the encoder does not open");
    }
    x264_picture_t input;
    if (x264_picture_alloc(&input, X264_CSP_I420, kWidth, kHeight) < 0) {
        throw std::runtime_error("libx264: no picture");
    }
    const conformance::PlanarPicture picture{
        {input.img.plane[0], input.img.plane[1], input.img.plane[2]},
        {input.img.i_stride[0], input.img.i_stride[1], input.img.i_stride[2]},
        kWidth,
        kHeight};
    std::string out;
    x264_picture_t coded;
    x264_nal_t *nals = nullptr;
    int count = 0;
    for (int n = 0; n < kFrames; ++n) {
        conformance::draw_picture(picture, static_cast<uint32_t>(n));
        input.i_pts = n;
        append(out, nals, x264_encoder_encode(encoder.get(), &nals, &count, &input, &coded));
    }
    x264_picture_clean(&input);
    while (x264_encoder_delayed_frames(encoder.get()) > 0) {
        append(out, nals, x264_encoder_encode(encoder.get(), &nals, &count, nullptr, &coded));
    }
    return out;
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string description()
{
    JsonWriter w;
    w.begin_object();
    w.key("picture").begin_object();
    w.key("bar_colours").begin_array();
    for (const conformance::Rgb &c : conformance::picture_bar_colours) {
        w.begin_array();
        w.value(static_cast<int>(c.r));
        w.value(static_cast<int>(c.g));
        w.value(static_cast<int>(c.b));
        w.end_array();
    }
    w.end_array();
    // Row fractions of the bars' end and the code band's start.
    w.key("bars_end").value(static_cast<double>(conformance::picture_bars_end(kHeight)) / kHeight);
    w.key("code_begin")
        .value(static_cast<double>(conformance::picture_code_begin(kHeight)) / kHeight);
    w.key("code_bits").value(conformance::picture_code_bits);
    w.end_object();
    w.key("streams").begin_array();
    for (const CStream &stream : kStreams) {
        w.begin_object();
        w.key("name").value(stream.name);
        w.key("fps_num").value(static_cast<int64_t>(stream.fps_num));
        w.key("fps_den").value(static_cast<int64_t>(stream.fps_den));
        w.key("frames").value(kFrames);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.text();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::string folder = argv[1];
        for (const CStream &stream : kStreams) {
            write_file(folder + "/" + stream.name, encode(stream));
        }
        write_file(folder + "/timing.json", description());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conformance_timing_streams: %s\n", e.what());
        return 1;
    }
}

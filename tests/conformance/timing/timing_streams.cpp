// Writes the H.264 Annex-B streams of mkvmux's timing conformance check:
// libx264 at its defaults (3 B-frames in a pyramid), showing the synthetic
// picture whose bottom band spells each frame's number, at 30, 30000/1001
// and 25 frames per second, and one at 25 to be muxed with an Ogg Opus tone
// of the same length; and timing.json saying what they hold and how the
// picture is laid out.
//   conformance_timing_streams OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/conformance/generator/json_writer.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tools/synthetic_media/synthetic_picture.h"

namespace {

using conformance::CJsonWriter;

constexpr int kFrames = 60;
constexpr int kKeyInterval = 30;

struct CStream {
    const char *name;
    uint32_t fps_num;
    uint32_t fps_den;
    const char *audio; // the Ogg Opus file muxed with it, or nullptr
};

const CStream kStreams[] = {{"bframes.h264", 30, 1, nullptr},
                            {"ntsc.h264", 30000, 1001, nullptr},
                            {"pal.h264", 25, 1, nullptr},
                            {"bframes_audio.h264", 25, 1, "tone.opus"}};
constexpr int kOpusRate = 48000;

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string description()
{
    CJsonWriter w;
    w.begin_object();
    w.key("picture").begin_object();
    w.key("bar_colours").begin_array();
    for (const synthetic_media::CRgb &c : synthetic_media::picture_bar_colours) {
        w.begin_array();
        w.value(static_cast<int>(c.r));
        w.value(static_cast<int>(c.g));
        w.value(static_cast<int>(c.b));
        w.end_array();
    }
    w.end_array();
    // Row fractions of the bars' end and the code band's start.
    w.key("bars_end")
        .value(static_cast<double>(synthetic_media::picture_bars_end(mkvmux_test::kFixtureHeight)) /
               mkvmux_test::kFixtureHeight);
    w.key("code_begin")
        .value(
            static_cast<double>(synthetic_media::picture_code_begin(mkvmux_test::kFixtureHeight)) /
            mkvmux_test::kFixtureHeight);
    w.key("code_bits").value(synthetic_media::picture_code_bits);
    w.end_object();
    w.key("streams").begin_array();
    for (const CStream &stream : kStreams) {
        w.begin_object();
        w.key("name").value(stream.name);
        w.key("fps_num").value(static_cast<int64_t>(stream.fps_num));
        w.key("fps_den").value(static_cast<int64_t>(stream.fps_den));
        w.key("frames").value(kFrames);
        if (stream.audio != nullptr) {
            w.key("audio").value(stream.audio);
        }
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
            mkvmux_test::CClipSpec clip;
            clip.frames = kFrames;
            clip.fps_num = stream.fps_num;
            clip.fps_den = stream.fps_den;
            clip.key_interval = kKeyInterval;
            write_file(folder + "/" + stream.name, mkvmux_test::encode_h264(clip).stream);
            if (stream.audio != nullptr) {
                mkvmux_test::COpusSpec tone;
                tone.samples =
                    static_cast<int64_t>(kFrames) * kOpusRate * stream.fps_den / stream.fps_num;
                write_file(folder + "/" + stream.audio, mkvmux_test::encode_ogg_opus(tone).file);
            }
        }
        const std::string text = description();
        write_file(folder + "/timing.json", std::vector<uint8_t>(text.begin(), text.end()));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conformance_timing_streams: %s\n", e.what());
        return 1;
    }
}

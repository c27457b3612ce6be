// Writes the inputs of the DASH conformance check: two VP9 renditions of
// the synthetic picture (320x240 and 160x120, the same key-frame times),
// Ogg Opus of the synthetic tone (20 ms packets), SRT subtitles, a long
// VP9 stream (more cue points than fit before a file's Info within the
// 8 KiB a DASH player reads first), and dash.json saying what they hold.
//   conformance_dash_streams OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/conformance/generator/json_writer.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tools/synthetic_media/synthetic_picture.h"
#include "tools/synthetic_media/video_encoders.h"

namespace {

using conformance::CJsonWriter;
using Bytes = std::vector<uint8_t>;

constexpr int kFps = 25;
constexpr int kSeconds = 10;
// Counted in frames: 2 * 25 = 50, a key frame every 2 s. Both renditions are encoded with this one
// value, which is what lines up their key frames.
constexpr int kKeyInterval = 2 * kFps;
constexpr int kSampleRate = 48000;
// Must equal the sum of the fields ivf_file() puts before the first frame: 4 + 2 + 2 + 4 + 2 + 2 +
// 4 + 4 + 4 + 4 = 32. The value is also written into the header itself.
constexpr size_t kIvfHeaderSize = 32;

// `name` is the file's name inside the output folder, and the same string goes into dash.json, so
// the two can't drift apart.
struct CRendition {
    const char *name;
    int width;
    int height;
};

const CRendition kRenditions[] = {{"high.ivf", 320, 240}, {"low.ivf", 160, 120}};
const CRendition kLong = {"long.ivf", 160, 120};
constexpr int kLongSeconds = 400;
// One key frame a second: 400 s give 10000 frames and some 400 key frames, against 5 in each of
// the short renditions.
constexpr int kLongKeyInterval = kFps;

struct CCue {
    int start_ms;
    int end_ms;
    const char *text;
};

// The times must stay under one minute, as srt_file() writes hours and minutes as fixed zeros, and
// within the kSeconds of the media.
const CCue kCues[] = {
    {500, 2000, "First cue"},
    {2500, 4500, "Second cue"},
    {5000, 6000, "Third cue, with <i>style</i>"},
    {7200, 9500, "Fourth cue"},
};

// Appends the lowest `bytes` bytes of the value, least significant first: 320 in two bytes becomes
// 0x40 0x01. Higher bytes are dropped without notice, and `bytes` may be at most 8, the width of
// the value.
void put_le(Bytes &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void write_file(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream is closed before it is tested because buffered data may reach the disk only now;
    // a full disk could otherwise go unnoticed.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The frames as an IVF file in the time base 1/fps.
Bytes ivf_file(const CRendition &rendition, const synthetic_media::CEncodedStream &stream)
{
    Bytes out = {'D', 'K', 'I', 'F'};
    put_le(out, 0, 2);
    put_le(out, kIvfHeaderSize, 2);
    out.insert(out.end(), {'V', 'P', '9', '0'});
    put_le(out, static_cast<uint64_t>(rendition.width), 2);
    put_le(out, static_cast<uint64_t>(rendition.height), 2);
    // Rate 25 over scale 1 makes one timestamp step 1/25 s.
    put_le(out, kFps, 4);
    put_le(out, 1, 4);
    // The count comes from the packets themselves and not from the requested number of frames, so
    // the header agrees with what follows it.
    put_le(out, stream.packets.size(), 4);
    put_le(out, 0, 4);
    // Each frame has a 12-byte header: its size in 4 bytes, then its timestamp in 8. The timestamp
    // is simply the packet's index, so packet 50 is shown at 2 s, and the packets have to be
    // complete and in display order.
    for (size_t i = 0; i < stream.packets.size(); ++i) {
        put_le(out, stream.packets[i].data.size(), 4);
        put_le(out, i, 8);
        out.insert(out.end(), stream.packets[i].data.begin(), stream.packets[i].data.end());
    }
    return out;
}

// Encoder and IVF header take the picture size from the same rendition. The frame count follows
// from the duration: 10 s at 25 fps are 250 frames.
void write_vp9(const std::string &folder, const CRendition &rendition, int seconds,
               int key_interval)
{
    synthetic_media::CVideoSpec spec;
    spec.width = rendition.width;
    spec.height = rendition.height;
    spec.fps = kFps;
    spec.frames = kFps * seconds;
    spec.key_interval = key_interval;
    write_file(folder + "/" + rendition.name,
               ivf_file(rendition, synthetic_media::encode_vp9(spec)));
}

std::string srt_file()
{
    std::string out;
    int index = 1;
    for (const CCue &cue : kCues) {
        char timing[64];
        // Splits milliseconds into whole seconds and a rest: 7200 becomes 00:00:07,200. SRT puts a
        // comma before the milliseconds.
        std::snprintf(timing, sizeof timing, "00:00:%02d,%03d --> 00:00:%02d,%03d",
                      cue.start_ms / 1000, cue.start_ms % 1000, cue.end_ms / 1000,
                      cue.end_ms % 1000);
        // Cues are numbered from 1, and the empty line after the text is what ends a cue in SRT.
        out += std::to_string(index++) + "\n" + timing + "\n" + cue.text + "\n\n";
    }
    return out;
}

// Takes its values from the constants the streams are made with, so a changed constant changes
// both. Every begin_ call needs its matching end_ call, and a key must come directly before its
// value.
std::string description()
{
    CJsonWriter w;
    w.begin_object();
    w.key("seconds").value(kSeconds);
    w.key("fps").value(kFps);
    w.key("key_interval").value(kKeyInterval);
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
    // Row fractions of the bars' end and the code band's start (the same
    // for every picture height).
    constexpr int kHeight = 240;
    // The cast to double comes before the division; dividing the integers would cut the fraction
    // off.
    w.key("bars_end")
        .value(static_cast<double>(synthetic_media::picture_bars_end(kHeight)) / kHeight);
    w.key("code_begin")
        .value(static_cast<double>(synthetic_media::picture_code_begin(kHeight)) / kHeight);
    w.key("code_bits").value(synthetic_media::picture_code_bits);
    w.end_object();
    w.key("renditions").begin_array();
    for (const CRendition &rendition : kRenditions) {
        w.begin_object();
        w.key("name").value(rendition.name);
        w.key("width").value(rendition.width);
        w.key("height").value(rendition.height);
        w.end_object();
    }
    w.end_array();
    // The long stream stands apart from the renditions because it differs in duration and key
    // interval: the top-level "seconds" and "key_interval" don't hold for it.
    w.key("long").begin_object();
    w.key("name").value(kLong.name);
    w.key("seconds").value(kLongSeconds);
    w.key("width").value(kLong.width);
    w.key("height").value(kLong.height);
    w.end_object();
    w.key("cues").begin_array();
    for (const CCue &cue : kCues) {
        w.begin_object();
        w.key("start_ms").value(cue.start_ms);
        w.key("end_ms").value(cue.end_ms);
        w.key("text").value(cue.text);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.text();
}

} // namespace

// Exits with 2 for a wrong call, 1 when encoding or writing throws, and 0 once all files are
// written. The folder must exist already, since opening a file does not create it.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::string folder = argv[1];
        for (const CRendition &rendition : kRenditions) {
            write_vp9(folder, rendition, kSeconds, kKeyInterval);
        }
        write_vp9(folder, kLong, kLongSeconds, kLongKeyInterval);
        mkvmux_test::COpusSpec opus;
        // Widened to 64 bits before multiplying: 48000 * 10 = 480000 samples, as long as the two
        // renditions.
        opus.samples = int64_t{kSampleRate} * kSeconds;
        write_file(folder + "/audio.opus", mkvmux_test::encode_ogg_opus(opus).file);
        const std::string srt = srt_file();
        write_file(folder + "/subs.srt", Bytes(srt.begin(), srt.end()));
        const std::string text = description();
        // Written last, so a run that fails earlier does not write a description of files it never
        // made.
        write_file(folder + "/dash.json", Bytes(text.begin(), text.end()));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conformance_dash_streams: %s\n", e.what());
        return 1;
    }
}

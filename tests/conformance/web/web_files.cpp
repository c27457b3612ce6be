// Writes the files of the web delivery checks through the plug-in module,
// with manifest.json describing them (the conformance matrix's manifest):
//   conformance_web_files OUTPUT_FOLDER
// Short VP9 + Opus and AV1 + Opus files for MediaSource playback and their
// length (VP9 + Opus with a WebVTT track too, in WebM and in Matroska), and
// 10-minute VP9 + Opus and Opus files for seeking near the end.
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "matroskaenc/host_constants.h"
#include "tests/conformance/generator/file_muxer.h"
#include "tests/conformance/generator/file_plan.h"
#include "tests/conformance/generator/manifest.h"
#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/subtitle_streams.h"
#include "tools/synthetic_media/synthetic_sound.h"
#include "tools/synthetic_media/video_encoders.h"

namespace {

using conformance::CFilePlan;
using conformance::CTrackPlan;
using namespace synthetic_media;

constexpr int opus_rate = 48000;
constexpr int short_seconds = 6;
constexpr int long_seconds = 600;
// Key frames every 2 s at 25 fps (on the audio's 20 ms grid), and every
// 40 frames at 30 fps (at 1.333 s, 2.666 s ...: an audio frame runs over
// each key frame's time).
constexpr int key_interval_25 = 50;
constexpr int key_interval_30 = 40;

CVideoSpec video_spec(int width, int height, int fps, int seconds, int key_interval)
{
    CVideoSpec wanted;
    wanted.width = width;
    wanted.height = height;
    wanted.fps = fps;
    wanted.frames = fps * seconds;
    wanted.key_interval = key_interval;
    return wanted;
}

CTrackPlan video(uint32_t codec_id, const char *matroska_id, const CVideoSpec &wanted,
                 CEncodedStream stream)
{
    CTrackPlan t;
    t.media_type = HOST_MEDIA_VIDEO;
    t.codec_id = codec_id;
    t.width = wanted.width;
    t.height = wanted.height;
    t.fps = wanted.fps;
    t.stream = std::move(stream);
    t.matroska_codec_id = matroska_id;
    return t;
}

CTrackPlan opus(int seconds)
{
    CAudioSpec wanted;
    wanted.sample_rate = opus_rate;
    wanted.channels = 2;
    wanted.samples = static_cast<int64_t>(opus_rate) * seconds;
    CTrackPlan t;
    t.media_type = HOST_MEDIA_AUDIO;
    t.codec_id = HOST_CODEC_OPUS;
    t.sample_rate = wanted.sample_rate;
    t.channels = wanted.channels;
    t.sample_format = HOST_SAMPLE_FORMAT_FLT;
    t.stream = encode_opus(wanted);
    t.matroska_codec_id = "A_OPUS";
    t.speaker_pitches_hz = {tone_pitch_hz(0), tone_pitch_hz(1)};
    return t;
}

// A cue every 700 ms, every other one with an identifier and settings and
// every third with a timestamp in its text.
CTrackPlan webvtt(bool webm, int seconds)
{
    constexpr int64_t step_ms = 700;
    std::vector<CCue> cues;
    for (int64_t start = 0; start + step_ms <= seconds * 1000; start += step_ms) {
        std::string text = "Cue at " + std::to_string(start) + " ms";
        if (start % (3 * step_ms) == 0) {
            text += "\n<00:0" + std::to_string(start / 1000) + ".500>and on";
        }
        cues.push_back({start, start + step_ms - 100, text});
    }
    CTrackPlan t;
    t.media_type = HOST_MEDIA_SUBTITLE;
    t.codec_id = HOST_CODEC_WEBVTT;
    t.stream = webvtt_subtitles(cues);
    t.matroska_codec_id = webm ? "D_WEBVTT/SUBTITLES" : "S_TEXT/WEBVTT";
    t.language = "eng";
    return t;
}

CFilePlan file(const char *name, std::vector<CTrackPlan> tracks, int seconds, bool webm = true)
{
    CFilePlan f;
    f.name = name;
    f.webm = webm;
    f.tracks = std::move(tracks);
    f.source_ms = seconds * 1000;
    return f;
}

std::vector<CFilePlan> web_files()
{
    const CVideoSpec vp9_25 = video_spec(320, 240, 25, short_seconds, key_interval_25);
    const CVideoSpec av1_30 = video_spec(320, 240, 30, short_seconds, key_interval_30);
    // Small and plain, so that ten minutes are encoded in seconds.
    const CVideoSpec vp9_long = video_spec(160, 120, 25, long_seconds, key_interval_25);
    const CTrackPlan long_opus = opus(long_seconds);
    std::vector<CFilePlan> files;
    files.push_back(
        file("web_vp9_opus.webm",
             {video(HOST_CODEC_VP9, "V_VP9", vp9_25, encode_vp9(vp9_25)), opus(short_seconds)},
             short_seconds));
    files.push_back(
        file("web_av1_opus.webm",
             {video(HOST_CODEC_AV1, "V_AV1", av1_30, encode_av1(av1_30, EAv1Form::sequence_header)),
              opus(short_seconds)},
             short_seconds));
    // Neither browser shows an in-band WebVTT track; the files play and
    // append as they do without it.
    for (const bool webm : {true, false}) {
        files.push_back(file(webm ? "web_vp9_opus_webvtt.webm" : "web_vp9_opus_webvtt.mkv",
                             {video(HOST_CODEC_VP9, "V_VP9", vp9_25, encode_vp9(vp9_25)),
                              opus(short_seconds), webvtt(webm, short_seconds)},
                             short_seconds, webm));
    }
    files.push_back(file(
        "web_long_vp9_opus.webm",
        {video(HOST_CODEC_VP9, "V_VP9", vp9_long, encode_vp9(vp9_long)), long_opus}, long_seconds));
    files.push_back(file("web_long_opus.webm", {long_opus}, long_seconds));
    return files;
}

void write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(const std::string &folder)
{
    const auto started = std::chrono::steady_clock::now();
    const std::vector<CFilePlan> plans = web_files();
    std::printf("encoded in %.1f s\n", seconds_since(started));
    std::vector<conformance::CWrittenFile> written;
    for (const CFilePlan &plan : plans) {
        conformance::CMuxedFile muxed = conformance::mux_file(plan);
        write_bytes(folder + "/" + plan.name, std::string(muxed.bytes.begin(), muxed.bytes.end()));
        std::printf("%-24s %9zu bytes, %3zu clusters, %7lld ms\n", plan.name.c_str(),
                    muxed.bytes.size(), muxed.clusters.size(),
                    static_cast<long long>(muxed.duration_ms));
        written.push_back({&plan, std::move(muxed)});
    }
    write_bytes(folder + "/manifest.json", conformance::manifest_json(written));
    std::printf("written in %.1f s\n", seconds_since(started));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conformance_web_files: %s\n", e.what());
        return 1;
    }
}

// The demo's synthetic picture, sound and texts, and the list of its tracks.
#include <cmath>
#include <cstdio>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/demo/demo_tracks.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLeftTone = 440.0;
constexpr double kRightTone = 660.0;
// A quarter of the 16-bit full scale, so peaks stay near 8191 and the cast to int16_t cannot
// overflow.
constexpr double kAmplitude = 0.25 * 32767.0;
constexpr int kPatternSpeed = 4; // pixels per frame
constexpr int kChromaShift = 1;  // I420: chroma planes are half size
constexpr int64_t kCueMs = 1000;

// Becomes the SSA track's configuration. The last line fixes the field order that the dialogue
// lines in make_demo_ssa() must follow, and PlayResX and PlayResY match the demo's picture size.
const char kSsaHeader[] =
    "[Script Info]\n"
    "Title: mkvmux demo\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 320\n"
    "PlayResY: 240\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,"
    "0,0,1,1,0,2,10,10,10,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// Gives hours, minutes, seconds and hundredths, cutting off the last millisecond digit: 3723450 ms
// becomes 1:02:03.45. Hours are not padded.
std::string ssa_time(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000 / 10));
    return text;
}

HostCodecContext subtitle_codec(uint32_t codec_id)
{
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_SUBTITLE;
    codec.codec_id = codec_id;
    return codec;
}

} // namespace

// Returns one I420 picture without row padding: 320 * 240 luma bytes, then two chroma planes of
// 160 * 120, 115200 bytes in all. encode_demo_h264() works out the same plane offsets itself, so a
// change of layout must be made in both.
std::vector<uint8_t> demo_picture(int frame)
{
    const int chroma_width = kDemoWidth >> kChromaShift;
    const int chroma_height = kDemoHeight >> kChromaShift;
    std::vector<uint8_t> planes(
        static_cast<size_t>(kDemoWidth * kDemoHeight + 2 * chroma_width * chroma_height));
    uint8_t *y = planes.data();
    uint8_t *u = y + kDemoWidth * kDemoHeight;
    uint8_t *v = u + chroma_width * chroma_height;
    const int shift = frame * kPatternSpeed;
    for (int row = 0; row < kDemoHeight; ++row) {
        for (int column = 0; column < kDemoWidth; ++column) {
            // A diagonal gradient moving right with a checkered overlay.
            const int checker = (((column + shift) / 40 + row / 40) & 1) * 48;
            // The checker adds 0 or 24, so luma stays between 16 and 191 + 24 + 16 = 231 and the
            // cast loses nothing. At row 0, column 0 of frame 10 the shift is 40, the checker is
            // on, and the value is 40 + 24 + 16 = 80.
            y[row * kDemoWidth + column] =
                static_cast<uint8_t>((column + row + shift) % 192 + checker / 2 + 16);
        }
    }
    for (int row = 0; row < chroma_height; ++row) {
        for (int column = 0; column < chroma_width; ++column) {
            // One chroma sample covers two luma columns and rows, hence the doubling. Both planes
            // stay between 64 and 191; U changes by 4 a frame, V by 1.
            u[row * chroma_width + column] = static_cast<uint8_t>(64 + (column * 2 + shift) % 128);
            v[row * chroma_width + column] = static_cast<uint8_t>(64 + (row * 2 + frame) % 128);
        }
    }
    return planes;
}

// Samples are interleaved, left at 2 * i and right at 2 * i + 1, so the vector holds 144000 * 2 =
// 288000 values. Time is worked out afresh from the index, which keeps errors from building up in
// the phase.
std::vector<int16_t> demo_sound()
{
    std::vector<int16_t> samples(static_cast<size_t>(kDemoSamples * kDemoChannels));
    for (int i = 0; i < kDemoSamples; ++i) {
        const double t = static_cast<double>(i) / kDemoSampleRate;
        samples[2 * static_cast<size_t>(i)] =
            static_cast<int16_t>(kAmplitude * std::sin(2 * kPi * kLeftTone * t));
        samples[2 * static_cast<size_t>(i) + 1] =
            static_cast<int16_t>(kAmplitude * std::sin(2 * kPi * kRightTone * t));
    }
    return samples;
}

std::unique_ptr<CMemoryTrack> make_demo_srt()
{
    auto track = std::make_unique<CMemoryTrack>(subtitle_codec(HOST_CODEC_TEXT),
                                                std::vector<uint8_t>(), "SRT text");
    for (int second = 0; second < kDemoSeconds; ++second) {
        const std::string text = "mkvmux demo\nsecond " + std::to_string(second + 1) + " of " +
                                 std::to_string(kDemoSeconds);
        // The size is passed explicitly, so the packet holds the text without a terminating null.
        // Cues follow each other without gaps: number 1 starts at 0 ms, number 3 at 2000 ms.
        track->add_packet(reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                          second * kCueMs, kCueMs, true);
    }
    return track;
}

std::unique_ptr<CMemoryTrack> make_demo_ssa()
{
    const std::string header = kSsaHeader;
    auto track = std::make_unique<CMemoryTrack>(subtitle_codec(HOST_CODEC_SSA),
                                                std::vector<uint8_t>(header.begin(), header.end()),
                                                "SSA/ASS text");
    for (int second = 0; second < kDemoSeconds; ++second) {
        const int64_t start = second * kCueMs;
        const std::string line = "Dialogue: 0," + ssa_time(start) + "," + ssa_time(start + kCueMs) +
                                 ",Default,,0,0,0,,{\\b1}Styled{\\b0} " + "line " +
                                 std::to_string(second + 1);
        track->add_packet(reinterpret_cast<const uint8_t *>(line.data()), line.size(), start,
                          kCueMs, true);
    }
    return track;
}

// The last chapter starts at 2000 ms, inside the demo's three seconds; a shorter demo would leave
// it past the end.
std::vector<CChapter> demo_chapters()
{
    return {{0, "Opening", "demo"}, {kCueMs, "Middle", "demo"}, {2 * kCueMs, "Ending", "demo"}};
}

// Tracks are encoded as they are added, video first, then audio, then subtitles. WebM gets the VP8
// and Vorbis tracks alone. An exception from an encoder passes through, and the tracks made so far
// are freed.
std::vector<CDemoTrack> make_demo_tracks(bool webm)
{
    std::vector<CDemoTrack> tracks;
    tracks.push_back({encode_demo_vp8(), "Moving pattern (VP8)", "und"});
    if (!webm) {
        tracks.push_back({encode_demo_h264(), "Moving pattern (H.264)", "und"});
    }
    tracks.push_back({encode_demo_vorbis(), "Two tones (Vorbis)", "und"});
    if (!webm) {
        tracks.push_back({encode_demo_flac(), "Two tones (FLAC)", "und"});
        tracks.push_back({encode_demo_adpcm(), "Two tones (IMA ADPCM)", "und"});
        tracks.push_back({make_demo_srt(), "Captions (text)", "eng"});
        tracks.push_back({make_demo_ssa(), "Captions (styled)", "eng"});
    }
    return tracks;
}
